// The AR scene through the browser's camera, in headless Chromium at 4x CPU throttle
// (a mid-range phone): Chromium's fake camera films the printed page of Tag_01 (as
// `horror tags print` writes it) lying on a table; the team at the first mission's
// point opens 00.AR with its button. Checked on the page as a player gets it: the
// camera's picture drawn behind the scene, the tag found, the ghost drawn on the tag
// (its pixels against the camera's own picture, cover-fit as the page draws it), the
// mission opening after the gauge's 2 s. Reported: the time from the camera's first
// frame to the tag found (goal 0.5 s at 4x: a figure to read, as a busy machine only
// makes it longer), and the page's frame interval (median, p95) at the navigation
// without the camera and in 00.AR while the tag is tracked, at 4x and without the
// throttle. Captures go to HORROR_WEB_SHOTS (docs/screens/web/ when run by hand).
//   node tests/web/browser/camera.mjs      (after scripts/test-web.sh and the native build)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { horrorBinary, launchBrowser, root, startServer } from './launch.mjs';

const shots = process.env.HORROR_WEB_SHOTS || path.join(root, 'docs/screens/web');
mkdirSync(shots, { recursive: true });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The canvas is 720 x 1280 design units drawn into the 450 x 800 viewport.
const view = { w: 450, h: 800 };
const at = (x, y) => [x * view.w / 720, y * view.h / 1280];
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };
const shot = (page, name) => page.screenshot({ path: path.join(shots, name) });
const waitScene = (page, test, ms) =>
  page.waitForFunction(`(${test})(Module.horrorSceneName || '')`, { timeout: ms }).then(() => page.evaluate('Module.horrorSceneName'), () => null);

// The film: a portrait camera (480 x 640) above the printed page, the tag 300 px wide,
// its corners at (90, 150) and (390, 450); the room dim (the page at 70 % of white). A
// still picture, which the fake camera repeats, so that the tag's place is known in
// every frame the page shows.
const film = { w: 480, h: 640, fps: 15, tag: [[90, 150], [390, 150], [390, 450], [90, 450]] };
async function makeFilm(work) {
  const pages = path.join(work, 'pages');
  execFileSync(horrorBinary, ['tags', 'print', '--out', pages], { stdio: 'ignore' });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    const png = readFileSync(path.join(pages, 'Tag_01.png')).toString('base64');
    // The page: A4 at 300 dpi, the 150 mm tag (1772 px) at (354, 354).
    const yuv = await page.evaluate(async (src, f) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = f.w; c.height = f.h;
      const g = c.getContext('2d');
      g.fillStyle = '#6b6258';
      g.fillRect(0, 0, f.w, f.h);
      const s = (f.tag[1][0] - f.tag[0][0]) / 1772;
      g.drawImage(img, f.tag[0][0] - 354 * s, f.tag[0][1] - 354 * s, img.width * s, img.height * s);
      g.fillStyle = 'rgba(0, 0, 0, 0.3)';
      g.fillRect(0, 0, f.w, f.h);
      const px = g.getImageData(0, 0, f.w, f.h).data;
      // Full-range BT.601, 4:2:0 (y4m's C420jpeg).
      const Y = [], U = [], V = [];
      for (let k = 0; k < f.w * f.h; ++k) Y.push(Math.round(0.299 * px[4 * k] + 0.587 * px[4 * k + 1] + 0.114 * px[4 * k + 2]));
      for (let y = 0; y < f.h; y += 2)
        for (let x = 0; x < f.w; x += 2) {
          let r = 0, gg = 0, b = 0;
          for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
            const k = 4 * ((y + dy) * f.w + x + dx);
            r += px[k] / 4; gg += px[k + 1] / 4; b += px[k + 2] / 4;
          }
          U.push(Math.max(0, Math.min(255, Math.round(128 - 0.168736 * r - 0.331264 * gg + 0.5 * b))));
          V.push(Math.max(0, Math.min(255, Math.round(128 + 0.5 * r - 0.418688 * gg - 0.081312 * b))));
        }
      return [Y, U, V];
    }, 'data:image/png;base64,' + png, film);
    const frame = Buffer.concat([Buffer.from('FRAME\n'), ...yuv.map((p) => Buffer.from(p))]);
    const file = path.join(work, 'tag.y4m');
    writeFileSync(file, Buffer.concat([Buffer.from(`YUV4MPEG2 W${film.w} H${film.h} F${film.fps}:1 Ip A1:1 C420jpeg\n`),
                                       ...Array(film.fps).fill(frame)]));
    return file;
  } finally {
    await browser.close();
  }
}

// The film's pixels on the viewport: cover-fit to the portrait canvas, the overflow cut
// evenly off both sides.
const cover = Math.max(view.w / film.w, view.h / film.h);
const onView = ([x, y]) => [(x + 0.5) * cover - 0.5 + (view.w - film.w * cover) / 2,
                            (y + 0.5) * cover - 0.5 + (view.h - film.h * cover) / 2];

// The page's frame intervals over `ms`, by requestAnimationFrame.
const frameIntervals = (page, ms) => page.evaluate((ms) => new Promise((done) => {
  const times = [];
  const step = (t) => { times.push(t); if (t - times[0] < ms) requestAnimationFrame(step); else done(times.slice(1).map((v, i) => v - times[i])); };
  requestAnimationFrame(step);
}), ms);
const spread = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { median: q(0.5), p95: q(0.95), n: s.length };
};

const work = mkdtempSync(path.join(tmpdir(), 'horror-web-camera-'));
const server = await startServer();
let browser;
const logs = [];
try {
  const file = await makeFilm(work);
  browser = await launchBrowser({ video: file });
  const page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('pageerror: ' + e.message));
  // The page's clock at the lines the scene writes (the console reaches puppeteer later).
  await page.evaluateOnNewDocument(() => {
    window.horrorLogTimes = [];
    for (const kind of ['log', 'info', 'warn', 'error']) {
      const write = console[kind].bind(console);
      console[kind] = (...a) => { window.horrorLogTimes.push([performance.now(), a.join(' ')]); write(...a); };
    }
  });
  const origin = server.url.replace(/\/$/, '');
  await browser.defaultBrowserContext().overridePermissions(origin, ['geolocation', 'camera']);
  // The team stands at the first mission's point.
  await page.setGeolocation({ latitude: 37.106099, longitude: 127.09949, accuracy: 5 });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(server.url + '?seed=1&log=1');
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 120000 });
  check(await waitScene(page, "(s) => s === '01.Title'", 60000), 'the title scene opened');
  await sleep(3000);
  await page.touchscreen.tap(...at(280, 1010));
  await page.waitForFunction(() => getComputedStyle(document.getElementById('text')).display !== 'none', { timeout: 10000 });
  await page.type('#text', 'tarem37');
  await sleep(300);
  await page.touchscreen.tap(...at(540, 1010));
  check(await waitScene(page, "(s) => s === '00.GPS'", 30000), 'the code opened the navigation (00.GPS)');
  await sleep(3000);
  // Without the throttle too (all cores), then back to 4x.
  const without = spread(await frameIntervals(page, 3000));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const withoutFull = spread(await frameIntervals(page, 2000));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });

  // The AR button: the camera starts, the tag is found, the ghost stands on it.
  await page.evaluate(() => {
    // The camera's first frame on the page's clock, seen on the <video> the page plays.
    window.horrorCameraFirst = new Promise((done) => {
      const wait = () => {
        const v = Module.horrorCamera && Module.horrorCamera.video;
        if (v && v.requestVideoFrameCallback) v.requestVideoFrameCallback((now) => done(now));
        else setTimeout(wait, 5);
      };
      wait();
    });
  });
  await page.touchscreen.tap(...at(205, 1125));
  check(await waitScene(page, "(s) => s === '00.AR'", 60000), 'the AR button opened 00.AR');
  const firstFrame = await page.evaluate(() => Promise.race([window.horrorCameraFirst, new Promise((r) => setTimeout(() => r(null), 60000))]));
  check(firstFrame !== null, 'the camera gave the page frames');
  const seenAt = await page.waitForFunction(() => {
    const l = window.horrorLogTimes.find(([, t]) => /AR SEEN/.test(t));
    return l && l[0];
  }, { timeout: 60000 }).then((h) => h.jsonValue(), () => null);
  check(seenAt !== null, 'the tag was found (AR SEEN)');
  if (firstFrame !== null && seenAt !== null) {
    const ms = seenAt - firstFrame;
    console.log(`tag found ${ms.toFixed(0)} ms after the camera's first frame (4x CPU throttle; goal 500 ms)`);
  }
  // The frame interval while the tag is tracked, before the capture (which stalls the
  // page), at 4x and then without the throttle, within the gauge's 2 s.
  const withTracking = spread(await frameIntervals(page, 800));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const withTrackingFull = spread(await frameIntervals(page, 500));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  // The ghost: the screen against the camera's own picture, as the page draws it.
  const shotFile = path.join(shots, '11-ar-ghost-on-tag.png');
  const png = (await page.screenshot({ path: shotFile })).toString('base64');
  const ghost = await page.evaluate(async (src, f, cover) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const w = img.width, h = img.height;
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const screen = g.getImageData(0, 0, w, h).data;
    g.fillStyle = '#000';
    g.fillRect(0, 0, w, h);
    const v = Module.horrorCamera.video;
    g.drawImage(v, (w - f.w * cover) / 2, (h - f.h * cover) / 2, f.w * cover, f.h * cover);
    const picture = g.getImageData(0, 0, w, h).data;
    let same = 0, differ = [];
    for (let y = 0; y < h; ++y)
      for (let x = 0; x < w; ++x) {
        const k = 4 * (y * w + x);
        const d = Math.abs(screen[k] - picture[k]) + Math.abs(screen[k + 1] - picture[k + 1]) + Math.abs(screen[k + 2] - picture[k + 2]);
        if (d < 30) ++same;
        else if (d > 90) differ.push([x, y]);
      }
    return { same: same / (w * h), differ, w, h };
  }, 'data:image/png;base64,' + png, film, cover);
  check(ghost.same > 0.5, `the camera's picture fills the screen behind the scene (${(100 * ghost.same).toFixed(0)} % of the screen as the camera sees it)`);
  const tag = film.tag.map(onView);
  const [tl, , br] = tag;
  const sideView = br[0] - tl[0];
  const centre = [(tl[0] + br[0]) / 2, (tl[1] + br[1]) / 2];
  // The ghost's pixels: those over the tag's column, from a sixth of a side above it to a
  // sixth below (the ghost stands a third taller than it is wide, on the tag's centre).
  const inColumn = ghost.differ.filter(([x, y]) => x >= tl[0] - 2 && x <= br[0] + 2 &&
                                                    y >= tl[1] - sideView / 6 - 2 && y <= br[1] + sideView / 6 + 2);
  // Beside it: the bands left and right of the tag, over its height (the scene's own
  // texts and gauge are above and below it).
  const outside = ghost.differ.filter(([x, y]) => y >= tl[1] && y <= br[1] &&
                                                   ((x >= tl[0] - sideView / 3 && x < tl[0] - 2) || (x > br[0] + 2 && x <= br[0] + sideView / 3))).length;
  const mean = inColumn.reduce((a, [x, y]) => [a[0] + x / inColumn.length, a[1] + y / inColumn.length], [0, 0]);
  const xs = inColumn.map(([x]) => x).sort((a, b) => a - b), ys = inColumn.map(([, y]) => y).sort((a, b) => a - b);
  const pct = (s, p) => s[Math.floor(p * (s.length - 1))];
  console.log(`ghost: ${inColumn.length} pixels drawn over the tag's column, ${outside} beside it; their centre ` +
              `(${mean[0].toFixed(1)}, ${mean[1].toFixed(1)}) against the tag's (${centre[0].toFixed(1)}, ${centre[1].toFixed(1)}); ` +
              `x ${pct(xs, 0.01)}..${pct(xs, 0.99)} within ${tl[0].toFixed(0)}..${br[0].toFixed(0)}`);
  check(inColumn.length > 0.3 * sideView * sideView, 'the ghost is drawn over the tag');
  check(outside < 0.05 * inColumn.length, 'nothing of it is drawn beside the tag');
  check(Math.abs(mean[0] - centre[0]) <= 3, "the ghost's drawn centre is within 3 px of the tag's across it");
  check(pct(xs, 0.01) >= tl[0] - 2 && pct(xs, 0.99) <= br[0] + 2, "the ghost's picture is inside the tag's outline across it");
  const figures = (a) => `median ${a.median.toFixed(1)} ms, p95 ${a.p95.toFixed(1)} ms over ${a.n} frames`;
  console.log(`frame interval, 4x CPU throttle: navigation (no camera) ${figures(without)}; 00.AR tracking the tag ${figures(withTracking)}`);
  console.log(`frame interval, no throttle: navigation (no camera) ${figures(withoutFull)}; 00.AR tracking the tag ${figures(withTrackingFull)}`);
  const mission = await waitScene(page, "(s) => /^0[34]\\./.test(s)", 15000);
  check(mission, `the mission opened after the gauge (${mission})`);
  const opened = await page.evaluate(() => performance.now());
  if (seenAt !== null) console.log(`mission open ${((opened - seenAt) / 1000).toFixed(2)} s after AR SEEN (at the latest)`);
  check(!logs.some((l) => /pageerror|Aborted|abort\(/.test(l)), 'no error on the page');
} finally {
  // The page's console, for a failed run (HORROR_CAMERA_LOG=FILE).
  if (process.env.HORROR_CAMERA_LOG) writeFileSync(process.env.HORROR_CAMERA_LOG, logs.join('\n'));
  if (browser) await browser.close();
  server.stop();
  rmSync(work, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`${failures.length} check(s) failed`);
  process.exit(1);
}
