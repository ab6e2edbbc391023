// The operator page's cost in headless Chromium at 1280x800, with 20 teams (the
// baseline of the same run) and with 200 teams, every team moving and reporting every
// 10 s as phones do: the time of one poll cycle (read the teams, rank, draw the tables
// and the plan) and the page's share of one CPU core (the renderer's main thread busy
// time over wall time, from the browser's own counters) while it polls once a second.
// usage: node bench/operator_page_cost.mjs HORROR_BINARY   (needs tests/browser's npm ci)
import { randomBytes } from 'node:crypto';
import { Harness, sleep } from '../tests/browser/harness.mjs';

const [bin] = process.argv.slice(2);
if (!bin) { console.error('usage: node bench/operator_page_cost.mjs HORROR_BINARY'); process.exit(2); }
const t = new Harness(bin, 'horror-page-cost-');
const token = randomBytes(18).toString('hex');
const course = 'tarem_in';
const SECONDS = 30;

function node(i, now, step) {
  const a = (i * 2.399) % (2 * Math.PI), r = 0.0004 + 0.0009 * ((i * 37) % 100) / 100;
  return { name: '팀 ' + String(i + 1).padStart(3, '0'), stage: i % 6, order: '1,2,3,4,5', score: 100 * (i % 6),
           lives: 3, scene: '00.GPS', start: now - 600000, updated: now,
           fix: { lat: 37.1071 + r * Math.sin(a + step * 0.01), lon: 127.0985 + 1.25 * r * Math.cos(a + step * 0.01),
                  accuracy: 5, time: now } };
}

async function measure(page, base, teams) {
  const ids = Array.from({ length: teams }, (_, i) => 'bench' + String(i).padStart(4, '0'));
  let step = 0, stop = false;
  const report = async () => {
    const now = Date.now();
    for (let at = 0; at < ids.length; at += 20)   // as many at once as the 20-team case
      await Promise.all(ids.slice(at, at + 20).map((id, k) => fetch(base + '/teams/' + course + '/' + id + '.json',
                                                    { method: 'PUT', body: JSON.stringify(node(at + k, now, step)) })));
    step++;
  };
  await report();
  const feeder = (async () => { while (!stop) { await sleep(10000 / 4); await report(); } })();
  await page.goto(base + '/operator?course=' + course);
  t.check(await t.until(() => page.$$eval('#plan circle.team', (c, n) => c.length === n, teams), 30000), teams + ' dots on the plan');
  // One cycle, timed in the page; the page's own timer keeps running meanwhile.
  const cycles = [];
  for (let i = 0; i < 20; i++) {
    cycles.push(await page.evaluate(async () => { const t0 = performance.now(); await refresh(); return performance.now() - t0; }));
    await sleep(250);
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await busy(), wall0 = Date.now();
  await sleep(SECONDS * 1000);
  const after = await busy(), wall = (Date.now() - wall0) / 1000;
  stop = true;
  await feeder;
  cycles.sort((a, b) => a - b);
  const plan = await page.evaluate(() => operatorExport.plan());
  return { teams, labels: plan.placed, hidden: plan.hidden, median: cycles[10], p90: cycles[18], cpu: (after.TaskDuration - before.TaskDuration) / wall,
           script: (after.ScriptDuration - before.ScriptDuration) / wall,
           layout: (after.LayoutDuration - before.LayoutDuration + after.RecalcStyleDuration - before.RecalcStyleDuration) / wall };
}

t.run(async () => {
  const serve = await t.serve(['server_token = ' + token]);
  const browser = await t.chromium();
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(serve.base + '/operator?course=' + course);
  await page.type('#token', token);
  await Promise.all([page.waitForNavigation(), page.click('#enter')]);
  const results = [];
  for (const n of [20, 200]) results.push(await measure(page, serve.base, n));
  for (const r of results)
    console.log(`${String(r.teams).padStart(3)} teams: poll cycle median ${r.median.toFixed(1)} ms, p90 ${r.p90.toFixed(1)} ms; ` +
                `main thread busy ${(100 * r.cpu).toFixed(1)} % of a core (script ${(100 * r.script).toFixed(1)} %, ` +
                `style and layout ${(100 * r.layout).toFixed(1)} %); ${r.labels} names drawn, ${r.hidden} left out`);
  const [a, b] = results;
  console.log(`200 against 20 teams: poll cycle x${(b.median / a.median).toFixed(1)}, CPU share x${(b.cpu / a.cpu).toFixed(1)}`);
});
