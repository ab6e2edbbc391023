// The built page's files as `horror serve` sends them: to a client that takes Brotli
// (Chromium on https) the .br form, to one that takes gzip only (Chromium on plain http)
// the .gz form, to one that names neither the file itself; each with Vary, each
// decoding to the file's own bytes. It holds the build's compressed forms to what the
// server accepts (a form that looks older than its file is never sent).
//   node tests/web/browser/encodings.mjs      (after scripts/test-web.sh and the native build)
import http from 'node:http';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { pageDir, startServer } from './launch.mjs';

const get = (url, acceptEncoding) => new Promise((resolve, reject) => {
  const headers = acceptEncoding === undefined ? {} : { 'Accept-Encoding': acceptEncoding };
  http.get(url, { headers }, (res) => {
    const parts = [];
    res.on('data', (d) => parts.push(d));
    res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
  }).on('error', reject);
});

const cases = [
  { accept: 'gzip, deflate, br, zstd', coding: 'br', decode: zlib.brotliDecompressSync },
  { accept: 'gzip, deflate', coding: 'gzip', decode: zlib.gunzipSync },
  { accept: undefined, coding: undefined, decode: (b) => b },
];
const failures = [];
const server = await startServer();
try {
  for (const file of ['index.html', 'horror.js', 'horror.worker.js', 'horror.wasm', 'horror.data', 'sw.js']) {
    const plain = readFileSync(path.join(pageDir, file));
    for (const c of cases) {
      const r = await get(server.url + file, c.accept);
      const what = `${file} for "${c.accept ?? '(no Accept-Encoding)'}"`;
      let sameBytes = false;
      try { sameBytes = r.status === 200 && c.decode(r.body).equals(plain); } catch { /* not in that coding */ }
      const ok = r.headers['content-encoding'] === c.coding && /Accept-Encoding/i.test(r.headers.vary || '') && sameBytes;
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}: ${r.status}, ${r.headers['content-encoding'] || 'identity'}, ${r.body.length} bytes`);
      if (!ok) failures.push(what);
    }
  }
} finally {
  server.stop();
}
console.log(failures.length ? `failed: ${failures.join('; ')}` : 'all sent as asked');
process.exit(failures.length ? 1 : 0);
