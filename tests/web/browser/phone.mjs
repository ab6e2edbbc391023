// A phone in headless Chromium, for the browser runs: fingers as DevTools touch events
// (each finger its own touch point, several at once), orientation and motion as the
// browser's emulated sensors, and the page's debug log read line by line (?log=1), so a
// run waits for what the game shows instead of for fixed times.
//   const phone = await Phone.open(page);   // before the page is opened: the sensors
//   await phone.tap(360, 1150);             // game canvas units (720 x 1280)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const standardGravity = 9.80665;

// A rotation as a quaternion {x, y, z, w}.
function axisAngle(axis, degrees) {
  const h = (degrees * Math.PI) / 360, s = Math.sin(h);
  return { x: axis[0] * s, y: axis[1] * s, z: axis[2] * s, w: Math.cos(h) };
}
function multiply(a, b) {
  return {
    x: a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
    y: a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
    z: a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
    w: a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
  };
}
// The attitude the browser reports as deviceorientation's alpha, beta and gamma:
// Z(alpha), then X(beta), then Y(gamma), in the device's own frame.
export function orientationQuaternion(alpha, beta, gamma) {
  return multiply(multiply(axisAngle([0, 0, 1], alpha), axisAngle([1, 0, 0], beta)), axisAngle([0, 1, 0], gamma));
}

// The saved game has reached IndexedDB: the copy there is the one the game has in
// memory (FS), and no sync is under way; with `holding`, that copy holds those bytes (a
// key and its text value lie side by side in the store's file). Only then does a reload
// resume where the run is.
export const storeKept = (page, holding = '') => page.evaluate((holding) => new Promise((resolve) => {
  const open = indexedDB.open('/store');
  open.onerror = () => resolve(false);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve(false); return; }
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/store/store.sqlite');
    get.onerror = () => { db.close(); resolve(false); };
    get.onsuccess = () => {
      db.close();
      const kept = get.result && get.result.contents;
      const now = FS.readFile('/store/store.sqlite');
      const want = new TextEncoder().encode(holding);
      const holds = !want.length || kept.some((_, i) => want.every((b, k) => kept[i + k] === b));
      resolve(!!kept && !Module.horrorSyncing && kept.length === now.length && kept.every((b, i) => b === now[i]) && holds);
    };
  };
}), holding);

export class Phone {
  // The sensors are overridden before the page listens to them (the browser starts a
  // sensor's readings for a listener only when the sensor is already there).
  static async open(page, { logs } = {}) {
    const phone = new Phone(page, await page.createCDPSession(), logs || []);
    page.on('console', (m) => phone.logs.push(m.text()));
    page.on('pageerror', (e) => phone.logs.push('pageerror: ' + e.message));
    for (const type of ['accelerometer', 'linear-acceleration', 'gyroscope', 'relative-orientation'])
      await phone.cdp.send('Emulation.setSensorOverrideEnabled', { enabled: true, type });
    await phone.cdp.send('Emulation.setSensorOverrideReadings', { type: 'linear-acceleration', reading: { xyz: { x: 0, y: 0, z: 0 } } });
    await phone.cdp.send('Emulation.setSensorOverrideReadings', { type: 'gyroscope', reading: { xyz: { x: 0, y: 0, z: 0 } } });
    await phone.lie('flat');
    await phone.orient(0, 0, 0);
    return phone;
  }

  constructor(page, cdp, logs) {
    this.page = page;
    this.cdp = cdp;
    this.logs = logs;
    this.cursor = 0;       // the log line after the one the last wait found
    this.fingers = new Map();  // id -> {x, y} in CSS pixels, the fingers down now
    this.nextFinger = 1;
  }

  // Where a point of the game's 720 x 1280 canvas is in the viewport: the page fits the
  // canvas into the screen and centres it (SdlWindow's layout), the rest is background.
  async at(x, y) {
    if (!this.view) {
      const [w, h] = await this.page.evaluate(() => [innerWidth, innerHeight]);
      const s = Math.min(w / 720, h / 1280);
      this.view = { s, ox: (w - 720 * s) / 2, oy: (h - 1280 * s) / 2 };
    }
    return { x: this.view.ox + x * this.view.s, y: this.view.oy + y * this.view.s };
  }

  // One drawn frame of the page (the game's loop runs on animation frames): so that a
  // finger's going down and lifting, or two steps of a drag, reach the game apart.
  frame() {
    return this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }

  #points() {
    return [...this.fingers].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 }));
  }
  // A finger down at a canvas point; it stays until its `lift`. Returns the finger.
  async press(x, y) {
    const id = this.nextFinger++;
    this.fingers.set(id, await this.at(x, y));
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.#points() });
    await this.frame();
    return id;
  }
  async move(id, x, y) {
    this.fingers.set(id, await this.at(x, y));
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.#points() });
    await this.frame();
  }
  async lift(id) {
    const p = this.fingers.get(id);
    this.fingers.delete(id);
    await this.cdp.send('Input.dispatchTouchEvent',
                        { type: 'touchEnd', touchPoints: [{ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 }] });
    await this.frame();
  }
  // A tap by one finger. With another finger held it is that hand's second finger, and
  // only `secondTap` makes it: a touch screen has no tap without a finger of its own.
  async tap(x, y) {
    if (this.fingers.size) throw new Error(`a tap at ${x},${y} while ${this.fingers.size} finger(s) are down: use secondTap`);
    await this.lift(await this.press(x, y));
  }
  async secondTap(x, y) {
    if (!this.fingers.size) throw new Error('secondTap with no finger held');
    await this.lift(await this.press(x, y));
  }
  // A drag by a held finger in steps, one frame each, as a hand moves.
  async drag(id, x, y, steps) {
    const from = this.fingers.get(id);
    const to = await this.at(x, y);
    const view = this.view;
    for (let i = 1; i <= steps; ++i) {
      const cx = from.x + ((to.x - from.x) * i) / steps, cy = from.y + ((to.y - from.y) * i) / steps;
      await this.move(id, (cx - view.ox) / view.s, (cy - view.oy) / view.s);
    }
  }

  // The phone's attitude, as deviceorientation's angles in degrees. With `reported`,
  // until the page has had the new attitude's event (the browser sends one on a change)
  // and drawn a frame after it.
  async orient(alpha, beta, gamma, { reported = false } = {}) {
    if (reported) await this.page.evaluate(() => {
      window.horrorTestOriented = new Promise((r) => addEventListener('deviceorientation', r, { once: true }));
    });
    await this.cdp.send('Emulation.setSensorOverrideReadings',
                        { type: 'relative-orientation', reading: { quaternion: orientationQuaternion(alpha, beta, gamma) } });
    if (!reported) return;
    await this.page.waitForFunction(() => window.horrorTestOriented.then(() => true), { timeout: 30000 });
    await this.frame();
  }
  // The accelerometer, gravity included, as the game reads it: in g along the phone's
  // axes, lying flat (0, 0, -1), upright (0, -1, 0), on its right edge (1, 0, 0), or a
  // shake (longer than 1 g). The browser reports the opposite sign in m/s².
  async accelerate(x, y, z) {
    const g = standardGravity;
    await this.cdp.send('Emulation.setSensorOverrideReadings',
                        { type: 'accelerometer', reading: { xyz: { x: -x * g, y: -y * g, z: -z * g } } });
  }
  lie(how) {
    const g = { flat: [0, 0, -1], upright: [0, -1, 0], rightEdge: [1, 0, 0] }[how];
    return this.accelerate(...g);
  }

  // The page's text field (the phone's keyboard): the letters typed into it.
  async type(text) {
    await this.page.waitForFunction(() => getComputedStyle(document.getElementById('text')).display !== 'none',
                                    { timeout: 30000 });
    await this.page.type('#text', text);
  }

  // Waits for a log line matching `re` after the one the last wait found, for at most
  // `seconds` (a guard against a run that has stopped); the line, or null.
  async logged(re, seconds = 90) {
    for (const end = Date.now() + seconds * 1000; ; await sleep(50)) {
      for (let i = this.cursor; i < this.logs.length; ++i)
        if (re.test(this.logs[i])) {
          this.cursor = i + 1;
          return this.logs[i];
        }
      if (Date.now() > end) return null;
    }
  }
  // The log from now on only (after a reload: the new page's lines).
  skipLog() { this.cursor = this.logs.length; }
  scene() { return this.page.evaluate(() => (typeof Module !== 'undefined' && Module.horrorSceneName) || ''); }
  async inScene(name, seconds = 90) {
    return this.page.waitForFunction((n) => typeof Module !== 'undefined' && Module.horrorSceneName === n,
                                     { timeout: seconds * 1000, polling: 100 }, name).then(() => true, () => false);
  }
  // Taps a control again and again until the log shows what it does: for a control
  // that takes taps only once its moment comes, as a player taps until it answers.
  async tapUntil(x, y, re, seconds = 90) {
    for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
      await this.tap(x, y);
      if (await this.logged(re, 0.4)) return true;
    }
    return false;
  }
}
