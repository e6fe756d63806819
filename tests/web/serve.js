// Serves the web build's folder on 127.0.0.1 only: the page and its four files, gzip-compressed
// when the browser accepts it (as a web host would send them), nothing else.
// Usage: node serve.js DIR PORT    (PORT 0 picks a free one; the chosen port is printed)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

function start(dir, port, onListening) {
  const files = new Map();
  for (const name of ['index.html', 'shopgame.js', 'shopgame.wasm', 'shopgame.data']) {
    const body = fs.readFileSync(path.join(dir, name));
    files.set('/' + name, { body, gzip: zlib.gzipSync(body, { level: 9 }), type: types[path.extname(name)] });
  }
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/favicon.ico') {
      res.writeHead(204);
      res.end();
      return;
    }
    const file = files.get(url.pathname === '/' ? '/index.html' : url.pathname);
    if (!file || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    const body = gzip ? file.gzip : file.body;
    const headers = { 'Content-Type': file.type, 'Content-Length': body.length, 'Cache-Control': 'no-cache' };
    if (gzip) headers['Content-Encoding'] = 'gzip';
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.listen(port, '127.0.0.1', () => onListening && onListening(server.address().port));
  const sizes = {};
  for (const [name, f] of files) sizes[name] = { raw: f.body.length, gzip: f.gzip.length };
  return { server, sizes };
}

module.exports = { start };

if (require.main === module) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.js DIR PORT');
    process.exit(2);
  }
  const { sizes } = start(dir, port, (p) => console.log(`http://127.0.0.1:${p}/`));
  let raw = 0, gz = 0;
  for (const s of Object.values(sizes)) { raw += s.raw; gz += s.gzip; }
  console.log(`${(raw / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzip-compressed`);
}
