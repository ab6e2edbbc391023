// Starts `horror serve` on a free port with the web page and opens headless Chromium on
// it; the acceptance run and the benchmarks share this.
import { execFileSync, spawn } from 'node:child_process';
import http from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import net from 'node:net';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');

// The native `horror` (it serves the page) and the page's folder: the default and web
// builds' unless HORROR_NATIVE_BIN and HORROR_WEB_PAGE say otherwise (ctest sets them).
export const horrorBinary = process.env.HORROR_NATIVE_BIN || path.join(root, 'build/default/apps/horror');
export const pageDir = process.env.HORROR_WEB_PAGE || path.join(root, 'build/web/apps/web/page');

// `settings`: lines of a settings file for the server (its sample course takes image_base_url).
// `tls`: { cert, key } files to serve HTTPS with.
export async function startServer({ horror = horrorBinary, page = pageDir, port = 0, settings, tls } = {}) {
  const data = mkdtempSync(path.join(tmpdir(), 'horror-web-'));
  const args = ['serve', '--port', String(port), '--data', data, '--page', page];
  if (tls) args.push('--tls-cert', tls.cert, '--tls-key', tls.key);
  if (settings) {
    writeFileSync(path.join(data, 'settings.txt'), settings);
    args.push('--settings', path.join(data, 'settings.txt'));
  }
  const proc = spawn(horror, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  proc.stderr.on('data', (d) => { err += d; });
  const listening = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('horror serve did not start: ' + err)), 15000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /^serving .* on https?:\/\/127\.0\.0\.1:(\d+)\/.*$/m.exec(out);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    proc.on('exit', (code) => reject(new Error('horror serve left with ' + code + ': ' + err)));
  });
  return {
    url: `${tls ? 'https' : 'http'}://127.0.0.1:${listening}/`,
    data,  // the database folder: course-db.json and requests.log
    stop() { proc.kill('SIGTERM'); rmSync(data, { recursive: true, force: true }); },
  };
}

// A forwarder in front of `serve` (startServer's) at another address and port, as a
// venue's network puts a router between phone and laptop: the page is reached at
// http://HOST:PORT/ (host 127.0.0.2 by default, a loopback alias). `captive(n)` answers
// the next n database reads (GET *.json) with a Wi-Fi login page, as a captive portal
// does, and counts them in `caught`; `served` counts the answers with a body (200) by path.
// `acceptEncoding`: the header sent on in place of the browser's (a browser that takes less).
export async function startForwarder(serve, host = '127.0.0.2', { acceptEncoding } = {}) {
  const target = new URL(serve.url);
  let captiveLeft = 0;
  const state = { caught: 0, served: {} };
  const proxy = http.createServer((req, res) => {
    const where = req.url.split('?')[0];
    if (captiveLeft > 0 && req.method === 'GET' && /\.json(\?|$)/.test(req.url)) {
      --captiveLeft;
      ++state.caught;
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end('<!DOCTYPE html><html><head><title>Wi-Fi</title></head><body><form>Sign in to the venue Wi-Fi</form></body></html>');
      return;
    }
    const up = http.request({ host: target.hostname, port: target.port, method: req.method, path: req.url,
                              headers: { ...req.headers, host: target.host,
                                         ...(acceptEncoding ? { 'accept-encoding': acceptEncoding } : {}) } }, (r) => {
      if (r.statusCode === 200) state.served[where] = (state.served[where] || 0) + 1;
      res.writeHead(r.statusCode, r.headers);
      r.pipe(res);
    });
    up.on('error', (e) => { res.writeHead(502, { 'Content-Type': 'text/plain' }); res.end(String(e)); });
    req.pipe(up);
  });
  const port = await new Promise((resolve, reject) => {
    proxy.on('error', reject);
    proxy.listen(0, host, () => resolve(proxy.address().port));
  });
  return Object.assign(state, {
    url: `http://${host}:${port}/`,
    captive(n = 1) { captiveLeft = n; },
    stop() { proxy.close(); },
  });
}

// A port no one listens on now (for a server that must know its own address before it starts).
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// `args`: more of Chromium's switches.
export async function launchBrowser({ video, args: extra = [] } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'horror-chromium-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', `--user-data-dir=${profile}`, '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--window-size=450,800', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  if (video) args.push('--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
                       `--use-file-for-fake-video-capture=${video}`);
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
                                           defaultViewport: { width: 450, height: 800, hasTouch: true, isMobile: true } });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// One play-script line on the page (opened with ?script=1 on this machine); "" when
// it held, else why not.
export function scriptLine(page, text) {
  return page.evaluate((t) => {
    const n = lengthBytesUTF8(t) + 1, p = _malloc(n);
    stringToUTF8(t, p, n);
    const q = Module._horror_script_line(p);
    _free(p);
    const out = UTF8ToString(q);
    _free(q);
    return out;
  }, text);
}

// The camera's film: the printed QR pages of the five tags (`horror tags print --qr`),
// each held before the camera for a second in turn (Tag_05 first), as a team sweeps
// the phone over the tags on a table. Chromium decodes the pages; the frames are written as y4m.
export async function makeQrFilm(work) {
  const pages = path.join(work, 'pages');
  execFileSync(horrorBinary, ['tags', 'print', '--qr', '--out', pages], { stdio: 'ignore' });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    const width = 640, height = 480, fps = 5;
    const frames = [];
    for (let i = 5; i >= 1; --i) {
      const png = readFileSync(path.join(pages, `QR_Tag_0${i}.png`)).toString('base64');
      const grey = await page.evaluate(async (src, w, h) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = w; c.height = h;
        const g = c.getContext('2d');
        g.fillStyle = '#6b6258';  // the table round the page
        g.fillRect(0, 0, w, h);
        // The page's upper half (where the code is printed) fills the picture's height.
        const s = (h * 0.95) / (img.height * 0.55);
        const dw = img.width * s;
        g.drawImage(img, 0, 0, img.width, img.height * 0.55, (w - dw) / 2, h * 0.025, dw, h * 0.95);
        const px = g.getImageData(0, 0, w, h).data;
        const out = new Array(w * h);
        for (let k = 0; k < w * h; ++k) out[k] = Math.round(px[4 * k] * 0.299 + px[4 * k + 1] * 0.587 + px[4 * k + 2] * 0.114);
        return out;
      }, 'data:image/png;base64,' + png, width, height);
      const y = Buffer.from(grey);
      const chroma = Buffer.alloc(width * height / 2, 128);
      for (let f = 0; f < fps; ++f) frames.push(Buffer.from('FRAME\n'), y, chroma);
    }
    const film = path.join(work, 'tags.y4m');
    writeFileSync(film, Buffer.concat([Buffer.from(`YUV4MPEG2 W${width} H${height} F${fps}:1 Ip A1:1 C420jpeg\n`), ...frames]));
    return film;
  } finally {
    await browser.close();
  }
}
