// What the browser tests share: checks with a tally, child processes with their output
// kept, a `horror serve` on a free loopback port with the operator page's files, and
// headless Chromium.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, readFileSync, mkdirSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Harness {
  constructor(bin, prefix) {
    this.bin = bin;
    this.work = mkdtempSync(join(tmpdir(), prefix));
    this.children = [];
    this.browser = null;
    this.checks = 0;
    this.failures = 0;
  }

  check(ok, what) {
    this.checks++;
    if (ok) { console.log('ok   ' + what); return; }
    this.failures++;
    console.log('FAIL ' + what);
  }

  start(args, label, env = {}) {
    const child = spawn(this.bin, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    child.out = ''; child.err = '';
    child.stdout.on('data', (d) => { child.out += d; });
    child.stderr.on('data', (d) => { child.err += d; });
    child.done = new Promise((r) => child.on('exit', (code, signal) => r(code === null ? signal : code)));
    child.label = label;
    this.children.push(child);
    return child;
  }

  // Resolves with `what()` once it is truthy, polling every `every` ms; null at the limit,
  // which is there only so that a fault ends the run instead of hanging it.
  async until(what, limitMs, every = 200) {
    const end = Date.now() + limitMs;
    for (;;) {
      const v = await what();
      if (v) return v;
      if (Date.now() > end) return null;
      await sleep(every);
    }
  }

  // `horror serve` on a free port with the page files; `settings` lines go into its settings file.
  async serve(settings, args = []) {
    writeFileSync(join(this.work, 'serve.settings'), settings.join('\n') + '\n');
    const staticDir = join(this.work, 'static');
    mkdirSync(staticDir, { recursive: true });
    for (const f of readdirSync(join(here, '../../data/operator')))
      writeFileSync(join(staticDir, f), readFileSync(join(here, '../../data/operator', f)));
    const serve = this.start(['serve', '--data', join(this.work, 'server'), '--port', '0', '--settings',
                              join(this.work, 'serve.settings'), '--static', staticDir, ...args], 'serve');
    const port = await this.until(() => (serve.out.match(/on http:\/\/127\.0\.0\.1:(\d+)\//) || [])[1] ||
                                        (serve.exitCode !== null ? 'gone' : null), 20000, 100);
    if (!port || port === 'gone') throw new Error('horror serve did not start: ' + serve.err);
    serve.base = 'http://127.0.0.1:' + port;
    return serve;
  }

  async chromium() {
    this.browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      userDataDir: join(this.work, 'chromium'),
      args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
    });
    return this.browser;
  }

  async cleanup() {
    if (this.browser) await this.browser.close().catch(() => {});
    for (const c of this.children) if (c.exitCode === null && c.signalCode === null) c.kill('SIGTERM');
    await Promise.all(this.children.map((c) => Promise.race([c.done, sleep(3000)])));
    rmSync(this.work, { recursive: true, force: true });
  }

  // Runs `main`, then cleans up and exits 1 when any check failed.
  run(main) {
    main()
      .catch((e) => { this.failures++; console.log('FAIL ' + (e && e.stack || e)); })
      .finally(async () => {
        await this.cleanup();
        console.log(this.checks - this.failures + ' passed, ' + this.failures + ' failed');
        process.exit(this.failures ? 1 : 0);
      });
  }
}
