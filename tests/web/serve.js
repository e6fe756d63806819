// Serves the web build's folder: every file in it (read once at start), gzip-compressed when the
// browser accepts it (as a web host would send them), nothing else. Listens on the loopback
// unless another address is given.
// Usage: node serve.js DIR PORT [HOST]    (PORT 0 picks a free one; the address is printed)
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const crypto = require('crypto');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
};
// Already compressed: sent as they are.
const stored = new Set(['.png']);

function listFiles(dir, prefix = '') {
  const out = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    const name = prefix ? prefix + '/' + entry.name : entry.name;
    if (entry.isDirectory()) out.push(...listFiles(dir, name));
    else if (types[path.extname(name)]) out.push(name);
  }
  return out;
}

// Returns the server, the sizes of what it sends, and for the browser test a way to take a file
// away (`missing`) or send only part of it (`truncated`) and to put it back (`restore`).
// `extra` adds documents outside the build: {'/path': {type, body}} (the browser test's ad ids).
function start(dir, port, onListening, host = '127.0.0.1', extra = {}) {
  const files = new Map();
  for (const name of listFiles(dir)) {
    const body = fs.readFileSync(path.join(dir, name));
    const ext = path.extname(name);
    files.set('/' + name, { body, gzip: stored.has(ext) ? null : zlib.gzipSync(body, { level: 9 }), type: types[ext],
                            etag: '"' + crypto.createHash('sha1').update(body).digest('hex') + '"' });
  }
  const faults = new Map();  // path -> 'missing' | 'truncated'
  const sizes = {};
  for (const [name, f] of files) sizes[name] = { raw: f.body.length, gzip: f.gzip ? f.gzip.length : f.body.length };
  for (const [name, doc] of Object.entries(extra)) {
    const body = Buffer.from(doc.body);
    files.set(name, { body, gzip: zlib.gzipSync(body), type: doc.type, etag: '"x' + body.length + '"' });
  }
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/favicon.ico') {
      res.writeHead(204);
      res.end();
      return;
    }
    const pathname = url.pathname === '/' ? '/index.html' : url.pathname;
    const file = files.get(pathname);
    if (!file || faults.get(pathname) === 'missing' || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    // An unchanged file is not sent again (the service worker's copy revalidates what the page got).
    if (!faults.has(pathname) && req.headers['if-none-match'] === file.etag) {
      res.writeHead(304, { ETag: file.etag, 'Cache-Control': 'no-cache' });
      res.end();
      return;
    }
    const gzip = file.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    let body = file.body;
    if (faults.get(pathname) === 'truncated') body = body.subarray(0, body.length >> 1);
    else if (gzip) body = file.gzip;
    const headers = { 'Content-Type': file.type, 'Content-Length': body.length, 'Cache-Control': 'no-cache' };
    if (!faults.has(pathname)) headers.ETag = file.etag;
    if (gzip && faults.get(pathname) !== 'truncated') headers['Content-Encoding'] = 'gzip';
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.listen(port, host, () => onListening && onListening(server.address().port));
  return {
    server, sizes,
    missing(name) { faults.set('/' + name, 'missing'); },
    truncated(name) { faults.set('/' + name, 'truncated'); },
    restore(name) { faults.delete('/' + name); },
    // Serves other content under a file's name from now on (a new build of it).
    replace(name, text) {
      const file = files.get('/' + name);
      file.body = Buffer.from(text);
      file.gzip = zlib.gzipSync(file.body, { level: 9 });
      file.etag = '"' + crypto.createHash('sha1').update(file.body).digest('hex') + '"';
    },
  };
}

module.exports = { start };

if (require.main === module) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  const host = process.argv[4] || '127.0.0.1';
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node serve.js DIR PORT [HOST]');
    process.exit(2);
  }
  const { server, sizes } = start(dir, port, (p) => {
    if (host === '0.0.0.0' || host === '::') {
      // Every address: name the ones a phone on the same network can open.
      for (const list of Object.values(os.networkInterfaces()))
        for (const a of list || [])
          if (!a.internal && a.family === 'IPv4') console.log(`http://${a.address}:${p}/`);
    } else {
      console.log(`http://${host.includes(':') ? '[' + host + ']' : host}:${p}/`);
    }
  }, host);
  server.on('error', (e) => { console.error(`serve.js: cannot listen on ${host}:${port}: ${e.message}`); process.exit(1); });
  let raw = 0, gz = 0;
  for (const s of Object.values(sizes)) { raw += s.raw; gz += s.gzip; }
  console.log(`${(raw / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzip-compressed`);
}
