// The web page's acceptance run in headless Chromium, driven by puppeteer-core:
// the page opened from `horror serve`, the sample course's code typed on the canvas by
// simulated touches and the page's text field, the geolocation override walking to the
// first mission, and a reload resuming the run. Captures go to docs/screens/web/.
//   node tests/web/browser/acceptance.mjs      (after scripts/test-web.sh and the native build)
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser, root, startServer } from './launch.mjs';

const shots = path.join(root, 'docs/screens/web');
mkdirSync(shots, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The canvas is 720 x 1280 design units drawn into the 450 x 800 viewport.
const at = (x, y) => [x * 450 / 720, y * 800 / 1280];
const logs = [];
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };

const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  const origin = server.url.replace(/\/$/, '');
  await browser.defaultBrowserContext().overridePermissions(origin, ['geolocation']);
  // Where the team stands at the start: 200 m south of the first mission.
  const start = { latitude: 37.104300, longitude: 127.099490 };
  const mission = { latitude: 37.106099, longitude: 127.09949 };
  await page.setGeolocation({ ...start, accuracy: 5 });

  const t0 = Date.now();
  await page.goto(server.url + '?seed=1');
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
  console.log(`first frame ${Date.now() - t0} ms after navigation (page clock ${Math.round(await page.evaluate('window.horrorFirstFrameMs'))} ms)`);
  await sleep(1500);
  await page.screenshot({ path: path.join(shots, '01-title.png') });
  check(logs.includes('TITLE SHOWN'), 'the title scene opened');

  // The code: a touch on the code field, the letters from the page's text field (the
  // phone's keyboard), a touch on the confirm button.
  await page.touchscreen.tap(...at(280, 1010));
  await sleep(300);
  await page.type('#text', 'tarem37');
  await sleep(500);
  await page.screenshot({ path: path.join(shots, '02-code-typed.png') });
  await page.touchscreen.tap(...at(540, 1010));
  await sleep(4000);
  await page.screenshot({ path: path.join(shots, '03-navigation.png') });
  check(logs.some((l) => /00\.GPS|SCGPS/.test(l)), 'the code opened the navigation (00.GPS)');

  // The walk: twenty steps of 10 m north, one a second, as watchPosition reports them.
  for (let i = 1; i <= 20; ++i) {
    const f = i / 20;
    await page.setGeolocation({ latitude: start.latitude + (mission.latitude - start.latitude) * f,
                                longitude: start.longitude, accuracy: 5 });
    await sleep(1000);
  }
  await page.screenshot({ path: path.join(shots, '04-at-first-mission.png') });

  // A reload resumes the run where it was saved, as a restart does natively.
  const before = logs.length;
  await page.reload();
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
  await sleep(3000);
  await page.screenshot({ path: path.join(shots, '05-after-reload.png') });
  // The title offers to go on ("이어하기"), as after a restart natively.
  await page.touchscreen.tap(...at(360, 1184));
  await sleep(3000);
  await page.screenshot({ path: path.join(shots, '06-resumed.png') });
  check(logs.slice(before).some((l) => /SCGPS/.test(l)), 'the reload resumed the run at the navigation');
  console.log('page log (last 40 lines):\n  ' + logs.slice(-40).join('\n  '));
} finally {
  await browser.close();
  server.stop();
}
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
