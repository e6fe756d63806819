// The web build in headless Chromium (Debian's package, SwiftShader's software WebGL) at a
// phone's size with touch: the store comes up, a touch drag walks the shopkeeper, a purchase
// survives a reload at once and a change survives closing the tab at once, a second tab is
// refused, the page starts offline after the first visit and takes a new build when one is
// served, a missing or short wasm shows a
// message whose Retry works, and each store is photographed.
// Usage: node browser_test.js BUILD_DIR OUT_DIR
// Prints the transfer size, the time to the first frame (also on a throttled link) and the
// median frame time over 10 s of play.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { start } = require('./serve.js');

const buildDir = process.argv[2] || 'build-web/www';
const outDir = process.argv[3] || 'build-web/browser-test';
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const userAgent = 'Mozilla/5.0 (Linux; Android 14) Mobile';
// A phone on a middling mobile link: 9 Mbit/s down, 85 ms each way.
const throttled = { offline: false, latency: 85, downloadThroughput: 9e6 / 8, uploadThroughput: 2e6 / 8 };

function check(ok, what) {
  if (!ok) throw new Error(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, what, fn, arg, timeoutMs = 60000) {
  try {
    await page.waitForFunction(fn, { timeout: timeoutMs, polling: 100 }, arg);
  } catch (e) {
    const state = await page.evaluate(() => window.shopgame && (window.shopgame.failed || window.shopgame.state())).catch(() => null);
    throw new Error(`timed out waiting for ${what}; page: ${JSON.stringify(state && (state.scene ? { scene: state.scene, money: state.money } : state))}`);
  }
}

const state = (page) => page.evaluate(() => window.shopgame.state());
const inStore = () => { const s = window.shopgame && window.shopgame.state(); return s && s.scene === 'Game' && s.player; };

async function newPhonePage(context, errors) {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors && errors.push(String(e)));
  page.on('console', (m) => { if (errors && /abort|exception|error/i.test(m.text())) errors.push(m.text()); });
  await page.emulate({ viewport: phone, userAgent });
  // The buzzes the game asks for, as the phone's vibration service would get them.
  await page.evaluateOnNewDocument(() => {
    window.vibrated = [];
    navigator.vibrate = (ms) => { window.vibrated.push(ms); return true; };
  });
  return page;
}

// The app-open ad comes up over the store once it has loaded: close it as a player would.
async function closeAppOpenAd(page) {
  await page.waitForFunction(() => { const a = window.shopgame.state().ads; return a && a.showing; },
    { timeout: 5000, polling: 100 }).catch(() => null);
  const closed = await page.evaluate(() => {
    const a = window.shopgame.state().ads;
    return a && a.showing ? window.shopgame.command({ cmd: 'ads', action: 'close' }) : null;
  });
  check(!closed || closed.ok, `closing the app-open ad: ${JSON.stringify(closed)}`);
}

async function openStore(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await waitFor(page, 'the first frame', () => window.shopgame && window.shopgame.firstFrame !== null);
  const firstFrame = await page.evaluate(() => window.shopgame.firstFrame);
  const scene = (await state(page)).scene;
  // The loading scene moves on to the store by itself.
  await waitFor(page, 'the store', inStore);
  await closeAppOpenAd(page);
  return { firstFrame, firstScene: scene };
}

async function touchDrag(page, from, by, ms) {
  const steps = Math.max(2, Math.round(ms / 50));
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(from.x + (by.x * i) / steps, from.y + (by.y * i) / steps);
    await sleep(ms / steps);
  }
  await page.touchscreen.touchEnd();
}

// The first store's capacity level and the balance, as the save holds them.
const progressOf = (s) => ({ money: s.money, level: s.upgrades[0].capacity.level });

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  // Ad id documents over http, for the browser's fetch: the shipped one, and one past the limit.
  const adIds = fs.readFileSync(path.join(__dirname, '../../data/ads/ad_ids.json'), 'utf8');
  const served = start(buildDir, 0, null, '127.0.0.1', {
    '/test-ads/ad_ids.json': { type: 'application/json', body: adIds },
    '/test-ads/huge.json': { type: 'application/json', body: adIds.replace('{', '{"pad":"' + 'x'.repeat(70 * 1024) + '",') },
  });
  const { server, sizes } = served;
  await new Promise((r) => server.listening ? r() : server.once('listening', r));
  const url = `http://127.0.0.1:${server.address().port}/`;
  let gz = 0, raw = 0;
  for (const [name, s] of Object.entries(sizes)) {
    if (/^\/(index\.html|shopgame\.(js|wasm|data))$/.test(name)) { gz += s.gzip; raw += s.raw; }
  }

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
    const context = browser.defaultBrowserContext();
    const errors = [];
    let page = await newPhonePage(context, errors);

    const first = await openStore(page, url);
    check(first.firstScene === 'Loading', `the first frame showed "${first.firstScene}", not the loading scene`);
    // The canvas fills the page at the device's pixel ratio: the HUD is drawn at full resolution.
    const canvas = await page.evaluate(() => { const c = document.getElementById('canvas'); return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight }; });
    check(canvas.cw === phone.width && canvas.ch === phone.height, `canvas shows at ${canvas.cw}x${canvas.ch}`);
    check(Math.abs(canvas.w - phone.width * phone.deviceScaleFactor) <= 2 &&
          Math.abs(canvas.h - phone.height * phone.deviceScaleFactor) <= 2, `canvas draws ${canvas.w}x${canvas.h}`);

    // A touch drag upwards from the lower middle of the screen walks the shopkeeper.
    const before = (await state(page)).player.position;
    await touchDrag(page, { x: 195, y: 650 }, { x: 0, y: -120 }, 1500);
    await sleep(200);
    const after = (await state(page)).player.position;
    const walked = Math.hypot(after[0] - before[0], after[2] - before[2]);
    check(walked > 0.5, `the shopkeeper moved ${walked.toFixed(2)} m under a touch drag`);
    report.walked = `${walked.toFixed(2)} m`;

    // A purchase, then a reload in the same task: nothing of it may have reached IndexedDB.
    const money = (await state(page)).money;
    await page.keyboard.press('KeyM');
    await waitFor(page, 'the money key', (m) => window.shopgame.state().money === m + 500, money);
    const bought = await page.evaluate(() => {
      const s = window.shopgame.state();
      const was = { money: s.money, level: s.upgrades[0].capacity.level };
      const answer = window.shopgame.command({ cmd: 'call', type: 'Upgrade_Store1', op: 'UP_Money_btn_Store1' });
      const now = window.shopgame.state();
      location.reload();
      return { answer, was, now: { money: now.money, level: now.upgrades[0].capacity.level } };
    });
    check(bought.answer && bought.answer.ok && bought.now.level === bought.was.level + 1,
          `buying capacity: ${JSON.stringify(bought)}`);
    await waitFor(page, 'the store after a reload', inStore);
    const reloaded = progressOf(await state(page));
    check(reloaded.level === bought.now.level && reloaded.money >= bought.now.money,
          `after a reload 0 ms after a purchase: ${JSON.stringify(reloaded)}, bought ${JSON.stringify(bought.now)}`);
    await closeAppOpenAd(page);

    // A second tab on the same save is told so and starts nothing.
    const second = await newPhonePage(context, null);
    await second.goto(url, { waitUntil: 'load' });
    await waitFor(second, 'the second tab refused', () => window.shopgame.refused &&
      /open in another tab/.test(document.getElementById('message').textContent), null, 10000);
    await sleep(1000);
    check(await second.evaluate(() => !window.shopgame.ready && typeof window.Module === 'undefined'),
          'the second tab started the game (and so could write to the save)');
    await second.close();

    // A change the game acknowledged, then the tab closed at once.
    const closing = progressOf(await state(page));
    await page.keyboard.press('KeyM');
    await waitFor(page, 'the money key', (m) => window.shopgame.state().money >= m + 500, closing.money);
    const changed = progressOf(await state(page));
    await page.close();
    page = await newPhonePage(context, errors);
    await page.goto(url, { waitUntil: 'load' });
    await waitFor(page, 'the store in a new tab', inStore);
    const reopened = progressOf(await state(page));
    check(reopened.money >= changed.money && reopened.level === changed.level,
          `after closing the tab 0 ms after a change: ${JSON.stringify(reopened)}, left ${JSON.stringify(changed)}`);
    await closeAppOpenAd(page);

    // Phone services: a step onto an unlock point spends and buzzes through navigator.vibrate;
    // sound suspended while the page was away plays again when it comes back.
    const point = (await state(page)).unlockPoints.find((p) => p.remaining > 0);
    check(point, 'no unlock point to spend on');
    await page.evaluate((p) => window.shopgame.command({ cmd: 'teleport', x: p.position[0], z: p.position[2] }), point);
    await waitFor(page, 'a buzz from spending', () => window.vibrated.length > 0, null, 10000);
    const buzz = await page.evaluate(() => window.vibrated[0]);
    check(buzz > 0 && buzz <= 1000, `the buzz asked for ${buzz} ms`);
    const sound = await page.evaluate(async () => {
      const audio = Module.SDL2 && Module.SDL2.audioContext;
      if (!audio) return 'no sound';
      await audio.suspend();
      document.dispatchEvent(new Event('visibilitychange'));  // the page is visible again
      for (let i = 0; i < 20 && audio.state !== 'running'; i++) await new Promise((r) => setTimeout(r, 50));
      return audio.state;
    });
    check(sound === 'running', `sound after the page came back: ${sound}`);

    // After the first visit the page starts without a network.
    await waitFor(page, 'the service worker', () => window.shopgame.offlineReady, null, 30000);
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'the store offline', inStore);
    await page.setOfflineMode(false);
    await closeAppOpenAd(page);

    // A new build served: the next start takes it, and the old build's cache goes.
    const sw = fs.readFileSync(path.join(buildDir, 'sw.js'), 'utf8');
    const oldBuild = /const kBuild = '([0-9a-f]+)'/.exec(sw)[1], newBuild = '0123456789abcdef';
    check(oldBuild !== newBuild, 'the build id');
    served.replace('sw.js', sw.split(oldBuild).join(newBuild));
    served.replace('index.html', fs.readFileSync(path.join(buildDir, 'index.html'), 'utf8').split(oldBuild).join(newBuild));
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'the store on the new build', inStore);
    await waitFor(page, 'the new build cached alone', (id) => caches.keys().then((k) => k.join() === 'shopgame-' + id), newBuild, 30000);
    await closeAppOpenAd(page);

    // Median frame over 10 s of play: walking in circles with a finger on the screen.
    await page.evaluate(() => {
      window.frameGaps = [];
      let last = null;
      const end = performance.now() + 10000;
      (function step(t) {
        if (last !== null) window.frameGaps.push(t - last);
        last = t;
        if (t < end) requestAnimationFrame(step);
      })(performance.now());
      requestAnimationFrame(function tick(t) { if (t < end) requestAnimationFrame(tick); });
    });
    const playEnd = Date.now() + 10000;
    for (let i = 0; Date.now() < playEnd; i++) {
      const a = (i % 4) * Math.PI / 2;
      await touchDrag(page, { x: 195, y: 600 }, { x: 70 * Math.cos(a), y: 70 * Math.sin(a) }, 900);
    }
    await sleep(300);
    const gaps = await page.evaluate(() => window.frameGaps.slice().sort((a, b) => a - b));
    report.medianFrameMs = gaps.length ? gaps[gaps.length >> 1].toFixed(1) : 'none';
    report.frames = gaps.length;
    const scene = await page.evaluate(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; });
    report.canvas = `${scene[0]}x${scene[1]}`;
    await page.screenshot({ path: path.join(outDir, 'store1.png') });

    // The other two stores, for the pictures.
    for (const name of ['Store_2', 'Store_3']) {
      const answer = await page.evaluate((s) => window.shopgame.command({ cmd: 'load', scene: s }), name);
      check(answer && answer.ok && answer.scene === name, `loading ${name}: ${JSON.stringify(answer)}`);
      await sleep(1500);
      await page.screenshot({ path: path.join(outDir, `${name.toLowerCase().replace('_', '')}.png`) });
    }
    await page.close();
    check(errors.length === 0, `the page reported: ${errors.join(' | ')}`);

    // A fresh visitor (no cache, no storage) on the throttled link: transfer and first frame.
    // Then the wasm goes missing: the page says so and Retry works once it is back.
    const fresh = await browser.createIncognitoBrowserContext();
    const slow = await newPhonePage(fresh, null);
    const client = await slow.target().createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', throttled);
    let wire = 0;
    client.on('Network.loadingFinished', (e) => { wire += e.encodedDataLength; });
    const throttledRun = await openStore(slow, url);
    const marks = await slow.evaluate(() => [window.shopgame.downloaded, window.shopgame.runtimeReady].map((t) => t.toFixed(0)));
    report.throttledFirstFrameMs = `${throttledRun.firstFrame.toFixed(0)} ms (downloads in at ${marks[0]} ms, runtime up at ${marks[1]} ms)`;
    report.throttledWire = (wire / 1e6).toFixed(2);
    await slow.close();

    // The ad id document from an http address, through the browser's fetch, with the native
    // client's limit and errors.
    const adCases = [
      ['test-ads/ad_ids.json', /^loaded$/],
      ['test-ads/huge.json', /^failed: document larger than 65536 bytes$/],
      ['test-ads/none.json', /^failed: The requested URL returned error: 404$/],
    ];
    for (const [doc, expected] of adCases) {
      const adsPage = await newPhonePage(fresh, null);
      await adsPage.goto(`${url}?ads-url=${encodeURIComponent(url + doc)}`, { waitUntil: 'load' });
      await waitFor(adsPage, `the ad id document ${doc}`, () => { const s = window.shopgame.state(); return s && s.ads && s.ads.document && s.ads.document !== 'loading' && !/^not|^waiting/.test(s.ads.document); }, null, 30000);
      const got = await adsPage.evaluate(() => window.shopgame.state().ads.document);
      check(expected.test(got), `the ad id document ${doc}: "${got}"`);
      await adsPage.close();
    }
    await fresh.close();
    for (const fault of ['missing', 'truncated']) {
      served[fault]('shopgame.wasm');
      const faulty = await browser.createIncognitoBrowserContext();  // nothing cached
      const broken = await newPhonePage(faulty, null);
      await broken.goto(url, { waitUntil: 'load' });
      await waitFor(broken, `the message for a ${fault} wasm`, () => window.shopgame.failed, null, 20000);
      const shown = await broken.evaluate(() => ({
        text: document.getElementById('message').textContent,
        retry: !document.getElementById('retry').hidden,
      }));
      check(shown.retry && /shopgame\.wasm/.test(shown.text), `a ${fault} wasm shows ${JSON.stringify(shown)}`);
      served.restore('shopgame.wasm');
      await broken.tap('#retry');
      await waitFor(broken, `the store after Retry (${fault} wasm)`, inStore);
      await faulty.close();
    }

    report.firstFrameMs = first.firstFrame.toFixed(0);
    report.transfer = `${(gz / 1e6).toFixed(2)} MB compressed (${(raw / 1e6).toFixed(2)} MB raw)`;
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`browser test passed: walked ${report.walked}; first frame ${report.firstFrameMs} ms after the page began; ` +
              `median frame ${report.medianFrameMs} ms over 10 s of play (${report.frames} frames, canvas ${report.canvas}); ` +
              `transfer ${report.transfer}; on 9 Mbit/s with 85 ms latency: ${report.throttledWire} MB on the wire, ` +
              `first frame ${report.throttledFirstFrameMs}; screenshots in ${outDir}`);
}

main().catch((e) => { console.error('browser test failed: ' + (e && e.stack || e)); process.exit(1); });
