// The page without a network, in headless Chromium driven by puppeteer-core: the first
// mission played online, the network switched off (the browser's network emulation),
// the page reloaded from the service worker's cache, the run resumed from the store
// and the next mission played to the navigation screen; then the network back on and
// every progress report kept meanwhile arriving at `horror serve` once each (its request
// log against the page's count of the writes it made). The missions are played with the
// lines of tests/e2e/game/whole_run.script, given to the page one by one (?script=1).
//   node tests/web/browser/offline.mjs      (after scripts/test-web.sh and the native build)
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { freePort, launchBrowser, root, scriptLine, startServer } from './launch.mjs';
import { storeKept } from './phone.mjs';

// The captures: the committed ones, or where HORROR_WEB_SHOTS says (ctest: the build tree).
const shots = process.env.HORROR_WEB_SHOTS || path.join(root, 'docs/screens/web');
mkdirSync(shots, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const logs = [];
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };

// The lines of one stage of the whole run (from its "# ---- stage N" heading to the next).
// The page has no simulated camera: where the run shows the AR camera its tag, the
// mission scene is opened as the camera would open it (the mission scripts do the same).
function stageLines(n) {
  const text = readFileSync(path.join(root, 'tests/e2e/game/whole_run.script'), 'utf8').split('\n');
  const from = text.findIndex((l) => l.startsWith(`# ---- stage ${n}:`));
  const to = text.findIndex((l, i) => i > from && l.startsWith('# ---- stage '));
  const lines = text.slice(from + 1, to).map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
  const opened = lines.findIndex((l) => /^expect scene 03\./.test(l));
  const camera = lines.findIndex((l) => l === 'tap Canvas/ARButton');
  const mission = lines[opened].split(' ')[2];
  return [...lines.slice(0, camera), `call SceneMgr SceneMgr.SceneChange "${mission}"`,
          ...lines.slice(opened).filter((l) => !/^tag /.test(l))];
}

// The sample course's pictures from the same server (data/www), as a venue's would be.
const port = await freePort();
const server = await startServer({ port, settings: `image_base_url = http://127.0.0.1:${port}/\n` });
const browser = await launchBrowser();
let page;
const line = (text) => scriptLine(page, text);
// The game runs on the wall clock here: a line that does not hold yet (a dialogue still
// to come, a scene still loading) is tried again until it does; waits are real waits.
// A tap waits for its button to take taps first: a tap on a button still locked (the
// reward's claim while its counter runs, which takes longer the slower the frames) is
// taken by the page and does nothing, as a player's would. The deadline is for a
// loaded two-core machine.
const lineSeconds = 60;
async function play(lines, what) {
  for (const l of lines) {
    const wait = /^(wait|frames) (\S+)$/.exec(l);
    if (wait) { await sleep(wait[1] === 'wait' ? Number(wait[2]) * 1000 : Number(wait[2]) * 50); continue; }
    const tap = /^tap (\S+)$/.exec(l);
    if (tap) {
      const ready = `expect interactable ${tap[1]} true`;
      const why = await until(ready, lineSeconds);
      if (why && !why.endsWith('is no control'))
        throw new Error(`${what}: "${l}": waited ${lineSeconds} s for "${ready}": ${why}`);
    }
    const why = await until(l, lineSeconds);
    if (why) throw new Error(`${what}: "${l}": waited ${lineSeconds} s for it to hold: ${why}`);
  }
}
// Until `test` holds (true), or `seconds` have passed; whether it held.
async function waitFor(test, seconds) {
  let held = await test();
  for (const end = Date.now() + seconds * 1000; !held && Date.now() < end; held = await test()) await sleep(250);
  return held;
}
async function until(l, seconds) {
  let why = await line(l);
  for (const end = Date.now() + seconds * 1000; why && Date.now() < end; why = await line(l)) await sleep(100);
  return why;
}
// An integer of the page's store (the failure text of an expectation that cannot hold).
async function storeInt(name) {
  const m = /holds (-?\d+)/.exec(await line(`expect int ${name} -2147483648`));
  return m ? Number(m[1]) : NaN;
}
// The browser's network emulation, on the page and on its worker threads (whose requests
// the database and picture clients make).
async function setOffline(off) {
  await page.setOfflineMode(off);
  for (const w of page.workers())
    await w.client.send('Network.emulateNetworkConditions', { offline: off, latency: 0, downloadThroughput: -1, uploadThroughput: -1 })
      .catch(() => {});
}
// The progress reports the server took (its request log is written every 200 ms).
const puts = () => {
  let log = '';
  try { log = readFileSync(path.join(server.data, 'requests.log'), 'utf8'); } catch { /* not written yet */ }
  return log.split('\n').filter((l) => /course server: PUT \/teams\/\S+ 200$/.test(l)).length;
};

try {
  page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  const origin = server.url.replace(/\/$/, '');
  await browser.defaultBrowserContext().overridePermissions(origin, ['geolocation']);
  await page.setGeolocation({ latitude: 37.106099, longitude: 127.09949, accuracy: 5 });
  const address = server.url + '?seed=1&script=1&log=1';

  // Online: the first visit keeps the build; the code opens the course; stage 0 is played.
  await page.goto(address);
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 90000 });
  await page.waitForFunction('navigator.serviceWorker.controller !== null', { timeout: 60000 });
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const build = names.find((n) => n.startsWith('horror-build-'));
    return { names, files: build ? (await (await caches.open(build)).keys()).map((r) => new URL(r.url).pathname) : [] };
  });
  check(kept.names.filter((n) => n.startsWith('horror-build-')).length === 1 &&
        ['/', '/index.html', '/horror.js', '/horror.worker.js', '/horror.wasm', '/horror.data'].every((f) => kept.files.includes(f)),
        'the service worker keeps the whole build in one cache (' + kept.names.join(', ') + ')');
  await play(['expect scene 01.Title', 'type Canvas/Code "tarem37"', 'tap Canvas/Confirm', 'expect scene 00.GPS'], 'the code');
  // The download's pictures are kept by the service worker.
  const course = JSON.parse(readFileSync(path.join(root, 'data/sample-course.json'), 'utf8'));
  const pictures = [...new Set(JSON.stringify(course).match(/\$\{image_base_url\}[^"]+\.png/g))]
    .map((u) => u.replace('${image_base_url}', server.url));
  const keptNow = () => page.evaluate(async () => (await (await caches.open('horror-pictures')).keys()).map((r) => r.url));
  let keptPictures = await keptNow();
  for (const end = Date.now() + 60000; !pictures.every((u) => keptPictures.includes(u)) && Date.now() < end; keptPictures = await keptNow())
    await sleep(250);
  check(pictures.length > 0 && pictures.every((u) => keptPictures.includes(u)),
        `the course's ${pictures.length} pictures are kept at its download (${keptPictures.length} kept)`);
  await play(stageLines(0), 'stage 0 online');
  check(!(await until('expect scene 00.GPS', 5)), 'the first mission played online, back at the navigation');
  await waitFor(() => puts() >= 1, 60);  // a progress report goes out at most every 10 s
  check(puts() >= 1, `progress reports arrived online within 60 s (${puts()})`);

  // Offline: the reports queue; a reload comes from the cache and resumes the run.
  await setOffline(true);
  // Offline once a request went unanswered: "● 오프라인", with " · 대기 N" when that request
  // was a progress report (which one comes first depends on the timing).
  const connection = () => line('expect text Canvas/Status/Connection ""');
  await waitFor(async () => (await connection()).includes('● 오프라인'), 60);
  const shown = await connection();
  check(shown.includes('● 오프라인'), `the navigation screen shows offline within 60 s (${shown})`);
  // The reload may come only once the page's own syncs have put the store's last changes
  // into IndexedDB: the saved game there the same as the one the game has in memory.
  // (Checked once: the game goes on writing, so a second look may find a newer change.)
  check(await waitFor(() => storeKept(page), 60), 'the saved game reached IndexedDB within 60 s (as the game has it in memory)');
  await page.reload();
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 90000 });
  check(await page.evaluate('navigator.serviceWorker.controller !== null'), 'the reload offline came from the service worker');
  await setOffline(true);  // the new page's worker threads
  await play(['expect scene 01.Title', 'tap Canvas/Start', 'expect scene 00.GPS'], 'the resume offline');
  const offlinePicture = await page.evaluate((u) => fetch(u).then((r) => r.status + ' ' + r.headers.get('Content-Type'), (e) => String(e)), pictures[0]);
  check(offlinePicture === '200 image/png', `a course picture offline comes from the cache (${offlinePicture})`);
  check(true, 'the run resumed offline from the store, the course from its kept copy');
  await play(stageLines(1), 'stage 1 offline');
  check(!(await until('expect scene 00.GPS', 5)), 'the next mission played offline, back at the navigation');
  const waitingNow = async () => Number((/대기 (\d+)/.exec(await connection()) || [])[1]);
  await waitFor(async () => (await waitingNow()) >= 1, 60);  // a report is made at most every 10 s
  check((await waitingNow()) >= 1, `the indicator counts the reports waiting within 60 s (${await waitingNow()})`);
  await page.screenshot({ path: path.join(shots, '09-offline-navigation.png') });

  // The one-time code cannot be checked offline: the notice says the server is out of
  // reach; the venue's master key (a setting, this run's own) still gives the lives back.
  await play(['setting master_key "offline-test-key"', 'call SceneMgr SceneMgr.SceneChange_SaveT', 'frames 2', 'call GameManager GameManager.Ressurection -3',
              'frames 1', 'call SceneMgr SceneMgr.SceneChange "00.Roulette"', 'expect scene 00.Roulette',
              'tap Canvas/Spin', 'wait 12', 'expect log "RESULT SHOWN"', 'type Canvas/OtpField "123456"',
              'tap Canvas/OtpConfirm', 'expect log "one-time code check: server unreachable"',
              'expect active Canvas/Unreachable true'], 'the one-time code offline');
  await page.screenshot({ path: path.join(shots, '10-offline-code-unreachable.png') });
  check(true, 'the one-time code check offline shows the server out of reach');
  await play(['type Canvas/MasterField "offline-test-key"',
              'tap Canvas/MasterConfirm', 'expect log "master key accepted"'], 'the master key offline');
  check(true, 'the master key works offline');
  await play(['wait 2', 'call SceneMgr SceneMgr.SceneChange "00.GPS"', 'expect scene 00.GPS', 'wait 12'], 'back to the navigation');

  // Online again: every kept report goes out, in order, once each.
  // A write kept before the reload is kept (and said) again by the reloaded page: once each.
  const keptWrites = [...new Set(logs.map((l) => /network queue: write #(\d+) to teams\/\S+ kept/.exec(l)).filter(Boolean).map((m) => Number(m[1])))];
  check(keptWrites.length >= 2, `reports kept offline: #${keptWrites.join(', #')}`);
  await setOffline(false);
  check(!(await until('expect key netQueue ""', 90)), 'the queue emptied once the network was back');
  check(!(await until('expect text Canvas/Status/Connection "● 온라인"', 30)), 'the navigation screen shows online');
  const taken = logs.map((l) => /network queue: write #(\d+) taken/.exec(l)).filter(Boolean).map((m) => Number(m[1]));
  check(JSON.stringify(taken) === JSON.stringify([...keptWrites].sort((a, b) => a - b)),
        `each kept report taken once, in order (#${taken.join(', #')})`);
  const issued = await storeInt('netQueueId');
  await waitFor(() => puts() === issued, 30);  // the server writes its request log every 200 ms
  check(puts() === issued, `the server took ${puts()} progress reports for the ${issued} the page made`);
} catch (e) {
  check(false, e.message);
} finally {
  console.log('page log (last 40 lines):\n  ' + logs.filter((l) => l !== 'GameManager').slice(-40).join('\n  '));
  await browser.close();
  server.stop();
}
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
