// The whole sample course played in headless Chromium as a phone plays it, title to
// ending: the page reached through a forwarder at 127.0.0.2 on a port of its own (not
// `horror serve`'s 8377), a 390 x 844 phone screen at device pixel ratio 3; every tap and
// drag a DevTools touch event (two fingers at once for the eye and the key, and for the
// plank and the talisman), the tilts, shakes and looks round the browser's emulated
// motion and orientation sensors, the code typed into the page's text field (the first
// try answered by a captive portal's HTML page), the walk to each mission point the
// geolocation override, and each mission opened by its tag's QR code on Chromium's fake
// camera. Inside every mission the page is reloaded once and the run goes on from the
// title's "이어하기". Each step waits for what the game shows (its scene, its debug-log
// lines: ?log=1); no line of a play script reaches the page. Prints the first drawn
// frame and the frame intervals in the navigation and the escape room (also at 4x CPU
// throttling). Captures go to docs/screens/web/ (HORROR_WEB_SHOTS for another folder).
//   node tests/web/browser/course.mjs      (after scripts/test-web.sh and the native build)
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, makeQrFilm, root, startForwarder, startServer } from './launch.mjs';
import { Phone, storeKept } from './phone.mjs';
import { decodePng } from './png.mjs';

const shots = process.env.HORROR_WEB_SHOTS || path.join(root, 'docs/screens/web');
mkdirSync(shots, { recursive: true });
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); return ok; };
// A step that must hold for the run to go on.
const must = (ok, what) => { if (!ok) throw new Error(what); console.log('ok   ' + what); };
const esc = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// What the player sees of the scenes: where a control lies (the centre of its rectangle,
// canvas units) and its label, read from the scene files the page carries.
const scenes = {};
function sceneObject(scene, objectPath) {
  scenes[scene] ||= JSON.parse(readFileSync(path.join(root, 'scenes', `${scene}.scene.json`), 'utf8'));
  let list = scenes[scene].objects || scenes[scene].children || [];
  let o;
  for (const name of objectPath.split('/')) {
    o = list.find((c) => c.name === name);
    if (!o) throw new Error(`${scene}: no ${objectPath}`);
    list = o.children || [];
  }
  return o;
}
const centre = (scene, objectPath) => {
  const [x, y, w, h] = sceneObject(scene, objectPath).rect;
  return [x + w / 2, y + h / 2];
};
// The quiz after the count-th mission: its right answer, as the players know it.
function quizAnswer(scene, count) {
  const quiz = sceneObject(scene, 'Canvas/Quiz').components.find((c) => c.type === 'QuizManager');
  return centre(scene, `Canvas/Quiz/Answer${quiz.realAnswers[count - 1]}`);
}
// The course's mission points, by mission scene.
const course = JSON.parse(readFileSync(path.join(root, 'data/sample-course.json'), 'utf8'));
const missionPoint = (scene) => {
  for (const [key, m] of Object.entries(course.course.set)) {
    const n = key.split(' ')[1];
    if (m[`tScene${n}`] === scene) return { latitude: Number(m[`lat${n}`]), longitude: Number(m[`lon${n}`]) };
  }
  throw new Error('no mission point for ' + scene);
};

const work = mkdtempSync(path.join(tmpdir(), 'horror-web-course-'));
const server = await startServer();
const site = await startForwarder(server);
let browser, page, phone;
const figures = [];

// A capture of the screen, and a look at its bands: the screen beyond the game's 9:16
// canvas (above and below it on a tall phone) shows the scene's background, not black.
// Where the scene's backdrop (its canvas-sized picture) is a plain colour, every pixel
// of the bands is that colour; else the canvas's own edge goes on into them (the edge of
// the backdrop's picture, or the escape room seen further up and down). A scene with
// neither has the camera's clear colour there and at its edges.
const shot = async (name) => {
  const png = await page.screenshot({ path: path.join(shots, name) });
  await bandsShowBackground(name, decodePng(png));
};
const hexColour = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
async function bandsShowBackground(name, p) {
  const scene = await phone.scene();
  const scale = p.width / (await page.evaluate(() => innerWidth));
  const top = Math.floor((await phone.at(0, 0)).y * scale), bottom = Math.ceil((await phone.at(0, 1280)).y * scale);
  if (!check(top >= 30 && p.height - bottom >= 30, `${name}: bands above and below the canvas (${top} and ${p.height - bottom} px)`)) return;
  const backdrop = (sceneObject(scene, 'Canvas').children || []).find((o) => {
    const r = o.rect || [];
    return o.active !== false && r[0] <= 0 && r[1] <= 0 && r[0] + r[2] >= 720 && r[1] + r[3] >= 1280;
  });
  const image = backdrop && backdrop.components.find((c) => c.type === 'Image');
  const plain = image && image.color && !image.sprite && image.color.length === 7 ? hexColour(image.color) : null;
  const diff = (a, b) => Math.max(...a.map((v, k) => Math.abs(v - b[k])));
  let worst = 0, mean = 0, n = 0, black = 0;
  for (let x = 2; x < p.width; x += 13)
    for (const [from, to, edge] of [[0, top - 3, top + 4], [bottom + 3, p.height, bottom - 5]]) {
      const want = plain || p.at(x, edge);
      for (let y = from; y < to; y += 17) {
        const d = diff(p.at(x, y), want);
        worst = Math.max(worst, d), mean += d, ++n;
        black += p.at(x, y).every((v) => v === 0) && want.some((v) => v > 2);
      }
    }
  mean /= n;
  if (plain)
    check(worst <= 2, `${name}: the bands are ${scene}'s backdrop colour ${image.color} (worst pixel ${worst} levels off)`);
  else
    check(mean <= 3 && black === 0,
          `${name}: the bands go on from the canvas's edge in ${scene} (mean ${mean.toFixed(1)}, worst ${worst} levels off; ${black} black where the edge is not)`);
}
// The story's line is showing; a tap on the dialogue box moves on.
const line = async (part) => must(await phone.logged(new RegExp('^say: .*' + esc(part))), `the line "${part}…"`);
const next = () => phone.tap(360, 1150);
const say = async (part) => { await line(part); await next(); };
const menu = async (choice, part) => {
  must(await phone.logged(new RegExp('^menu: .*' + esc(part))), `the choice "${part}"`);
  await phone.tap(360, 610 + (choice - 1) * 116);
};
// A tap on a game field (the page's text field comes up with the keyboard), the text typed.
const field = async (x, y, text) => {
  await phone.tap(x, y);
  must(await phone.logged(/^keyboard: /), `a field at ${x},${y} took the keyboard`);
  await phone.type(text);
};
// The points, then the quiz between missions answered right.
let cleared = 0;
const claimAndAnswer = async (scene) => {
  ++cleared;
  must(await phone.tapUntil(...centre(scene, 'Canvas/Reward/Claim'), /^QUIZ$/, 120), `${scene}: the points claimed, the quiz shown`);
  await phone.tap(...quizAnswer(scene, cleared));
};

// The intervals between the page's animation frames for five seconds: median and p95.
async function frameIntervals(what) {
  const d = await page.evaluate(() => new Promise((resolve) => {
    const times = [];
    const end = performance.now() + 5000;
    const tick = (t) => { times.push(t); if (t < end) requestAnimationFrame(tick); else resolve(times.slice(1).map((x, i) => x - times[i])); };
    requestAnimationFrame(tick);
  }));
  const s = [...d].sort((a, b) => a - b);
  const text = `${what}: frame interval median ${s[s.length >> 1].toFixed(1)} ms, p95 ${s[Math.floor(s.length * 0.95)].toFixed(1)} ms over ${s.length} frames`;
  figures.push(text);
  console.log('     ' + text);
}
async function measureScene(what) {
  await frameIntervals(what);
  await phone.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await frameIntervals(what + ' at 4x CPU throttling');
  await phone.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
}

// The page opened (or reloaded) up to its title.
async function toTitle(open) {
  phone.skipLog();
  const t0 = Date.now();
  await open();
  await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 120000 });
  const text = `first drawn frame ${Date.now() - t0} ms after the navigation (page clock ${Math.round(await page.evaluate('window.horrorFirstFrameMs'))} ms)`;
  figures.push(text);
  console.log('     ' + text);
  must(await phone.logged(/^TITLE SHOWN$/), 'the title shown');
}
// The reload inside a mission: back at the title, "이어하기" resumes the mission.
async function reloadInside(mission) {
  let kept = false;
  for (const end = Date.now() + 60000; !kept && Date.now() < end;) kept = await storeKept(page, 'savedScene' + mission);
  must(kept, `the save point ${mission} reached IndexedDB`);
  await toTitle(() => page.reload());
  must(!(await page.$eval('#text', (e) => getComputedStyle(e).display !== 'none')), 'no text field over "이어하기"');
  must(await phone.tapUntil(360, 1184, new RegExp('^scene opened: ' + esc(mission) + '$'), 60),
       `the reload inside ${mission} resumed it from the title`);
}

// Navigation to the next mission: the walk to its point, the QR button, the film.
let here = { latitude: 37.1043, longitude: 127.09949 };  // where the team starts
async function reachMission(count) {
  const change = await phone.logged(/^SCENECHANGE NAME: .*(0[34]\.\w+)$/);
  must(change, 'the navigation was given the next mission');
  const mission = /(0[34]\.\w+)$/.exec(change)[1];
  must(await phone.inScene('00.GPS'), `the navigation to mission ${count} (${mission})`);
  if (count === 1) {
    await shot('course-00-navigation.png');
    await measureScene('navigation (00.GPS)');
  }
  const to = missionPoint(mission);
  for (let i = 1; i <= 10; ++i) {
    await page.setGeolocation({ latitude: here.latitude + ((to.latitude - here.latitude) * i) / 10,
                                longitude: here.longitude + ((to.longitude - here.longitude) * i) / 10, accuracy: 5 });
    await phone.frame();
  }
  here = to;
  await phone.frame();
  if (count === 1) await shot('course-00-at-mission.png');
  must(await phone.tapUntil(515, 1125, /^scene opened: 00\.QR$/, 60), 'the QR button opened the camera');
  must(await phone.logged(/^QR FOUND$/, 120), `the camera read the QR code of ${mission}`);
  must(await phone.logged(new RegExp('^scene opened: ' + esc(mission) + '$')), `the QR code opened ${mission}`);
  return mission;
}

// The spell pictures on the screen are the course's, not the scene's blank: the
// screen's pixels in the picture's rectangle are nearer the served picture than the blank.
async function pictureShown(stage, slot, file) {
  const [x, y, w, h] = sceneObject('03.Spell', `Canvas/Stages/${stage}/${slot}`).rect;
  const a = await phone.at(x, y), b = await phone.at(x + w, y + h);
  const png = await page.screenshot({ clip: { x: a.x, y: a.y, width: b.x - a.x, height: b.y - a.y }, encoding: 'base64' });
  const blank = readFileSync(path.join(root, 'scenes/assets/missions/spell_blank.png')).toString('base64');
  const picture = readFileSync(path.join(root, 'data/www/velto/image', file)).toString('base64');
  const judge = await browser.newPage();
  try {
    // The mean difference per colour channel (0 to 255) of the three pictures at 64 x 48.
    const [toPicture, toBlank] = await judge.evaluate(async (...sources) => {
      const pixels = async (src) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + src;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = 64; c.height = 48;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0, 64, 48);
        return g.getImageData(0, 0, 64, 48).data;
      };
      const [s, e, p] = await Promise.all(sources.map(pixels));
      const diff = (u, v) => { let t = 0; for (let i = 0; i < u.length; i += 4) for (let k = 0; k < 3; ++k) t += Math.abs(u[i + k] - v[i + k]); return t / (u.length * 0.75); };
      return [diff(s, e), diff(s, p)];
    }, png, picture, blank);
    return toPicture < 8 && toPicture * 3 < toBlank;
  } finally {
    await judge.close();
    // The browser gives sensor readings to the page in front only.
    await page.bringToFront();
  }
}
async function picturesShown(stage, slots) {
  for (const [slot, file] of slots) {
    let shown = false;
    for (const end = Date.now() + 60000; !shown && Date.now() < end;) shown = await pictureShown(stage, slot, file);
    if (!check(shown, `03.Spell ${stage}: the course's picture ${file} shown in ${slot} (no blank)`))
      await page.screenshot({ path: path.join(shots, `course-failed-${stage}-${slot}.png`) });
  }
}

const missions = {
  async '03.Nonsense'(m) {
    await line('교실 문이');
    await reloadInside(m);
    await say('교실 문이');
    await say('칠판 위 분필이');
    await menu(1, '수수께끼를');
    await line('항상 웃고');
    await field(360, 465, '모나리자');
    await phone.tap(230, 580);
    await next();  // the riddle's line goes once it is answered
    await say('분필이 멈췄다');
    await say('칠판에 새 글자가');
    await field(360, 465, '거울');
    await phone.tap(360, 580);
    await say('등불에 푸른 불이');
    await say('낡은 시계');
    // The clock calls six words; each time the button that shows the word.
    const buttons = sceneObject(m, 'Canvas/Bomb/Buttons').children;
    await phone.tap(...centre(m, 'Canvas/Bomb/Start'));
    for (let k = 0; k < 6; ++k) {
      const called = await phone.logged(/^BombGame: calls /);
      must(called, `the clock called word ${k + 1}`);
      const word = called.slice('BombGame: calls '.length);
      const b = buttons.find((o) => o.children[0].components[0].text === word);
      must(b, `a button shows "${word}"`);
      if (k === 2) await shot('course-01-03.Nonsense.png');
      await phone.tap(b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2);
    }
    await say('시계가 멈췄다');
    await say('재밌었어');
    await claimAndAnswer(m);
  },
  async '03.Spell'(m) {
    await line('음악실 칠판에');
    await reloadInside(m);
    await say('음악실 칠판에');
    await say('세 개의 주문을');
    await menu(1, '주문서를 펼친다');
    await line('주문마다 적힌');
    await picturesShown('Stage1', [['Picture', 'img_loc_tarem_in_admin_a.png'], ['Board', 'img_loc_tarem_in_admin_b.png']]);
    await shot('course-02-03.Spell.png');
    await next();
    await field(360, 745, '벤치근처');
    await phone.tap(360, 860);
    await line('첫 번째 주문이');
    await picturesShown('Stage2', [['Picture', 'img_loc_tarem_in_admin_b.png']]);
    await next();
    await field(360, 745, '그림자');
    await phone.tap(360, 860);
    await line('두 번째 주문');
    await picturesShown('Stage3', [['Picture', 'img_loc_tarem_in_admin_b.png']]);
    await next();
    await field(205, 745, '저주');
    await field(515, 745, '해제');
    await phone.tap(360, 860);
    await say('마지막 주문이');
    await say('약속은 지키지');
    await claimAndAnswer(m);
  },
  async '03.Mugoonghwa'(m) {
    await line('운동장 끝');
    await reloadInside(m);
    await say('운동장 끝');
    await say('무궁화 꽃이');
    await menu(1, '다가간다');
    await say('땅 위에서 커다란 눈');
    // One finger holds the eye shut; a second finger takes the key.
    const eye = await phone.press(232, 640);
    await shot('course-03-03.Mugoonghwa.png');
    await phone.secondTap(488, 640);
    await line('열쇠가 얼음처럼');
    await phone.lift(eye);
    await next();
    await say('목말라');
    // One hard shake pours the bottle (3 g; the scene takes 2 g and more).
    await phone.accelerate(0, 0, -3);
    await line('거품이 넘쳐');
    await phone.lie('flat');
    await next();
    await say('이제 놀자');
    // Stand still through the countdown, the warning and the still phase; then catch the tagger.
    await phone.tap(360, 815);
    must(await phone.tapUntil(360, 955, /^say: .*술래의 어깨를/, 180), 'the tagger caught');
    await next();
    await say('다음엔 네가 술래야');
    await claimAndAnswer(m);
  },
  async '03.Puzzle'(m) {
    // The phone upright, turned (deviceorientation's alpha: 270 faces the room's door).
    const look = (alpha) => phone.orient(alpha, 90, 0, { reported: true });
    const desk = 315, chest = 135, door = 270;
    await look(door);
    await say('눈을 떠 보니');
    await say('칠판에 분필로');
    await line('휴대폰을 돌려');
    await measureScene('escape room (03.Puzzle)');
    // The reload once the room follows the gyroscope: after it the room follows it again
    // with no tap on the sensor button.
    await reloadInside(m);
    must(!(await page.$eval('#sensors', (e) => getComputedStyle(e).display !== 'none')), 'no sensor button after the reload');
    await say('눈을 떠 보니');
    await say('칠판에 분필로');
    await say('휴대폰을 돌려');
    await look(desk);
    await phone.tap(614, 848);
    must(await phone.logged(/^say: .*꺼져 있던 노트북이/, 60), 'the laptop on the desk, looked at by the gyroscope');
    await shot('course-04-03.Puzzle.png');
    await next();
    await menu(2, '민수');
    await say('화면 가득 사진');
    await say('사진 속 소녀가');
    await look(chest);
    // The chest behind, to the right, and 4 1 7 9 on the keypad it shows.
    await phone.tap(464, 829);
    for (const [x, y] of [[220, 620], [220, 480], [220, 760], [500, 760]]) await phone.tap(x, y);
    await say('딸깍');
    await say('열쇠를 챙겼다');
    await look(door);
    await phone.tap(544, 708);
    await say('열쇠가 돌아가고');
    await say('등 뒤에서');
    await claimAndAnswer(m);
    await say('정답이다');
  },
  async '04.Final'(m) {
    await line('마지막 장소다');
    await reloadInside(m);
    await say('마지막 장소다');
    await say('여기까지 와 줬구나');
    await say('바닥에 그려진 미로');
    await say('벽이나 보라색 틈에');
    // The maze: the phone on its right edge until the ball is out.
    await phone.lie('rightEdge');
    must(await phone.logged(/^MAZE CLEAR$/, 120), 'the ball rolled out of the maze');
    await phone.lie('flat');
    await say('구슬이 출구에');
    await say('곰 인형의 목이');
    await phone.lie('upright');
    must(await phone.logged(/^BEAR UPRIGHT$/), 'the bear stood up with the phone');
    await phone.lie('flat');
    await say('인형의 눈알이');
    await say('피아노 아래에 썩은 판자가');
    // One finger holds the plank aside; a second finger takes the talisman under it.
    const plank = await phone.press(360, 768);
    await phone.drag(plank, 616, 768, 8);
    await shot('course-05-04.Final.png');
    await phone.secondTap(360, 768);
    must(await phone.logged(/^TALISMAN/), 'the talisman taken while the plank is held aside');
    await phone.lift(plank);
    await say('부적을 떼어 내자');
    await say('피아노 뚜껑 틈으로');
    await menu(1, '피아노를 부순다');
    await say('피아노가 산산조각');
    await say('고마워');
    await say('강당의 불이');
    await claimAndAnswer(m);
    await say('마지막 문이 열린다');
    await say('모든 미션이 끝났다');
  },
};

try {
  must(new URL(site.url).hostname === '127.0.0.2' && new URL(site.url).port !== '8377', `the page at ${site.url}`);
  browser = await launchBrowser({ video: await makeQrFilm(work) });
  page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const origin = site.url.replace(/\/$/, '');
  // What the player allows when the browser asks: location, the camera, motion (the
  // permissions given here are the only ones the page has).
  await browser.defaultBrowserContext().overridePermissions(origin, ['geolocation', 'camera', 'accelerometer', 'gyroscope']);
  await page.setGeolocation({ ...here, accuracy: 5 });
  phone = await Phone.open(page);
  await toTitle(() => page.goto(site.url + '?seed=1&log=1'));
  // The logo's film plays over the title first; the title with its code field after it.
  must(await phone.logged(/^video ended: Video$/), "the logo's film ended");
  await phone.frame();
  await shot('course-title.png');

  // The code, typed; the venue's Wi-Fi answers the first course read with its login page.
  await field(280, 1010, 'tarem37');
  site.captive(1);
  await page.keyboard.press('Enter');
  must(await phone.logged(/course download failed: .*not valid JSON/, 60), "a captive portal's HTML answer told as a failed download");
  must(await phone.scene() === '01.Title', 'still at the title after the failed download');
  await field(280, 1010, 'tarem37');
  await phone.tap(540, 1010);
  must(await phone.logged(/^COURSE READY$/, 60), 'the course downloaded once the real answer came');

  for (let count = 1; count <= 5; ++count) {
    const mission = await reachMission(count);
    if (count === 5) must(mission === '04.Final', 'the final mission comes last');
    await missions[mission](mission);
    console.log(`ok   ${mission} won (mission ${count} of 5)`);
  }
  must(await phone.logged(/^scene opened: 05\.Ending$/), 'the ending opened');
  must(await phone.logged(/^ENDING/), 'the ending shown');
  await phone.frame();
  await shot('course-06-ending.png');

  // Every course picture came from the address the page was reached at (none from 8377).
  const kept = await page.evaluate(async () => (await (await caches.open('horror-pictures')).keys()).map((r) => r.url));
  const pictures = [...new Set(JSON.stringify(course).match(/velto\/image\/[^"]+\.png/g))].map((p) => site.url + p);
  check(pictures.every((u) => kept.includes(u)) && !kept.some((u) => /:8377\//.test(u)),
        `the course's ${pictures.length} pictures came from ${site.url} (${kept.join(', ')})`);
  for (const u of pictures) {
    const got = await page.evaluate((a) => fetch(a).then((r) => `${r.status} ${r.headers.get('Content-Type')}`, String), u);
    check(got === '200 image/png', `${u}: ${got}`);
  }
  check(!phone.logs.some((l) => /pageerror|Aborted|abort\(|uncaught/i.test(l)), 'no page error in the whole run');

  // The first drawn frame at 4x CPU throttling (the build from the browser's caches).
  const slow = await browser.newPage();
  await slow.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const slowCdp = await slow.createCDPSession();
  await slowCdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const t0 = Date.now();
  await slow.goto(site.url + '?seed=1');
  await slow.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 180000 });
  const text = `first drawn frame at 4x CPU throttling, a repeat visit: ${Date.now() - t0} ms after the navigation ` +
               `(page clock ${Math.round(await slow.evaluate('window.horrorFirstFrameMs'))} ms)`;
  figures.push(text);
  console.log('     ' + text);
  await slow.close();
} catch (e) {
  failures.push(String(e));
  console.log('FAIL ' + e);
  if (page) await page.screenshot({ path: path.join(shots, 'course-failed.png') }).catch(() => {});
} finally {
  if (failures.length && phone) console.log('page log (last 60 lines):\n  ' + phone.logs.filter((l) => l !== 'GameManager').slice(-60).join('\n  '));
  console.log('figures:\n  ' + figures.join('\n  '));
  if (browser) await browser.close();
  site.stop();
  server.stop();
  rmSync(work, { recursive: true, force: true });
}
console.log(`${failures.length ? 0 : 1} passed, ${failures.length ? 1 : 0} failed`);
process.exit(failures.length ? 1 : 0);
