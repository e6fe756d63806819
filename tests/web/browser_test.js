// The web build in headless Chromium (Debian's package, SwiftShader's software WebGL) at a
// phone's size with touch: the store comes up, a touch drag walks the shopkeeper, money earned
// survives a reload of the page, and each store is photographed.
// Usage: node browser_test.js BUILD_DIR OUT_DIR
// Prints the transfer size, the time to the first frame and the frame time.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { start } = require('./serve.js');

const buildDir = process.argv[2] || 'build-web/www';
const outDir = process.argv[3] || 'build-web/browser-test';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const phone = { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };

function check(ok, what) {
  if (!ok) throw new Error(what);
}

async function waitFor(page, what, fn, arg, timeoutMs = 60000) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 100 }, arg);
  } catch (e) {
    const state = await page.evaluate(() => window.shopgame && window.shopgame.state()).catch(() => null);
    throw new Error(`timed out waiting for ${what}; state: ${JSON.stringify(state && { scene: state.scene, money: state.money, player: state.player })}`);
  }
}

const state = (page) => page.evaluate(() => window.shopgame.state());

async function openStore(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await waitFor(page, 'the first frame', () => window.shopgame && window.shopgame.firstFrame !== null);
  const firstFrame = await page.evaluate(() => window.shopgame.firstFrame);
  const scene = (await state(page)).scene;
  // The loading scene moves on to the store by itself.
  await waitFor(page, 'the store', () => { const s = window.shopgame.state(); return s && s.scene === 'Game' && s.player; });
  // The app-open ad comes up over the store once it has loaded: close it as a player would.
  await page.waitForFunction(() => { const a = window.shopgame.state().ads; return a && a.showing; },
    { timeout: 5000, polling: 100 }).catch(() => null);
  const closed = await page.evaluate(() => {
    const a = window.shopgame.state().ads;
    return a && a.showing ? window.shopgame.command({ cmd: 'ads', action: 'close' }) : null;
  });
  check(!closed || closed.ok, `closing the app-open ad: ${JSON.stringify(closed)}`);
  return { firstFrame, firstScene: scene };
}

async function touchDrag(page, from, by, ms) {
  const steps = Math.max(2, Math.round(ms / 50));
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(from.x + (by.x * i) / steps, from.y + (by.y * i) / steps);
    await new Promise((r) => setTimeout(r, ms / steps));
  }
  await page.touchscreen.touchEnd();
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const { server, sizes } = start(buildDir, 0);
  await new Promise((r) => server.listening ? r() : server.once('listening', r));
  const url = `http://127.0.0.1:${server.address().port}/`;
  let gz = 0, raw = 0;
  for (const s of Object.values(sizes)) { gz += s.gzip; raw += s.raw; }

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'shopgame-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: 'new',
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--disable-gpu-sandbox'],
  });
  const report = {};
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (/abort|exception|error/i.test(m.text())) errors.push(m.text()); });
    await page.emulate({ viewport: phone, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });

    const first = await openStore(page, url);
    check(first.firstScene === 'Loading', `the first frame showed "${first.firstScene}", not the loading scene`);
    // The canvas fills the page at the device's pixel ratio.
    const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight }; });
    check(canvas.cw === phone.width && canvas.ch === phone.height, `canvas shows at ${canvas.cw}x${canvas.ch}`);
    check(Math.abs(canvas.w - phone.width * phone.deviceScaleFactor) <= 2 &&
          Math.abs(canvas.h - phone.height * phone.deviceScaleFactor) <= 2, `canvas draws ${canvas.w}x${canvas.h}`);

    // A touch drag upwards from the lower middle of the screen walks the shopkeeper.
    const before = (await state(page)).player.position;
    await touchDrag(page, { x: 206, y: 700 }, { x: 0, y: -120 }, 1500);
    await new Promise((r) => setTimeout(r, 200));
    const after = (await state(page)).player.position;
    const walked = Math.hypot(after[0] - before[0], after[2] - before[2]);
    check(walked > 0.5, `the shopkeeper moved ${walked.toFixed(2)} m under a touch drag`);
    report.walked = `${walked.toFixed(2)} m`;

    // Frame time: engine frames over wall-clock time, with nothing touched.
    const f0 = await page.evaluate(() => ({ n: window.shopgame.state().frames, t: performance.now() }));
    await new Promise((r) => setTimeout(r, 3000));
    const f1 = await page.evaluate(() => ({ n: window.shopgame.state().frames, t: performance.now() }));
    report.frameMs = ((f1.t - f0.t) / (f1.n - f0.n)).toFixed(1);

    // Money from the development key, saved durably and copied to the browser's storage.
    // A copy asked for after the frame that added the money holds it; one already running may not.
    const money = (await state(page)).money;
    await page.keyboard.press('KeyM');
    await waitFor(page, 'the money key', (m) => window.shopgame.state().money === m + 500, money);
    const asked = await page.evaluate(() => window.shopgame.asked);
    await waitFor(page, 'the save copied to the browser', (n) => window.shopgame.saved > n, asked);
    await page.screenshot({ path: path.join(outDir, 'store1.png') });

    // Reloading the page keeps the money.
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'the store after a reload', () => { const s = window.shopgame && window.shopgame.state(); return s && s.scene === 'Game' && s.player; });
    const reloaded = (await state(page)).money;
    check(reloaded === money + 500, `after a reload the balance is ${reloaded}, not ${money + 500}`);

    // The other two stores, for the pictures.
    for (const scene of ['Store_2', 'Store_3']) {
      const answer = await page.evaluate((s) => window.shopgame.command({ cmd: 'load', scene: s }), scene);
      check(answer && answer.ok && answer.scene === scene, `loading ${scene}: ${JSON.stringify(answer)}`);
      await new Promise((r) => setTimeout(r, 1500));
      await page.screenshot({ path: path.join(outDir, `${scene.toLowerCase().replace('_', '')}.png`) });
    }
    check(errors.length === 0, `the page reported: ${errors.join(' | ')}`);

    report.firstFrameMs = first.firstFrame.toFixed(0);
    report.transfer = `${(gz / 1e6).toFixed(2)} MB compressed (${(raw / 1e6).toFixed(2)} MB raw)`;
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`browser test passed: walked ${report.walked}; first frame ${report.firstFrameMs} ms after the page began; ` +
              `frame ${report.frameMs} ms; transfer ${report.transfer}; screenshots in ${outDir}`);
}

main().catch((e) => { console.error('browser test failed: ' + (e && e.stack || e)); process.exit(1); });
