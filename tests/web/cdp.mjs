// Headless Chromium driven over the DevTools protocol, with node's own modules only: the
// browser speaks through a pipe (--remote-debugging-pipe: JSON messages ending in a NUL
// byte, on its descriptors 3 and 4), so no WebSocket client is needed. Also a small PNG
// decoder for the screenshots the browser gives.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

// The longest a command of the DevTools protocol may go unanswered (s): the slowest, a
// picture of the page on a loaded machine, takes a second or two.
const commandSeconds = 60;

export class Browser {
  static async launch({width = 800, height = 600} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      `--window-size=${width},${height}`, '--no-first-run', '--no-default-browser-check',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows', '--mute-audio', '--disable-dev-shm-usage', 'about:blank',
    ];
    // Chromium's sandbox needs an ordinary user; CI and these machines run as root.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(process.env.VORRAKAI_CHROMIUM || 'chromium', args,
                        {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    let log = '';
    child.stderr.on('data', (chunk) => { log = (log + chunk).slice(-20000); });
    const browser = new Browser(child, profile, () => log);
    await browser.send('Target.setDiscoverTargets', {discover: false});
    return browser;
  }

  constructor(child, profile, log) {
    this.child = child;
    this.profile = profile;
    this.log = log;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.input = child.stdio[3];
    let pending = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      let end;
      while ((end = pending.indexOf(0)) >= 0) {
        const message = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        this.receive(message);
      }
    });
    // A browser that ends (or never starts) fails what waits for it: the pipes' errors are
    // that ending, not errors of their own.
    for (const pipe of [child.stdio[3], child.stdio[4]]) pipe.on('error', () => {});
    this.exited = new Promise((resolve) => {
      child.on('exit', resolve);
      child.on('error', (error) => {
        this.startError = error;
        resolve(null);
      });
    });
    this.exited.then(() => {
      const why = this.startError ? `chromium did not start: ${this.startError.message}` : 'chromium ended:\n' + this.log();
      for (const {reject} of this.waiting.values()) reject(new Error(why));
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (!call) return;
      if (message.error) {
        // Said with the test's own steps that sent the command.
        const error = new Error(`${call.method}: ${message.error.message}`);
        error.stack = `Error: ${error.message}\n${call.sentFrom}`;
        call.reject(error);
      } else {
        call.resolve(message.result);
      }
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    if (this.child.exitCode !== null || this.child.signalCode !== null || this.startError) {
      return Promise.reject(new Error(`${method}: chromium is not running`));
    }
    // A command the browser never answers fails its scenario, rather than holding up every
    // test after it.
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        if (!this.waiting.delete(id)) return;
        reject(new Error(`${method}: no answer from chromium in ${commandSeconds} s`));
      }, commandSeconds * 1000);
      const settled = (settle) => (value) => {
        clearTimeout(timer);
        settle(value);
      };
      const sentFrom = new Error().stack.split('\n').slice(2).join('\n');
      this.waiting.set(id, {resolve: settled(resolve), reject: settled(reject), method, sentFrom});
      this.input.write(JSON.stringify(message) + '\0');
    });
  }

  // A page, in a browser context of its own when one is given (Target.createBrowserContext:
  // storage of its own, like a separate profile). A page in a window of its own is shown
  // (and gets its frames) beside the others; a tab behind another gets none.
  async newPage(browserContextId = undefined, {newWindow = false} = {}) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank', browserContextId,
                                                                ...(newWindow ? {newWindow} : {})});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Network.enable');
    // The page's own size, whatever room the headless window keeps for itself.
    await page.send('Emulation.setDeviceMetricsOverride', {width: 800, height: 600, deviceScaleFactor: 1, mobile: false});
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch {
      // already gone
    }
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // Chromium's helper processes may still be writing into the profile for a moment after
    // the browser itself has ended: a folder then is "not empty" when its last file goes.
    for (let attempt = 1; ; ++attempt) {
      try {
        fs.rmSync(this.profile, {recursive: true, force: true});
        return;
      } catch (error) {
        if (error.code !== 'ENOTEMPTY' || attempt >= 50) throw error;
        await sleep(100);
      }
    }
  }
}

// Keys as the browser reports them: DOM key, DOM code and the legacy key code.
const keys = {
  Enter: ['Enter', 'Enter', 13, '\r'], Escape: ['Escape', 'Escape', 27], Space: [' ', 'Space', 32, ' '],
  Up: ['ArrowUp', 'ArrowUp', 38], Down: ['ArrowDown', 'ArrowDown', 40], Left: ['ArrowLeft', 'ArrowLeft', 37],
  Right: ['ArrowRight', 'ArrowRight', 39], Control: ['Control', 'ControlLeft', 17], Shift: ['Shift', 'ShiftLeft', 16],
  F2: ['F2', 'F2', 113], M: ['m', 'KeyM', 77, 'm'], Pause: ['Pause', 'Pause', 19], A: ['a', 'KeyA', 65, 'a'], Z: ['z', 'KeyZ', 90, 'z'],
};

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    // Every request the page made ({url, method}), every answer it was given ({url, status}),
    // and every load that failed ({url, error}).
    this.requests = [];
    this.responses = [];
    this.failedLoads = [];
    const requested = new Map();  // request id: URL
    browser.listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === 'Network.requestWillBeSent') {
        requested.set(message.params.requestId, message.params.request.url);
        this.requests.push({url: message.params.request.url, method: message.params.request.method});
      } else if (message.method === 'Network.responseReceived') {
        this.responses.push({url: message.params.response.url, status: message.params.response.status});
      } else if (message.method === 'Network.loadingFailed') {
        this.failedLoads.push({url: requested.get(message.params.requestId), error: message.params.errorText});
      }
      if (message.method === 'Runtime.consoleAPICalled') {
        this.console.push(message.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        this.console.push('exception: ' + (message.params.exceptionDetails.exception?.description ??
                                           message.params.exceptionDetails.text));
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async evaluate(expression) {
    const {result, exceptionDetails} = await this.send('Runtime.evaluate', {expression, returnByValue: true,
                                                                            awaitPromise: true});
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Waits until the expression is true in the page, for at most `seconds`.
  async waitFor(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      let met = false;
      try {
        met = await this.evaluate(expression);
      } catch (error) {
        // A page loading anew answers nothing for a moment: asked again.
        if (!/navigated or closed|context was destroyed|Cannot find context/.test(error.message)) throw error;
      }
      if (met) return;
      if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what ?? expression}\n${this.console.join('\n')}`);
      await sleep(50);
    }
  }

  async navigate(url) {
    await this.send('Page.navigate', {url});
  }

  // A number of game frames shown since the page loaded (web/page.js counts them).
  frames() { return this.evaluate('typeof Module === "object" && Module.framesShown || 0'); }

  // Waits for `count` more game frames, so that the game has seen what was sent.
  async waitFrames(count) {
    const start = await this.frames();
    await this.waitFor(`typeof Module === "object" && (Module.framesShown || 0) >= ${start + count}`, 30,
                       `${count} game frames`);
  }

  async key(name, type) {
    const [key, code, keyCode, text] = keys[name];
    const params = {type, key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode};
    if (code.endsWith('Left') && (key === 'Control' || key === 'Shift')) params.location = 1;
    if (type === 'keyDown' && text) {
      params.text = text;
      params.unmodifiedText = text;
    }
    await this.send('Input.dispatchKeyEvent', params);
  }

  // Presses and lets go of each key in turn, a few game frames apart, as a player would.
  async press(...names) {
    for (const name of names) {
      await this.key(name, 'keyDown');
      await this.waitFrames(3);
      await this.key(name, 'keyUp');
      await this.waitFrames(3);
    }
  }

  // A click of the mouse's left button at a point of the page (CSS pixels).
  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0,
                                                   clickCount: 1});
    }
  }

  // Fingers on a touch screen (Emulation.setTouchEmulationEnabled): each by its own id, at a
  // point of the page (CSS pixels); the others stay where they are.
  async fingerDown(id, x, y) {
    this.fingers ??= new Map();
    this.fingers.set(id, {x, y, id});
    await this.sendFingers('touchStart');
  }
  async fingerMove(id, x, y) {
    this.fingers.set(id, {x, y, id});
    await this.sendFingers('touchMove');
  }
  async fingerUp(id) {
    this.fingers.delete(id);
    await this.sendFingers(this.fingers.size ? 'touchMove' : 'touchEnd');
  }
  async sendFingers(type) {
    await this.send('Input.dispatchTouchEvent', {type, touchPoints: type === 'touchEnd' ? [] : [...this.fingers.values()]});
  }
  // A finger put down and lifted a few game frames later, as a tap.
  async tap(x, y, id = 9) {
    await this.fingerDown(id, x, y);
    await this.waitFrames(3);
    await this.fingerUp(id);
    await this.waitFrames(3);
  }

  async hold(name, frames) {
    await this.key(name, 'keyDown');
    await this.waitFrames(frames);
    await this.key(name, 'keyUp');
  }

  // The page as shown, or the part of it in `clip` ({x, y, width, height} in CSS pixels, and
  // the scale to take it at, 1 unless it says).
  async screenshot(clip = undefined) {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png', ...(clip ? {clip: {scale: 1, ...clip}} : {})});
    return Buffer.from(data, 'base64');
  }
}

export function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// Decodes an 8-bit RGB or RGBA PNG (what the browser and the game write) into
// {width, height, pixels: RGBA bytes}.
export function decodePng(bytes) {
  const signature = '89504e470d0a1a0a';
  if (bytes.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, depth = 0, type = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const name = bytes.subarray(offset + 4, offset + 8).toString('latin1');
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (name === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (name === 'IDAT') {
      data.push(body);
    } else if (name === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const channels = {2: 3, 6: 4}[type];
  if (depth !== 8 || !channels) throw new Error(`PNG of depth ${depth}, colour type ${type}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = value & 0xff;
    }
  }
  const pixels = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    pixels[i * 4] = rows[i * channels];
    pixels[i * 4 + 1] = rows[i * channels + 1];
    pixels[i * 4 + 2] = rows[i * channels + 2];
    pixels[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return {width, height, pixels};
}

// Lit (not black) and bright (a channel at 200 or more) pixels of a rectangle, as the
// desktop's end-to-end tests count them.
export function countPixels(picture, x, y, width, height) {
  let lit = 0, bright = 0;
  for (let row = y; row < y + height && row < picture.height; ++row) {
    for (let column = x; column < x + width && column < picture.width; ++column) {
      const i = (row * picture.width + column) * 4;
      const [r, g, b] = [picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]];
      if (r || g || b) ++lit;
      if (r >= 200 || g >= 200 || b >= 200) ++bright;
    }
  }
  return {lit, bright};
}

// How many pixels differ between two pictures of the same size.
export function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.pixels.length; i += 4) {
    if (a.pixels[i] !== b.pixels[i] || a.pixels[i + 1] !== b.pixels[i + 1] || a.pixels[i + 2] !== b.pixels[i + 2]) ++count;
  }
  return count;
}
