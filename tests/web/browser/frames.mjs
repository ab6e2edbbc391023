// Frame intervals of the page in headless Chromium (software WebGL) as a phone of
// 390 x 844 CSS pixels shows it, at device pixel ratio 3 (the drawing buffer capped by
// pixel-ratio.js) and, as the same run's baseline, at ratio 1: the navigation scene and
// the escape room, each for 5 s, at full speed and at 4x CPU throttling (DevTools'
// emulation). Prints the median and the 95th percentile of the intervals between
// animation frames, and the drawing buffer's size. A measurement, not a test.
//   node tests/web/browser/frames.mjs      (after scripts/test-web.sh and the native build)
import { launchBrowser, scriptLine, startServer } from './launch.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const server = await startServer();
const browser = await launchBrowser();
try {
  for (const ratio of [3, 1]) {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
    const cdp = await page.createCDPSession();
    await page.goto(server.url + '?seed=1&script=1');
    await page.waitForFunction('window.horrorFirstFrameMs !== undefined', { timeout: 60000 });
    await sleep(3000);
    const measure = () => page.evaluate(() => new Promise((resolve) => {
      const times = [];
      const end = performance.now() + 5000;
      const tick = (t) => {
        times.push(t);
        if (t < end) requestAnimationFrame(tick);
        else resolve(times.slice(1).map((x, i) => x - times[i]));
      };
      requestAnimationFrame(tick);
    }));
    const stats = (d) => {
      const s = [...d].sort((a, b) => a - b);
      return `median ${s[s.length >> 1].toFixed(1)} ms, p95 ${s[Math.floor(s.length * 0.95)].toFixed(1)} ms over ${s.length} frames`;
    };
    const size = await page.evaluate(() => `${Module.canvas.width}x${Module.canvas.height}`);
    console.log(`drawing buffer ${size} for a 390x844 viewport at ratio ${ratio}`);
    for (const rate of [1, 4]) {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      for (const scene of ['00.GPS', '03.Puzzle']) {
        const why = await scriptLine(page, `load ${scene}`);
        if (why) throw new Error(`load ${scene}: ${why}`);
        await sleep(2000);
        console.log(`${scene} at ${rate}x throttling: ${stats(await measure())}`);
      }
    }
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}
