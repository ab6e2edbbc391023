// The operator's page in headless Chromium against `horror serve`, with two scripted
// teams playing meanwhile (team_a.script, team_b.script):
//   - without a session the page answers the login form only; a wrong token is refused;
//   - logged in, both teams' stages and positions show within 2 s of reaching the database;
//   - a name with <script> renders as text; a malformed team node is skipped with one line;
//   - the message sent from the page reaches both phones (their scripts wait for it);
//   - the CSV export equals the table, and `horror course results --csv`;
//   - the server token appears in no log line and in no address the page requested;
//   - the same page file, not served by /operator, reads the same table over the
//     database's REST protocol with the token typed in (as against the hosted database).
// usage: node operator_page.mjs HORROR_BINARY [CAPTURE.png]
import { execFileSync } from 'node:child_process';
import { writeFileSync, readFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { randomBytes } from 'node:crypto';
import { Harness, sleep } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [bin, capture] = process.argv.slice(2);
if (!bin) { console.error('usage: node operator_page.mjs HORROR_BINARY [CAPTURE.png]'); process.exit(2); }
const harness = new Harness(bin, 'horror-operator-');
const work = harness.work;
const token = randomBytes(18).toString('hex');  // made for this run only
const check = (ok, what) => harness.check(ok, what);
const start = (args, name, env) => harness.start(args, name, env);

async function main() {
  const serve = await harness.serve(['server_token = ' + token]);
  const base = serve.base;
  const course = 'tarem_in';

  // A page request without the token gets the login form only.
  const anonymous = await (await fetch(base + '/operator')).text();
  check(anonymous.includes('id="login"') && !anonymous.includes('id="teams"'), 'without a session: the login form only');
  const anonymousRead = await fetch(base + '/operator/db/teams/' + course + '.json');
  check(anonymousRead.status === 401, 'without a session: no data (' + anonymousRead.status + ')');

  // A team node that is not a report (the operator's token writes what a phone may not):
  // skipped on the page with one line. A phone's report without its team's secret is refused.
  const anonymousPut = await fetch(base + '/teams/' + course + '/broken-node.json', { method: 'PUT', body: JSON.stringify({ name: 5 }) });
  check(anonymousPut.status === 400, 'a malformed anonymous team report refused (' + anonymousPut.status + ')');
  const put = await fetch(base + '/teams/' + course + '/broken-node.json?auth=' + token, { method: 'PUT', body: JSON.stringify({ name: 5 }) });
  check(put.ok, 'a malformed team node stored');
  const anonymousTeams = await fetch(base + '/teams/' + course + '.json');
  check(anonymousTeams.status === 401, 'the teams are the operator\'s to read (' + anonymousTeams.status + ')');

  const browser = await harness.chromium();
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const requested = [];
  page.on('request', (r) => requested.push(r.url()));
  page.on('pageerror', (e) => check(false, 'page error: ' + e.message));

  await page.goto(base + '/operator');
  check(await page.$('#login') !== null && await page.$('#teams') === null, 'browser without a session: the login form');
  await page.type('#token', 'not-the-token');
  await Promise.all([page.waitForNavigation(), page.click('#enter')]);
  check((await page.$eval('#notice', (e) => e.textContent)).includes('맞지 않습니다'), 'a wrong token is refused');
  await page.type('#token', token);
  await Promise.all([page.waitForNavigation(), page.click('#enter')]);
  check(await page.$('#teams') !== null, 'logged in: the page');
  const cookies = await page.cookies();
  const session = cookies.find((c) => c.name === 'horror_operator');
  check(session && session.httpOnly && session.sameSite === 'Strict', 'the session cookie is HttpOnly and SameSite=Strict');

  // The teams play meanwhile, against the same server.
  const env = { HORROR_DATABASE_URL: base };
  const teams = [start(['play', '--headless', '--script', join(here, 'team_a.script'), '--seed', '1'], 'team A', env),
                 start(['play', '--headless', '--script', join(here, 'team_b.script'), '--seed', '1'], 'team B', env)];

  // Each change that reaches the database (stage, position) must show on the page within 2 s.
  // The page notes the time it first shows each state (table row and plan marker) itself,
  // so that the lag is the page's, not that of this loop's rounds on a loaded machine.
  const stateOf = (t) => t.stage + ' ' + (t.fix ? t.fix.lat.toFixed(6) + ',' + t.fix.lon.toFixed(6) : '-');
  await page.evaluate(() => {
    const stateOf = (t) => t.stage + ' ' + (t.fix ? t.fix.lat.toFixed(6) + ',' + t.fix.lon.toFixed(6) : '-');  // as above
    window.__shownAt = {};
    const note = () => {
      const now = Date.now();
      for (const t of JSON.parse(operatorExport.json()).teams) {
        const onPlan = !t.fix || document.querySelector('#plan circle.team[data-team="' + CSS.escape(t.id) + '"]');
        const key = t.id + ' ' + stateOf(t);
        if (onPlan && !(key in window.__shownAt)) window.__shownAt[key] = now;
      }
    };
    const observer = new MutationObserver(note);
    for (const id of ['teams', 'plan'])
      observer.observe(document.getElementById(id), { childList: true, subtree: true, characterData: true, attributes: true });
    note();
  });
  const seen = new Map();   // "id stage lat lon" -> { id, key, state, at: time first seen in the database }
  let messageSent = false;
  const deadline = Date.now() + 150000;
  while (Date.now() < deadline && teams.some((t) => t.exitCode === null)) {
    const db = (await (await fetch(base + '/teams/' + course + '.json?auth=' + token)).json()) || {};
    const now = Date.now();
    for (const [id, node] of Object.entries(db)) {
      if (id === 'broken-node') continue;
      const key = id + ' ' + stateOf(node);
      if (!seen.has(key)) seen.set(key, { id, key, state: stateOf(node), at: now });
    }
    const both = Object.entries(db).filter(([id, n]) => id !== 'broken-node' && n.stage >= 1 && n.fix && n.fix.accuracy === 3);
    if (!messageSent && both.length === 2) {
      await page.screenshot({ path: join(work, 'operator.png'), fullPage: true });
      await page.type('#message', '본부 앞으로 모이세요');
      await page.click('#send');
      await page.waitForFunction(() => document.getElementById('sent').textContent.includes('보냄'), { timeout: 60000 })
        .catch(() => check(false, 'the page said "보냄" within 60 s of sending the message'));
      messageSent = true;
    }
    await sleep(150);
  }
  // A state's lag: from the moment this loop first saw it in the database to the page's
  // showing it or a later state of the same team (a state the database held for less
  // than one of the page's rounds is rightly never drawn: the newer one is). Each team's
  // last state is given the page's next rounds first, however slow the machine.
  const order = [...seen.values()];
  const last = [...new Map(order.map((p) => [p.id, p.key])).values()];
  const unshown = () => page.evaluate((keys) => keys.filter((k) => !(k in window.__shownAt)), last);
  for (const end = Date.now() + 30000; (await unshown()).length && Date.now() < end;) await sleep(250);
  const shownAt = await page.evaluate(() => window.__shownAt);
  const lags = order.map((p, i) => {
    const shown = order.slice(i).filter((q) => q.id === p.id && q.key in shownAt).map((q) => shownAt[q.key]);
    return { ...p, lag: shown.length ? Math.max(0, Math.min(...shown) - p.at) : Infinity };
  });
  const codes = await Promise.all(teams.map((t) => Promise.race([t.done, sleep(5000).then(() => 'running')])));
  teams.forEach((t, i) => {
    check(codes[i] === 0, t.label + ' played through and saw the message (exit ' + codes[i] + ')');
    if (codes[i] !== 0) console.log(t.out + t.err.split('\n').slice(-15).join('\n'));
  });
  check(messageSent, 'the message was sent from the page');
  const late = lags.filter((l) => !(l.lag <= 2000));
  for (const id of new Set(lags.map((l) => l.id))) {
    const mine = lags.filter((l) => l.id === id);
    const stages = new Set(mine.map((l) => l.state.split(' ')[0]));
    const places = new Set(mine.map((l) => l.state.split(' ')[1]));
    check(stages.size >= 2 && places.size >= 3, 'team ' + id + ': ' + stages.size + ' stages and ' + places.size +
          ' positions seen on the page');
  }
  check(new Set(lags.map((l) => l.id)).size === 2, 'both teams seen');
  check(late.length === 0, lags.length + ' changes shown within 2 s (slowest ' +
        Math.max(0, ...lags.filter((l) => isFinite(l.lag)).map((l) => l.lag)) + ' ms)' +
        (late.length ? '; late: ' + late.map((l) => l.key).join('; ') : ''));

  // Everything is in: the table, its CSV export and the command's CSV agree, once the
  // page has read the last reports (its next round, however slow the machine).
  const cli = execFileSync(bin, ['course', '--db', base, 'results', '--course', course, '--csv'],
                           { encoding: 'utf8', env: { ...process.env, HORROR_DATABASE_AUTH: token } });
  const pageCsv = () => page.evaluate(() => operatorExport.csv());
  for (const end = Date.now() + 60000; (await pageCsv()) !== cli && Date.now() < end;) await sleep(250);
  const table = await page.$$eval('#teams tr', (rows) => rows.map((r) => Array.from(r.cells, (c) => c.textContent)));
  const inert = (v) => (v.length > 1 && /^[=+\-@\t\r]/.test(v) && !/^-?[0-9]+(\.[0-9]+)?$/.test(v) ? "'" + v : v);
  const csvOf = (rows) => rows.map((r) => r.map((v) => inert(v)).map((v) => (/[",\r\n]/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v)).join(',')).join('\r\n') + '\r\n';
  await page.evaluate(() => {
    const original = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.__exported = blob; return original(blob); };
  });
  await page.click('#exportCsv');
  const exported = (await page.evaluate(() => window.__exported.text())).replace(/^\ufeff/, '');
  check(table.length === 3 && exported === csvOf(table), 'the CSV export equals the table (' + (table.length - 1) + ' teams)');
  check(cli === exported, 'horror course results --csv prints the same table');
  if (cli !== exported) console.log('page:\n' + exported + 'command:\n' + cli);

  const names = table.slice(1).map((r) => r[1]);
  check(names.includes('<script>window.__xss=1</script>') && names.includes('유령 사냥꾼'), 'team names shown as typed');
  check(await page.evaluate(() => window.__xss === undefined && document.scripts.length === 3), 'the <script> name ran nothing');
  check((await page.$eval('#skipped', (e) => e.textContent)).includes('1개') &&
        (await page.$eval('#skipped', (e) => e.textContent)).includes('broken-node'), 'the malformed node: one line on the page');
  const missionsOnPlan = await page.$$eval('#plan circle.mission', (cs) => cs.length);
  check(missionsOnPlan === 5, 'the plan shows the five mission points (' + missionsOnPlan + ')');

  check(!requested.some((u) => u.includes(token)), 'the token is in no address the page requested');

  // The page as a plain file, reading the database's REST protocol with the token typed in.
  const plain = await browser.newPage();
  await plain.goto(base + '/operator.html');
  check(await plain.$eval('#hosted', (f) => getComputedStyle(f).display !== 'none'), 'a plain copy asks for the database address');
  await plain.type('#dbUrl', base);
  await plain.type('#dbToken', token);
  await plain.click('#connect');
  await plain.waitForFunction(() => document.querySelectorAll('#teams tbody tr').length === 2, { timeout: 60000 })
    .catch(() => check(false, 'over the REST protocol: the two teams\' rows within 60 s'));
  const plainTable = await plain.$$eval('#teams tr', (rows) => rows.map((r) => Array.from(r.cells, (c) => c.textContent)));
  check(JSON.stringify(plainTable) === JSON.stringify(table), 'over the REST protocol: the same table');

  if (capture) {
    mkdirSync(dirname(capture), { recursive: true });
    writeFileSync(capture, readFileSync(join(work, 'operator.png')));
  }
  for (const c of [serve, ...teams]) check(!(c.out + c.err).includes(token), c.label + ': the token is in no log line');
  let requestLog = '';
  try { requestLog = readFileSync(join(work, 'server', 'requests.log'), 'utf8'); } catch (e) { /* an older server logs to stderr */ }
  check(!requestLog.includes(token), 'the server\'s request log holds no token (' + requestLog.split('\n').length + ' lines)');
}

harness.run(main);
