// The time to the page's first drawn frame in headless Chromium (software WebGL), as a
// phone of 390 x 844 CSS pixels at device pixel ratio 3 opens it: one first visit (which
// fills the browser's caches and installs the service worker), then repeat visits, each in
// a new tab, at full speed and at 4x CPU throttling (DevTools' emulation). The figure is
// the page's own mark (`horrorFirstFrameMs`: performance.now() when the game's first
// frame is drawn, from the navigation's start), with the marks before it: horror.js,
// horror.wasm and horror.data received, the WebAssembly compiled and instantiated, the
// store read from IndexedDB, the runtime's preRun, main(), and main's own steps (the
// host, the window, the sensors and camera, the start scene, the first frame's step).
// Prints each run and the medians. A measurement, not a test.
//   node tests/web/browser/firstframe.mjs [REPEATS]     (after scripts/test-web.sh and the native build)
//   taskset -c 0,1 node tests/web/browser/firstframe.mjs    (on two cores)
import { launchBrowser, startServer } from './launch.mjs';

const repeats = Number(process.argv[2] || 7);
const server = await startServer();
const browser = await launchBrowser();
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[s.length >> 1]; };

async function visit(rate) {
  const page = await browser.newPage();
  try {
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(server.url + '?seed=1');
    await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 180000, polling: 50 });
    return await page.evaluate(() => {
      const got = (name) => {
        const e = performance.getEntriesByType('resource').find((r) => r.name.endsWith('/' + name));
        return e ? e.responseEnd : NaN;
      };
      return { js: got('horror.js'), wasm: got('horror.wasm'), data: got('horror.data'), preRun: Module.horrorPreRunMs,
               main: Module.horrorMainMs, frame: window.horrorFirstFrameMs, sw: !!navigator.serviceWorker.controller,
               marks: [['compiled', Module.horrorCompiledMs], ['instantiated', Module.horrorInstantiatedMs], ['store', Module.horrorStoreMs],
                       ...(Module.horrorMarks || [])].map(([k, t]) => `${k} ${Math.round(t)}`).join(', ') };
    });
  } finally {
    await page.close();
  }
}

const line = (m) => ['js', 'wasm', 'data', 'preRun', 'main', 'frame'].map((k) => `${k} ${Math.round(m[k])}`).join(', ');
try {
  const first = await visit(1);
  console.log(`first visit: ${line(first)} ms`);
  // The worker takes the build from the HTTP cache once the first frame is drawn.
  for (let i = 0; i < 50 && !(await visit(1)).sw; ++i);
  for (const rate of [1, 4]) {
    const runs = [];
    for (let i = 0; i < repeats; ++i) {
      const m = await visit(rate);
      runs.push(m);
      console.log(`repeat visit at ${rate}x: ${line(m)} ms${m.sw ? '' : ' (no service worker)'}; steps: ${m.marks}`);
    }
    const med = {};
    for (const k of ['js', 'wasm', 'data', 'preRun', 'main', 'frame']) med[k] = median(runs.map((r) => r[k]));
    console.log(`median of ${repeats} repeat visits at ${rate}x CPU throttling: ${line(med)} ms`);
  }
} finally {
  await browser.close();
  server.stop();
}
