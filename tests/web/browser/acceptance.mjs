// The web page's acceptance run in headless Chromium, driven by puppeteer-core: the page
// opened from `horror serve` through a forwarder at another loopback address and port
// (as a phone reaches the laptop), the sample course's code typed by simulated touches and
// the page's text field (the first try answered by a captive portal's HTML page), the geolocation override walking to the first mission,
// Chromium's fake camera showing the printed tags' QR codes until the mission opens,
// and a reload resuming the run. Captures go to docs/screens/web/ (HORROR_WEB_SHOTS for
// another folder).
//   node tests/web/browser/acceptance.mjs      (after scripts/test-web.sh and the native build)
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, makeQrFilm, root, startForwarder, startServer } from './launch.mjs';

const shots = process.env.HORROR_WEB_SHOTS || path.join(root, 'docs/screens/web');
mkdirSync(shots, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The canvas is 720 x 1280 design units drawn into the 450 x 800 viewport.
const at = (x, y) => [x * 450 / 720, y * 800 / 1280];
const logs = [];
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };
const waitLog = async (re, ms, from = 0) => {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100))
    if (logs.slice(from).some((l) => re.test(l))) return true;
  return false;
};
const shot = (page, name) => page.screenshot({ path: path.join(shots, name) });
// The open scene, as the page tells it (Module.horrorScene); null when it does not come.
const waitScene = (page, test, ms) =>
  page.waitForFunction(`(${test})(Module.horrorSceneName || '')`, { timeout: ms }).then(() => page.evaluate('Module.horrorSceneName'), () => null);

const work = mkdtempSync(path.join(tmpdir(), 'horror-web-acceptance-'));
const server = await startServer();
const site = await startForwarder(server);
let browser;
try {
  const film = await makeQrFilm(work);
  browser = await launchBrowser({ video: film });
  const page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  const origin = site.url.replace(/\/$/, '');
  await browser.defaultBrowserContext().overridePermissions(origin, ['geolocation', 'camera']);
  // Where the team stands at the start: 200 m south of the first mission.
  const start = { latitude: 37.104300, longitude: 127.099490 };
  const missionPoint = { latitude: 37.106099, longitude: 127.09949 };
  await page.setGeolocation({ ...start, accuracy: 5 });

  // Bytes on the wire (DevTools' encoded sizes) of the first visit: the page's requests
  // and its service worker's, until the worker holds the build.
  const wire = { page: 0, worker: 0 };
  const countBytes = async (session, key) => {
    await session.send('Network.enable');
    session.on('Network.loadingFinished', (e) => { wire[key] += e.encodedDataLength; });
  };
  await countBytes(await page.createCDPSession(), 'page');
  browser.on('targetcreated', async (t) => {
    if (t.type() === 'service_worker') await countBytes(await t.createCDPSession(), 'worker').catch(() => {});
  });
  const t0 = Date.now();
  await page.goto(site.url + '?seed=1&log=1');
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
  const firstFrame = Date.now() - t0;
  const timing = await page.evaluate(() => ({
    resources: performance.getEntriesByType('resource').map((r) => [r.name.split('/').pop(), Math.round(r.responseEnd)]),
    preRun: Math.round(Module.horrorPreRunMs), main: Math.round(Module.horrorMainMs), frame: Math.round(window.horrorFirstFrameMs),
  }));
  console.log(`first frame ${firstFrame} ms after navigation; page clock: ${timing.resources.map(([n, t]) => `${n} loaded ${t}`).join(', ')}, ` +
              `preRun ${timing.preRun}, main ${timing.main}, first frame ${timing.frame} ms`);
  check(await waitLog(/TITLE SHOWN/, 20000), 'the title scene opened');
  const workerReady = await page.waitForFunction(
    () => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active)), { timeout: 60000 }).then(() => true, () => false);
  check(workerReady, 'the service worker holds the build');
  const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
  console.log(`first visit on the wire: ${mb(wire.page + wire.worker)} (page ${mb(wire.page)}, service worker ${mb(wire.worker)})`);
  check(wire.page + wire.worker <= 4e6, 'the first visit, service worker included, is at most 4 MB on the wire');
  const twice = ['/horror.wasm', '/horror.data', '/horror.js'].filter((f) => site.served[f] !== 1);
  check(!twice.length, `each of the build's large files was sent once (${twice.map((f) => f + ' ' + site.served[f]).join(', ') || 'so'})`);
  await sleep(3000);  // the logo film (2 s) before the title
  await shot(page, '01-title.png');
  check(!logs.some((l) => /pageerror|Aborted|abort\(/.test(l)), 'the page started without an error');
  check(!(await page.$eval('#text', (e) => getComputedStyle(e).display !== 'none')), 'no text field over the title while no field has the keyboard');

  // The code: a touch on the code field brings up the page's text field (the phone's
  // keyboard), the letters typed there, Enter on the keyboard. The venue's Wi-Fi first
  // answers the course read with its login page: the page says the download failed
  // (as natively: the HTML is no JSON) and goes on.
  const typeCode = async () => {
    await page.touchscreen.tap(...at(280, 1010));
    const shown = await page.waitForFunction(() => getComputedStyle(document.getElementById('text')).display !== 'none',
                                             { timeout: 5000 }).then(() => true, () => false);
    await page.type('#text', 'tarem37');
    return shown;
  };
  check(await typeCode(), 'a touch on the code field shows the text field');
  await sleep(500);
  await shot(page, '02-code-typed.png');
  const beforePortal = logs.length;
  site.captive(1);
  await page.keyboard.press('Enter');
  check(await waitLog(/course download failed: .*not valid JSON/, 15000, beforePortal),
        "Enter sent the code; a captive portal's HTML answer is told as a failed download");
  check(site.caught === 1, `the portal answered one course read (${site.caught})`);
  await sleep(1000);
  check(!logs.some((l) => /pageerror|Aborted|abort\(|uncaught/i.test(l)), 'the HTML answer ended nothing');
  check(await page.evaluate("Module.horrorSceneName") === '01.Title', 'still at the title after the failed download');
  // The real answer comes back: the confirm button this time.
  check(await typeCode(), 'the code field takes the code again');
  await sleep(300);
  await page.touchscreen.tap(...at(540, 1010));
  check(await waitScene(page, "(s) => s === '00.GPS'", 15000), 'the code opened the navigation (00.GPS)');
  await sleep(2500);
  await shot(page, '03-navigation.png');

  // The walk: twenty steps of 10 m north, one a second, as watchPosition reports them.
  for (let i = 1; i <= 20; ++i) {
    const f = i / 20;
    await page.setGeolocation({ latitude: start.latitude + (missionPoint.latitude - start.latitude) * f,
                                longitude: start.longitude, accuracy: 5 });
    await sleep(1000);
  }
  await shot(page, '04-at-first-mission.png');

  // The QR button opens the camera; the fake camera shows the printed tags in turn
  // until the one of this mission opens it.
  const beforeQr = logs.length;
  await page.touchscreen.tap(...at(515, 1125));
  check(await waitLog(/scanning for QR codes/, 10000, beforeQr), 'the QR scene turned the camera on');
  await sleep(400);
  await shot(page, '05-qr-camera.png');
  check(await waitLog(/QR FOUND/, 20000, beforeQr), "the camera showed the mission's QR code");
  const mission = await waitScene(page, "(s) => /^0[34]\\./.test(s)", 10000);
  check(mission, `the QR code opened the mission (${mission})`);
  const decodeMs = await page.evaluate('Module.horrorQrDecodeMs || []');
  if (decodeMs.length) {
    const sorted = [...decodeMs].sort((a, b) => a - b);
    console.log(`QR decode (zbar, wasm) on 640x480 frames: median ${sorted[sorted.length >> 1].toFixed(1)} ms, ` +
                `max ${sorted[sorted.length - 1].toFixed(1)} ms over ${sorted.length} frames`);
  }
  await sleep(2500);
  await shot(page, '06-mission-opened.png');

  // A reload resumes the run where it was saved, as a restart does natively.
  const beforeReload = logs.length;
  await page.reload();
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
  check(await waitLog(/TITLE SHOWN/, 20000, beforeReload), 'the title opened again after the reload');
  await sleep(2000);
  await shot(page, '07-after-reload.png');
  check(!(await page.$eval('#text', (e) => getComputedStyle(e).display !== 'none')), 'no text field over "이어하기" after the reload');
  // The title offers to go on ("이어하기"), as after a restart natively.
  await page.touchscreen.tap(...at(360, 1184));
  // The run goes on where it was saved: in the mission the camera opened.
  check(await waitScene(page, `(s) => s === '${mission}'`, 15000), `the reload resumed the run (${mission})`);
  await sleep(2500);
  await shot(page, '08-resumed.png');

  // Without ?log=1 the console carries warnings only: no line per frame (components that
  // log as they update write to the debug log, which the page keeps out of the console).
  const quiet = await browser.newPage();
  const quietLines = [];
  quiet.on('console', (m) => quietLines.push(m.text()));
  await quiet.goto(site.url + '?seed=1');
  await quiet.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
  await sleep(5000);
  check(quietLines.length < 10, `the console without ?log=1 had ${quietLines.length} lines in 5 s` +
        (quietLines.length ? ` (first: ${quietLines[0]})` : ''));
  await quiet.close();
  if (failures.length) console.log('page log (last 60 lines):\n  ' + logs.slice(-60).join('\n  '));
} catch (e) {
  failures.push(String(e));
  console.log('FAIL ' + e + '\npage log (last 60 lines):\n  ' + logs.slice(-60).join('\n  '));
} finally {
  if (browser) await browser.close();
  site.stop();
  server.stop();
  rmSync(work, { recursive: true, force: true });
}
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
