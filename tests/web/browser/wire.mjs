// The page's first visit on the wire, file by file, as `horror serve` sends it: over https
// with a throwaway certificate the browser trusts, as a phone opens it (a phone needs
// https for the page's threads, the camera and the sensors; Chromium offers Brotli
// there, and on loopback addresses), and as a browser that takes gzip only gets it (plain
// http through a forwarder that says so in Accept-Encoding): DevTools' encoded sizes, headers included, of the page's
// requests and its service worker's, until the worker holds the build. A measurement,
// not a test (the acceptance run checks the 4 MB).
//   node tests/web/browser/wire.mjs      (after scripts/test-web.sh and the native build)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, startForwarder, startServer } from './launch.mjs';

const work = mkdtempSync(path.join(tmpdir(), 'horror-web-wire-'));
const tls = { cert: path.join(work, 'cert.pem'), key: path.join(work, 'key.pem') };
execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-days', '1',
                         '-subj', '/CN=horror', '-addext', 'subjectAltName=IP:127.0.0.1',
                         '-keyout', tls.key, '-out', tls.cert], { stdio: 'ignore' });
// The certificate's key digest, which Chromium is told to trust (as a phone trusts the
// venue's certificate once its authority is installed). A certificate error instead
// (--ignore-certificate-errors) would keep the page out of the HTTP cache and Brotli off.
const spki = execFileSync('sh', ['-c', `openssl x509 -in '${tls.cert}' -pubkey -noout | openssl pkey -pubin -outform der |
                                        openssl dgst -sha256 -binary | base64`]).toString().trim();

async function firstVisit(secure) {
  const server = await startServer(secure ? { tls } : {});
  const site = secure ? server : await startForwarder(server, '127.0.0.2', { acceptEncoding: 'gzip, deflate' });
  const browser = await launchBrowser({ args: secure ? [`--ignore-certificate-errors-spki-list=${spki}`] : [] });
  const files = new Map();  // requestId -> { name, encoding, bytes, by }
  const count = async (session, by) => {
    await session.send('Network.enable');
    session.on('Network.responseReceived', (e) => {
      const h = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      files.set(e.requestId, { name: new URL(e.response.url).pathname, encoding: h['content-encoding'] || 'none',
                               status: e.response.status, bytes: 0, by });
    });
    session.on('Network.loadingFinished', (e) => {
      const f = files.get(e.requestId) || { name: '?', encoding: '?', status: 0, by };
      f.bytes = e.encodedDataLength;
      files.set(e.requestId, f);
    });
  };
  try {
    const page = await browser.newPage();
    await count(await page.createCDPSession(), 'page');
    browser.on('targetcreated', async (t) => {
      if (t.type() === 'service_worker') await count(await t.createCDPSession(), 'worker').catch(() => {});
    });
    await page.goto(site.url + '?seed=1');
    await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
    await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active)),
                               { timeout: 60000 });
    // Requests of the same file and encoding summed (each worker thread asks for horror.worker.js).
    const rows = new Map();
    for (const f of files.values()) {
      const key = `${f.name} ${f.by} ${f.status} ${f.encoding}`;
      const r = rows.get(key) || { ...f, n: 0, bytes: 0 };
      r.n += 1;
      r.bytes += f.bytes;
      rows.set(key, r);
    }
    const total = [...rows.values()].reduce((s, r) => s + r.bytes, 0);
    console.log(`${secure ? 'https' : 'http, gzip only'}: ` +
                `${(total / 1e6).toFixed(2)} MB on the wire, service worker included`);
    for (const r of [...rows.values()].sort((a, b) => b.bytes - a.bytes))
      console.log(`  ${String(r.bytes).padStart(9)}  ${r.name} (${r.by}, ${r.status}, ${r.encoding}${r.n > 1 ? `, ${r.n} requests` : ''})`);
  } finally {
    await browser.close();
    if (site !== server) site.stop();
    server.stop();
  }
}

try {
  await firstVisit(true);
  await firstVisit(false);
} finally {
  rmSync(work, { recursive: true, force: true });
}
