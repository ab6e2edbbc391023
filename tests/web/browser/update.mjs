// A new build of the page, in headless Chromium driven by puppeteer-core: it is fetched
// whole beside the running one while a mission is played, is not taken in the middle of
// the mission, and is taken at the title of the next start, which then has only the new
// build's cache; the run goes on from the store.
//   node tests/web/browser/update.mjs      (after scripts/test-web.sh and the native build)
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, pageDir, root, scriptLine, startServer } from './launch.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const logs = [];
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };

// The page's files in a folder of their own, so that the test can build "another" one.
const folder = mkdtempSync(path.join(tmpdir(), 'horror-page-'));
cpSync(pageDir, folder, { recursive: true });
const rebuild = () => execFileSync('cmake', [`-DPAGE=${folder}`, `-DTEMPLATE=${path.join(root, 'apps/web/sw.js.in')}`,
                                             '-P', path.join(root, 'apps/web/BuildId.cmake')]);
const server = await startServer({ page: folder });
const browser = await launchBrowser();
let page;
const line = (text) => scriptLine(page, text);
async function until(l, seconds = 15) {
  let why = await line(l);
  for (const end = Date.now() + seconds * 1000; why && Date.now() < end; why = await line(l)) await sleep(200);
  if (why) throw new Error(`"${l}": ${why}`);
}
// The build of the worker that controls the page, and the builds the caches hold.
const running = () => page.evaluate(() => new Promise((resolve) => {
  navigator.serviceWorker.addEventListener('message', (e) => resolve(e.data.build), { once: true });
  navigator.serviceWorker.controller.postMessage('build');
}));
const cached = async () => (await page.evaluate(() => caches.keys())).filter((k) => k.startsWith('horror-build-')).sort();
const started = async () => {
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined && navigator.serviceWorker.controller !== null',
                             { timeout: 90000 });
};

try {
  page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  await page.goto(server.url + '?seed=1&script=1&log=1');
  await started();
  const first = await running();
  await until('expect scene 01.Title');
  await line('type Canvas/Code "tarem37"');
  await line('tap Canvas/Confirm');
  await until('expect scene 00.GPS');
  await line('call SceneMgr SceneMgr.SceneChange "03.Nonsense"');
  await until('expect scene 03.Nonsense');

  // A new build on the server, found while the mission is played: kept whole, not taken.
  appendFileSync(path.join(folder, 'index.html'), '<!-- another build -->\n');
  rebuild();
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting !== null), { timeout: 60000 });
  await sleep(3000);
  check((await cached()).length === 2, `the new build is kept beside the running one (${(await cached()).join(', ')})`);
  check(await running() === first && !(await line('expect scene 03.Nonsense')),
        `the mission goes on in build ${first}`);

  // The next start: the title takes the new build (the page loads again, once).
  const loads = logs.filter((l) => l === 'TITLE SHOWN').length;
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting === null &&
                                   r.active && navigator.serviceWorker.controller), { timeout: 90000 });
  await sleep(2000);
  await started();
  const second = await running();
  check(second !== first, `the title took the new build (${first} -> ${second})`);
  check(logs.includes('new build: taken at the title'), 'it was taken at the title');
  check(JSON.stringify(await cached()) === JSON.stringify(['horror-build-' + second]), 'only the new build is kept');
  // The title logs itself after the first frame: on a loaded machine, seconds after it.
  const titles = () => logs.filter((l) => l === 'TITLE SHOWN').length;
  for (const end = Date.now() + 90000; titles() < loads + 1 && Date.now() < end;) await sleep(200);
  check(titles() >= loads + 1, 'the title showed again (waited up to 90 s for "TITLE SHOWN")');
  await until('expect scene 01.Title');
  await until('tap Canvas/Start');  // shown once the course is read again
  await sleep(3000);
  // Where the run was saved last: the navigation (a mission opened by hand makes no save point).
  const at = await line('expect scene 00.GPS');
  check(!at || !(await line('expect scene 03.Nonsense')), 'the run goes on from the store in the new build' + (at ? ': ' + at : ''));
} catch (e) {
  check(false, e.message);
} finally {
  if (failures.length) console.log('page log (last 30 lines):\n  ' + logs.filter((l) => l !== 'GameManager').slice(-30).join('\n  '));
  await browser.close();
  server.stop();
  rmSync(folder, { recursive: true, force: true });
}
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
