// An event with 20 phones as an operator runs it: headless phones walking GPX tracks
// (`--track`, each at its own speed) against a `horror serve`, the operator's page in
// headless Chromium at 1280x800:
//   - the plan, the leaderboard and the message box fit the first screen, and the page
//     its width; each team's label lies within 40 px of its dot and no two overlap
//     (measured on the drawn page, mid-walk and when the teams gather at the points);
//   - a phone stopped mid-run is shown quiet within quiet_after plus one poll, and
//     ranks below every active team of equal score and stage;
//   - a message sent for one minute reaches the running phones; a phone that opens the
//     course after it expired shows only the later message;
//   - a score adjustment and the end of the event show on the page, in
//     `horror course results`, in the JSON export's audit log, and (the end) on the phones;
//   - the big screen's link shows the leaderboard without a session, and a wrong link
//     key is refused.
// It leaves its captures (the page, the big screen, the print preview) in CAPTURES.
// usage: node operator_event.mjs HORROR_BINARY [CAPTURES_DIR]
import { execFileSync } from 'node:child_process';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { Harness, sleep } from './harness.mjs';

const [bin, captures] = process.argv.slice(2);
if (!bin) { console.error('usage: node operator_event.mjs HORROR_BINARY [CAPTURES_DIR]'); process.exit(2); }
const t = new Harness(bin, 'horror-event-');
const token = randomBytes(18).toString('hex');  // made for this run only
const course = 'tarem_in';
const QUIET_MIN = 1, POLL_MS = 1000;
const ENDED = '운영자가 행사를 마쳤습니다. 본부로 돌아와 주세요.';
const FIRST = '10분 뒤 본부 앞 광장에 모이세요', SECOND = '3번 미션 장소는 계단으로 올라가세요';
// The sample course's mission points.
const POINTS = [[37.106099, 127.09949], [37.106846, 127.097668], [37.108194, 127.097806],
                [37.107122, 127.098106], [37.1071769, 127.0975622]];
const NAMES = ['늑대', '유령 사냥꾼', '그림자', '붉은 달', '까마귀', '심야 탐정단', '여우', '달빛', '안개', '촛불',
               '검은 고양이', '올빼미', '폐교 탐험대', '박쥐', '거울', '종소리', '등불', '새벽', '비밀 결사', '나비'];

// A walk of `seconds` (track time) from a point on a ring around the venue to a spot a
// few metres beside mission point `m`, so that several teams gather at each point.
function endOf(i) {
  const [lat, lon] = POINTS[i % 5];
  const a = (i * 2 * Math.PI) / 20, d = 0.00006 + 0.00004 * (i % 3);   // 7 to 16 m beside the point
  return [lat + d * Math.sin(a), lon + d * 1.25 * Math.cos(a)];
}
function gpx(i, seconds) {
  const a = (i * 2 * Math.PI) / 20;
  const [endLat, endLon] = endOf(i);
  const fromLat = 37.1071 + 0.0013 * Math.sin(a + 1), fromLon = 127.0985 + 0.0016 * Math.cos(a + 1);
  let pts = '';
  for (let s = 0; s <= seconds; s += 5) {
    const f = s / seconds;
    const time = new Date(Date.UTC(2026, 0, 1, 9, 0, s)).toISOString().replace('.000', '');
    pts += `<trkpt lat="${(fromLat + (endLat - fromLat) * f).toFixed(7)}" lon="${(fromLon + (endLon - fromLon) * f).toFixed(7)}">` +
           `<time>${time}</time></trkpt>\n`;
  }
  return `<?xml version="1.0"?>\n<gpx version="1.1" creator="test"><trk><trkseg>\n${pts}</trkseg></trk></gpx>\n`;
}

function script(name, afterNaming) {
  return ['expect scene 01.Title', 'type Canvas/Code "tarem37"', 'tap Canvas/Confirm', 'wait 2', 'expect scene 00.GPS',
          `type Canvas/Team/Name "${name}"`, 'tap Canvas/Team/Save', ...afterNaming,
          `live 600 Team/Notice/Message "${ENDED}"`, ''].join('\n');
}

function phone(i, name, lines) {
  writeFileSync(join(t.work, `track${i}.gpx`), gpx(i, 60));
  writeFileSync(join(t.work, `phone${i}.script`), script(name, lines));
  const speed = (0.6 + (i % 7) * 0.25).toFixed(2);   // 0.6x to 2.1x walking pace
  return t.start(['play', '--headless', '--script', join(t.work, `phone${i}.script`), '--seed', String(i + 1),
                  '--track', join(t.work, `track${i}.gpx`), '--track-speed', speed], name, { HORROR_DATABASE_URL: base });
}

let base = '';
const readTeams = async () => (await (await fetch(base + '/teams/' + course + '.json?auth=' + token)).json()) || {};  // the operator's read

// The drawn labels and dots of the plan, in page pixels.
async function labelGeometry(page) {
  return page.evaluate(() => {
    const out = [];
    for (const dot of document.querySelectorAll('#plan circle.team')) {
      const id = dot.dataset.team;
      const label = document.querySelector('#plan text.team-label[data-team="' + CSS.escape(id) + '"]');
      const d = dot.getBoundingClientRect();
      const l = label ? label.getBoundingClientRect() : null;
      out.push({ id, x: d.x + d.width / 2, y: d.y + d.height / 2,
                 box: l && { x: l.x, y: l.y, w: l.width, h: l.height }, text: label && label.textContent });
    }
    return out;
  });
}

function checkLabels(geometry, when) {
  const gap = (g) => Math.hypot(Math.max(g.box.x - g.x, 0, g.x - g.box.x - g.box.w),
                                Math.max(g.box.y - g.y, 0, g.y - g.box.y - g.box.h));
  const missing = geometry.filter((g) => !g.box);
  const far = geometry.filter((g) => g.box && gap(g) > 40);
  t.check(geometry.length === 20 && missing.length === 0 && far.length === 0,
          when + ': ' + geometry.length + ' dots, every label within 40 px of its dot (farthest ' +
          Math.max(...geometry.filter((g) => g.box).map(gap)).toFixed(1) + ' px)' +
          (missing.length ? '; no label: ' + missing.map((g) => g.id).join(' ') : '') +
          (far.length ? '; far: ' + far.map((g) => g.text + ' ' + gap(g).toFixed(0) + ' px').join(', ') : ''));
  const overlaps = [];
  const boxes = geometry.filter((g) => g.box);
  for (let i = 0; i < boxes.length; i++)
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i].box, b = boxes[j].box;
      if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
        overlaps.push(boxes[i].text + ' / ' + boxes[j].text);
    }
  t.check(overlaps.length === 0, when + ': no two labels overlap' + (overlaps.length ? ' (' + overlaps.join('; ') + ')' : ''));
}

// A file the page hands to the browser for download (CSV or JSON), as its text.
async function exported(page, button) {
  await page.evaluate(() => {
    if (window.__exportHooked) return;
    window.__exportHooked = true;
    const original = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.__exported = blob; return original(blob); };
  });
  await page.click(button);
  return (await page.evaluate(() => window.__exported.text())).replace(/^\ufeff/, '');
}

const rowOf = (page, id) => page.$eval('#teams tbody tr[data-team="' + id + '"]',
                                       (tr) => ({ cells: Array.from(tr.cells, (c) => c.textContent), rank: Number(tr.cells[0].textContent) }))
  .catch(() => null);

t.run(async () => {
  const serve = await t.serve(['server_token = ' + token, 'operator_quiet_after = ' + QUIET_MIN]);
  base = serve.base;
  const browser = await t.chromium();
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('pageerror', (e) => t.check(false, 'page error: ' + e.message));
  page.on('dialog', (d) => d.accept());

  // The login keeps the course asked for in the address.
  await page.goto(base + '/operator?course=' + course);
  await page.type('#token', token);
  await Promise.all([page.waitForNavigation(), page.click('#enter')]);
  t.check(new URL(page.url()).searchParams.get('course') === course, 'the login comes back to ?course=' + course);
  await page.click('#eventStart');
  t.check(await t.until(() => page.$eval('#eventState', (e) => e.textContent.startsWith('진행 중')), 10000),
          'the event started from the page');

  const phones = NAMES.map((name, i) => phone(i, name, [`live 600 Team/Notice/Message "${FIRST}"`, 'tap Team/Notice/Close',
                                                        `live 600 Team/Notice/Message "${SECOND}"`, 'tap Team/Notice/Close']));
  const ids = await t.until(async () => {
    const db = await readTeams();
    const named = Object.entries(db).filter(([, n]) => n.fix && NAMES.includes(n.name));  // the name follows the first report
    return named.length === 20 ? Object.fromEntries(named.map(([id, n]) => [n.name, id])) : null;
  }, 120000, 500);
  if (!ids) throw new Error('not every phone reported a position and its name: ' + phones.filter((p) => p.exitCode !== null)
    .map((p) => p.label + ' ' + p.err.split('\n').slice(-3).join(' ')).join('; '));
  const shown = await t.until(() => page.$$eval('#plan circle.team', (cs) => cs.length === 20), 10000);
  t.check(shown, '20 teams on the plan');

  // The first screen.
  const layout = await page.evaluate(() => {
    const r = (id) => { const b = document.getElementById(id).getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
    return { plan: r('plan'), board: r('boardBox'), message: r('messageForm'), width: document.documentElement.scrollWidth };
  });
  for (const part of ['plan', 'board', 'message']) {
    const [l, top, right, bottom] = layout[part];
    t.check(l >= 0 && top >= 0 && right <= 1280 && bottom <= 800, 'at 1280x800 the ' + part + ' is on the first screen (' +
            layout[part].map(Math.round).join(',') + ')');
  }
  t.check(layout.width <= 1280, 'the page fits its width (' + layout.width + ' px)');
  checkLabels(await labelGeometry(page), 'mid-walk');

  // A phone goes silent mid-run.
  const silentName = NAMES[7], silent = phones[7], silentId = ids[silentName];
  silent.kill('SIGKILL');
  await silent.done;
  const lastReceived = (await readTeams())[silentId].received;
  t.check(Number.isFinite(lastReceived), 'the server stamped the silent phone\'s reports');

  // The first message, for one minute.
  await page.type('#message', FIRST);
  await page.click('#messageMinutes', { clickCount: 3 });
  await page.type('#messageMinutes', '1');
  await page.click('#send');
  t.check(await t.until(() => page.$eval('#sent', (e) => e.textContent.includes('보냄')), 5000), 'the first message sent');

  // The page's own time of drawing the team quiet, so that this test's polling adds nothing.
  await page.evaluate((id) => {
    new MutationObserver(() => {
      const tr = document.querySelector('#teams tbody tr[data-team="' + id + '"]');
      if (!window.__quietAt && tr && tr.cells[10] && tr.cells[10].textContent === '조용함') window.__quietAt = Date.now();
    }).observe(document.getElementById('teams'), { subtree: true, childList: true, characterData: true });
  }, silentId);
  const quietAt = await t.until(() => page.evaluate(() => window.__quietAt), (QUIET_MIN * 60 + 30) * 1000, 250);
  // One poll: the interval, plus the time of the cycle itself (a read and a redraw).
  const due = lastReceived + QUIET_MIN * 60000 + POLL_MS + 500;
  t.check(quietAt && quietAt <= due, silentName + ' shown quiet ' + (quietAt ? ((quietAt - lastReceived) / 1000).toFixed(1) +
          ' s after its last report (quiet_after ' + QUIET_MIN * 60 + ' s, one poll ' + POLL_MS / 1000 + ' s)' : 'never'));
  const board = await page.$$eval('#board tbody tr', (rows) => rows.map((r) => ({
    id: r.dataset.team, rank: Number(r.cells[0].textContent), score: r.cells[2].textContent, stage: r.cells[3].textContent,
    status: r.cells[5].className })));
  const me = board.find((r) => r.id === silentId);
  const above = board.filter((r) => r.status === 'active' && r.score === me.score && r.stage === me.stage && r.rank > me.rank);
  t.check(me && me.status === 'quiet' && above.length === 0, 'the quiet team ranks below the active teams of its score (' +
          (me ? 'rank ' + me.rank + ' of ' + board.length : 'not on the board') + ')');

  // The teams gathered at the points: the hardest case for the labels.
  const arrived = await t.until(async () => {
    const db = await readTeams();
    return NAMES.every((name, i) => i === 7 || (db[ids[name]].fix && Math.abs(db[ids[name]].fix.lat - endOf(i)[0]) < 1e-5 &&
                                                Math.abs(db[ids[name]].fix.lon - endOf(i)[1]) < 1e-5));
  }, 240000, 1000);
  t.check(arrived, 'the running teams reached the ends of their tracks');
  const fixOf = (n) => n.fix ? n.fix.lat + ',' + n.fix.lon : '';
  t.check(await t.until(async () => {
    const db = await readTeams();
    const onPage = JSON.parse(await page.evaluate(() => operatorExport.json())).teams;
    return onPage.length === 20 && onPage.every((n) => db[n.id] && fixOf(db[n.id]) === fixOf(n));
  }, 10000), 'the page shows the last positions');
  checkLabels(await labelGeometry(page), 'gathered at the points');
  if (captures) {
    mkdirSync(captures, { recursive: true });
    await page.screenshot({ path: join(captures, 'operator-event.png') });
  }

  // The first message expires; a phone that opens the course now gets only the second.
  const messages = JSON.parse(await exported(page, '#exportJson')).messages;
  const first = Object.entries(messages).find(([, m]) => m.text === FIRST);
  t.check(first && first[1].expires - first[1].time === 60000, 'the first message lives one minute');
  await t.until(() => Date.now() > first[1].expires + 500, 120000, 250);
  await page.type('#message', SECOND);
  await page.click('#messageMinutes', { clickCount: 3 });
  await page.type('#messageMinutes', '30');
  await page.click('#send');
  const secondId = await t.until(async () => {
    const m = JSON.parse(await exported(page, '#exportJson')).messages;
    const e = Object.entries(m).find(([, v]) => v.text === SECOND);
    return e && e[0];
  }, 10000, 500);
  const late = phone(20, '늦은 팀', [`live 120 Team/Notice/Message "${SECOND}"`, `expect key "noticeSeen" "${secondId}"`,
                                     'tap Team/Notice/Close']);
  const lateId = await t.until(async () => Object.entries(await readTeams()).find(([, n]) => n.name === '늦은 팀'), 120000, 500);
  t.check(lateId, 'the late phone reports');

  // One selection in the table, the leaderboard and on the plan: a dot clicked, then a row.
  const selectedIn = (id) => page.evaluate((id) => ['#teams tbody tr', '#board tbody tr', '#plan circle.team'].map((sel) => {
    const chosen = Array.from(document.querySelectorAll(sel)).filter((e) => e.classList.contains('selected'));
    return chosen.length === 1 && chosen[0].dataset.team === id;
  }), id);
  const dotId = ids[NAMES[12]];
  await page.click('#plan circle.team[data-team="' + dotId + '"]');
  t.check(await t.until(async () => (await selectedIn(dotId)).every(Boolean), 5000), 'a dot clicked on the plan selects its team ' +
          'in the table and the leaderboard');
  const adjusted = NAMES[3], adjustedId = ids[adjusted];
  // The rows follow the ranking, which moves as reports come: as an operator does, click
  // again when the correction box names another team.
  let tries = 0;
  do {
    tries++;
    await page.click('#teams tbody tr[data-team="' + adjustedId + '"]');
  } while (!(await t.until(() => page.$eval('#chosen', (e, name) => e.textContent.startsWith(name + ' ('), adjusted), 1000)) &&
           tries < 5);
  t.check(await t.until(async () => (await selectedIn(adjustedId)).every(Boolean), 5000), 'a row clicked in the table is ' +
          'the one selection on the leaderboard and the plan (' + tries + ' click' + (tries > 1 ? 's' : '') + ')');

  // A score adjustment with its reason.
  await page.type('#points', '50');
  await page.type('#reason', '사진 미션 현장 확인');
  await page.click('#adjust');
  t.check(await t.until(() => page.$eval('#correctResult', (e) => e.textContent.includes('반영했습니다')), 10000),
          'the adjustment was taken');
  const adjustedRow = await t.until(async () => { const r = await rowOf(page, adjustedId); return r && r.cells[4].includes('(+50)') && r; },
                                    10000);
  t.check(adjustedRow && adjustedRow.rank === 1, 'the page shows the adjusted score first (' + (adjustedRow ? adjustedRow.cells[4] : '-') + ')');

  // The big screen, without a session; a wrong link key gets nothing.
  const link = await page.$eval('#boardLink', (a) => a.href);
  const guest = await browser.createBrowserContext();
  const screen = await guest.newPage();
  await screen.setViewport({ width: 1280, height: 720 });
  await screen.goto(link);
  const screenRows = await t.until(() => screen.$$eval('tbody tr', (rows) => rows.length >= 21 && rows.map((r) => r.textContent)), 10000);
  t.check(screenRows && screenRows[0].includes(adjusted), 'the big screen shows the leaderboard, ' + adjusted + ' first');
  if (captures) await screen.screenshot({ path: join(captures, 'operator-board.png') });
  const wrong = new URL(link);
  wrong.searchParams.set('k', 'x' + wrong.searchParams.get('k').slice(1));
  t.check((await fetch(wrong)).status >= 400, 'a wrong big-screen key is refused');
  await guest.close();

  // The end of the event.
  await page.click('#eventEnd');
  t.check(await t.until(() => page.$eval('#eventState', (e) => e.textContent.startsWith('끝남')), 10000), 'the page shows the end');
  const codes = await Promise.all(phones.concat(late).map((p) => Promise.race([p.done, sleep(120000).then(() => 'running')])));
  const failed = phones.concat(late).filter((p, i) => p !== silent && codes[i] !== 0);
  t.check(failed.length === 0, '20 running phones showed the end (' +
          (failed.length ? failed.map((p) => p.label + ': ' + p.err.split('\n').filter(Boolean).slice(-2).join(' ')).join('; ') : 'all') + ')');
  t.check(codes[20] === 0, 'the late phone showed only the message that had not expired, then the end');

  const json = await t.until(async () => {
    const j = JSON.parse(await exported(page, '#exportJson'));
    return j.audit.some((a) => a.what === 'end') && j;
  }, 10000, 500) || JSON.parse(await exported(page, '#exportJson'));
  const adjustEntry = json.audit.find((a) => a.what === 'adjust' && a.team === adjustedId);
  t.check(adjustEntry && adjustEntry.points === 50 && adjustEntry.why === '사진 미션 현장 확인' && adjustEntry.who &&
          Number.isFinite(adjustEntry.time), 'the JSON export\'s audit log holds the adjustment (who, when, what, why)');
  t.check(json.audit.some((a) => a.what === 'end') && json.event && json.event.state === 'ended',
          'the JSON export holds the end in its audit log and its event');
  // The command reads the server's settings file, as an operator gives it the same one,
  // and the teams with the operator's token.
  const cli = (more) => execFileSync(bin, ['course', '--db', base, '--settings', join(t.work, 'serve.settings'), 'results',
                                           '--course', course, ...more],
                                     { encoding: 'utf8', env: { ...process.env, HORROR_DATABASE_AUTH: token } });
  const text = cli([]);
  const line = text.split('\n').find((l) => l.includes(adjusted)) || '';
  t.check(/event ended/.test(text.split('\n')[0]) && line.includes('(+50)'),
          'horror course results shows the end and the adjustment:\n' + text.split('\n').slice(0, 3).join('\n'));
  const csv = cli(['--csv']);
  const pageCsv = await exported(page, '#exportCsv');
  t.check(csv === pageCsv, 'after the end the page\'s CSV equals horror course results --csv');
  if (csv !== pageCsv) console.log('page:\n' + pageCsv + 'command:\n' + csv);

  if (captures) {
    await page.emulateMediaType('print');
    await page.pdf({ path: join(t.work, 'print.pdf'), format: 'A4', printBackground: true });
    execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', join(t.work, 'print.pdf'),
                              join(captures, 'operator-print')]);
  }
  for (const c of t.children) t.check(!(c.out + c.err).includes(token), c.label + ': the token is in no log line');
});
