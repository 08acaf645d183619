// The browser build in headless Chromium: the page served as ./play --web serves it, driven
// with the keys a player presses and judged by screenshots, the page's storage and the
// downloads; and the page served by the score server, as ./play --scores serves it, whose
// games go to that server's table. Run after tools/web/build.sh:
//
//   node tests/web/browser_tests.mjs [BUILD_DIR] [NAME...]    (build-web; all scenarios)
//
// Prints each scenario's result; exits 1 when any failed. VORRAKAI_WEB_SHOTS=DIR keeps the
// screenshots taken, and the screenshots F2 downloaded (download-*.png). The score server's
// scenarios run the native build's vorrakai-scores, vorrakai (its verifier) and
// reference_pictures, from VORRAKAI_NATIVE_BUILD_DIR (build/ beside the sources by
// default); without them they are skipped, and say so.
import {spawn, spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {Browser, countPixels, decodePng, differingPixels, sleep} from './cdp.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] ?? path.join(sourceDir, 'build-web'));
const only = process.argv.slice(3);
const shotsDir = process.env.VORRAKAI_WEB_SHOTS;
const nativeBuildDir = path.resolve(process.env.VORRAKAI_NATIVE_BUILD_DIR ?? path.join(sourceDir, 'build'));
const nativeProgram = (name) => path.join(nativeBuildDir, name);

class Failure extends Error {}
function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// The page's server, as ./play --web starts it, on a free port.
async function startServer() {
  const server = spawn(process.execPath, [path.join(sourceDir, 'web/serve.mjs'), buildDir, '0'],
                       {env: {...process.env, VORRAKAI_SERVE_QUIET: '1'}, stdio: ['ignore', 'pipe', 'inherit']});
  const address = await new Promise((resolve, reject) => {
    server.stdout.once('data', (chunk) => resolve(chunk.toString().trim()));
    server.once('exit', () => reject(new Error('the page server did not start')));
  });
  return {server, address};
}

async function shot(page, name) {
  // (A page with the line under the game is taller: the game is its top 800 x 600.)
  const bytes = await page.screenshot(page.gameArea);
  if (shotsDir) fs.writeFileSync(path.join(shotsDir, `${name}.png`), bytes);
  const picture = decodePng(bytes);
  expect(picture.width === 800 && picture.height === 600, `${name}: the page is ${picture.width}x${picture.height}`);
  return picture;
}

function expectBright(picture, what, minimum, x, y, width, height) {
  const {bright} = countPixels(picture, x, y, width, height);
  expect(bright >= minimum, `${what}: ${bright} bright pixels in (${x},${y} ${width}x${height}), expected ${minimum} or more`);
}

// A fresh page of the game with the title up; `started` also presses the key that starts
// the page (and lets sound begin). `fullStorage`: the browser keeps nothing more for the
// site from the moment the title shows (its quota used up). `newWindow`: the page gets a
// window of its own, so that it plays on beside the other pages.
// `scores`: the page from the score server (startScoresServer), the room under the game for
// the line about the world's table added to the page, and waited for.
async function openGame(context, {started = true, withoutStorage = false, fullStorage = false, newWindow = false,
                                  scores = null} = {}) {
  const page = await context.browser.newPage(context.browserContextId, {newWindow});
  context.pages.push(page);
  if (scores) {
    await page.send('Emulation.setDeviceMetricsOverride', {width: 800, height: 600 + worldNoteRoom, deviceScaleFactor: 1,
                                                            mobile: false});
    page.gameArea = {x: 0, y: 0, width: 800, height: 600};
  }
  if (withoutStorage) {
    // As a browser that gives the page no storage (some private windows).
    await page.send('Page.addScriptToEvaluateOnNewDocument', {
      source: 'Object.defineProperty(window, "indexedDB", {get() { throw new DOMException("refused", "SecurityError"); }});',
    });
  }
  await page.navigate(scores ? scores.address : context.address);
  await page.waitFor('typeof Module === "object" && Module.framesShown >= 10', 30, 'the title to show');
  if (scores) {
    await page.waitFor('!document.getElementById("world").hidden', 10, 'the line about the world\'s table');
  }
  if (fullStorage) {
    // Once the page has its storage open: room for nothing more.
    await page.send('Storage.overrideQuotaForOrigin', {origin: new URL(context.address).origin, quotaSize: 1});
  }
  if (started) {
    await page.press('Space');
    await page.waitFor('getComputedStyle(document.getElementById("start")).display === "none"', 5,
                       'the start note to go');
  }
  return page;
}

// The stored bytes of a file of the game's folder, as a new page of the site finds them.
async function storedFile(page, name) {
  return page.evaluate(`(() => { try { return Array.from(FS.readFile('/vorrakai/${name}')); } catch (e) { return null; } })()`);
}

// Where the options screen's notice begins: its centred text is longer when the save failed.
const savedNoticeStart = 344;     // "Options Saved"
const notSavedNoticeStart = 329;  // "Options not saved"
// (A column of the text has several bright pixels; a star has one.)
function noticeStart(picture) {
  for (let x = 150; x < 650; ++x) {
    if (countPixels(picture, x, 500, 1, 25).bright >= 3) return x;
  }
  return -1;
}

// Waits, up to `seconds`, until the options screen shows a notice (a save is told saved or
// not once the page's storage has answered); the picture then.
async function waitForNotice(page, name, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const picture = await shot(page, name);
    if (noticeStart(picture) >= 0 || Date.now() > end) return picture;
    await page.waitFrames(2);
  }
}

// Title: Options. Options screen: Fire, wait for a key, Space; six rows down to Save.
const rebindFireToSpaceAndSave = ['Down', 'Enter', 'Down', 'Enter', 'Space', 'Down', 'Down', 'Down', 'Down', 'Down',
                                  'Down', 'Enter'];
// game.opt: the screen mode and the six keys, each four bytes, little-endian.
const optionsBytes = (values) => values.flatMap((v) => [v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >>> 24) & 255]);
const fireOnSpace = [0, 32, 160, 38, 40, 37, 39];

// highscores.dat: five entries, each the score (four bytes, little-endian) and the name
// ending in CR LF.
const highScoreBytes = (entries) => entries.flatMap(([score, name]) =>
  [score & 255, (score >> 8) & 255, (score >> 16) & 255, (score >>> 24) & 255, ...Buffer.from(name + '\r\n', 'latin1')]);
function parseHighScores(bytes) {
  if (!bytes) return null;
  const data = Buffer.from(bytes), entries = [];
  for (let offset = 0; entries.length < 5 && offset + 4 <= data.length;) {
    const score = data.readInt32LE(offset);
    const end = data.indexOf('\r\n', offset + 4, 'latin1');
    entries.push([score, data.subarray(offset + 4, end).toString('latin1')]);
    offset = end + 2;
  }
  return entries;
}

// The stored bytes of a file as the page's storage holds them now, read directly (a page of
// the game reads them only when it starts).
async function storedNow(page, name) {
  return page.evaluate(`new Promise((resolve) => {
    const opening = indexedDB.open('/vorrakai');
    opening.onerror = () => resolve(null);
    opening.onsuccess = () => {
      const db = opening.result;
      try {
        const reading = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/vorrakai/${name}');
        reading.onsuccess = () => { db.close(); resolve(reading.result ? Array.from(reading.result.contents) : null); };
        reading.onerror = () => { db.close(); resolve(null); };
      } catch (e) {
        db.close();
        resolve(null);
      }
    };
  })`);
}

// Waits, up to `seconds`, until `check` holds for the stored file; its last bytes.
async function waitForStored(page, name, check, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const bytes = await storedNow(page, name);
    if (check(bytes) || Date.now() > end) return bytes;
    await sleep(100);
  }
}

// The files the browser has downloaded into `folder`, once `count` are there (or `seconds`
// have passed): sorted names.
async function waitForDownloads(folder, count, seconds) {
  const end = Date.now() + seconds * 1000;
  let files = [];
  while (Date.now() < end) {
    files = fs.readdirSync(folder).filter((name) => !name.endsWith('.crdownload')).sort();
    if (files.length >= count) break;
    await sleep(100);
  }
  // A moment more: a download too many would show now.
  await sleep(500);
  return fs.readdirSync(folder).filter((name) => !name.endsWith('.crdownload')).sort();
}

// A game played to its end with no points, three ships lost by running the shield's meter
// dry, up to the name entry of a high score, with `letter` typed as the name.
async function playToNameEntry(page, letter) {
  await page.press('Enter');
  for (let ship = 0; ship < 3; ++ship) {
    await page.hold('Shift', 150);
    await page.waitFrames(30);
    if (ship < 2) await page.press('Space');
  }
  await page.press(letter);
}

// A high-score table whose five scores are below 0, so that a game over with no points makes
// a high score.
const tableBelowZero = [[-1, 'OLD'], [-1, 'OLD'], [-1, 'OLD'], [-1, 'OLD'], [-1, 'OLD']];

// Puts a file into the page's storage as a save of the game in that tab would.
async function writeStored(page, name, bytes) {
  await page.evaluate(`new Promise((resolve, reject) => {
    FS.writeFile('/vorrakai/${name}', new Uint8Array(${JSON.stringify(bytes)}));
    FS.syncfs(false, (error) => error ? reject(error) : resolve(true));
  })`);
}

// Two tabs, each in a window of its own (both play on), each playing a game to a high score
// of 0 and entering its name, "A" and "Z", the second `apart` ms after the first; each round
// in storage of its own. The stored table must hold both entries, and a new tab show them.
async function highScoresFromTwoTabs(context, throttleRate) {
  for (const apart of [0, 10, 100]) {
    const what = `${apart} ms apart${throttleRate > 1 ? `, processor slowed ${throttleRate} times` : ''}`;
    const {browserContextId} = await context.browser.send('Target.createBrowserContext');
    const round = {...context, browserContextId, pages: []};
    try {
      const setUp = await openGame(round, {started: false});
      await writeStored(setUp, 'highscores.dat', highScoreBytes(tableBelowZero));
      await setUp.navigate('about:blank');
      const tabs = [await openGame(round, {newWindow: true}), await openGame(round, {newWindow: true})];
      await Promise.all([playToNameEntry(tabs[0], 'A'), playToNameEntry(tabs[1], 'Z')]);
      for (const tab of tabs) await tab.send('Emulation.setCPUThrottlingRate', {rate: throttleRate});
      await Promise.all([tabs[0].key('Enter', 'keyDown'), sleep(apart).then(() => tabs[1].key('Enter', 'keyDown'))]);
      await Promise.all(tabs.map(async (tab) => {
        await tab.waitFrames(3);
        await tab.key('Enter', 'keyUp');
      }));
      const names = (bytes) => (parseHighScores(bytes) ?? []).map(([, name]) => name);
      const stored = parseHighScores(await waitForStored(tabs[0], 'highscores.dat',
                                                         (bytes) => names(bytes).includes('A') && names(bytes).includes('Z'), 30));
      // (A rock that runs into the shield may have scored a few points.)
      const games = stored.filter(([score, name]) => score >= 0 && (name === 'A' || name === 'Z'));
      const inOrder = stored.every(([score], place) => place === 0 || stored[place - 1][0] >= score);
      expect(stored.length === 5 && games.length === 2 && inOrder &&
             JSON.stringify(stored.slice(2)) === JSON.stringify(tableBelowZero.slice(2)),
             `${what}: the stored table ${JSON.stringify(stored)}`);
      const fresh = await openGame(round, {started: false});
      const seen = parseHighScores(await storedFile(fresh, 'highscores.dat'));
      expect(JSON.stringify(seen) === JSON.stringify(stored), `${what}: a new tab finds ${JSON.stringify(seen)}`);
      for (const tab of tabs) {
        const said = tab.console.filter((line) => /cannot write|did not keep/.test(line));
        expect(said.length === 0, `${what}: a tab said ${JSON.stringify(said)}`);
      }
    } finally {
      context.pages.push(...round.pages);
      await context.browser.send('Target.disposeBrowserContext', {browserContextId}).catch(() => {});
    }
  }
}

// --- The page served by the score server ---

// The room web/page.js keeps under the game for the line about the world's table (px).
const worldNoteRoom = 32;

// The score server as ./play --scores starts it, serving this browser build beside its API,
// on a free port of 127.0.0.1, with a database of its own in a scratch folder; its log kept.
async function startScoresServer() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-scores-'));
  const child = spawn(nativeProgram('vorrakai-scores'),
                      ['--listen', '127.0.0.1:0', '--database', path.join(folder, 'scores.db'),
                       '--verifier', nativeProgram('vorrakai'), '--workers', '2', '--web', buildDir],
                      {stdio: ['ignore', 'ignore', 'pipe']});
  const scores = {child, folder, log: '', address: null};
  scores.exited = new Promise((resolve) => {
    child.once('exit', resolve);
    child.once('error', resolve);
  });
  child.stderr.on('data', (chunk) => { scores.log += chunk; });
  const end = Date.now() + 30000;
  for (;;) {
    const listening = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(scores.log);
    if (listening) {
      scores.address = listening[1];
      return scores;
    }
    if (child.exitCode !== null || child.signalCode !== null || Date.now() > end) {
      await stopScoresServer(scores);
      throw new Failure(`the score server did not start:\n${scores.log}`);
    }
    await sleep(50);
  }
}

// SIGTERM, as Ctrl+C; SIGKILL should it not end within 10 s. Its folder goes too.
async function stopScoresServer(scores) {
  if (scores.child.exitCode === null && scores.child.signalCode === null) {
    scores.child.kill('SIGTERM');
    if (!(await Promise.race([scores.exited.then(() => true), sleep(10000).then(() => false)]))) {
      scores.child.kill('SIGKILL');
      await scores.exited;
    }
  }
  fs.rmSync(scores.folder, {recursive: true, force: true});
}

// Waits, up to `seconds`, until the server's own table (GET /api/v1/table) passes `check`;
// the table then.
async function waitForServerTable(scores, check, seconds, what) {
  const end = Date.now() + seconds * 1000;
  let table = null;
  for (;;) {
    const answer = await fetch(new URL('api/v1/table?limit=5', scores.address));
    table = await answer.json();
    if (check(table)) return table;
    if (Date.now() > end) throw new Failure(`waited ${seconds} s for ${what}: the table is ${JSON.stringify(table)}`);
    await sleep(250);
  }
}

// The replays the server was sent, as its log tells them.
const replaysPosted = (scores) => (scores.log.match(/ POST \/api\/v1\/replays /g) ?? []).length;

// The title as the game itself draws it in the world's table's turn, that one game listed
// at rank 1 (the native build's reference_pictures, with the game's own code).
function worldReference(score, name) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-world-reference-'));
  try {
    const drawn = spawnSync(nativeProgram('reference_pictures'), [folder, 'world', String(score), name],
                            {cwd: folder, encoding: 'utf8', timeout: 30000,
                             env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy'}});
    expect(drawn.status === 0, `reference_pictures could not draw the world's table: ${drawn.stderr}${drawn.error ?? ''}`);
    const bytes = fs.readFileSync(path.join(folder, 'world.png'));
    if (shotsDir) fs.writeFileSync(path.join(shotsDir, 'world-reference.png'), bytes);
    return decodePng(bytes);
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// The title's table, from its heading to below its last row (y from, height).
const titleTableBand = [405, 170];

// The reference's pixels of the table's band that are darker on the page: 0 when the page
// shows that table there (the stars and rocks under it only add light).
function missingFromTable(shown, reference) {
  const [top, height] = titleTableBand;
  let missing = 0;
  for (let y = top; y < top + height; ++y) {
    for (let x = 0; x < 800; ++x) {
      const i = (y * 800 + x) * 4;
      for (let channel = 0; channel < 3; ++channel) {
        if (shown.pixels[i + channel] < reference.pixels[i + channel]) {
          ++missing;
          break;
        }
      }
    }
  }
  return missing;
}

// Where the page's line about the world's table stands: under the game's 800 x 600, inside
// the page (which does not scroll), naming the server's site, its checkbox on its own
// label.
async function expectWorldNote(page, scores, {checked}) {
  const seen = await page.evaluate(`(() => {
    const box = (element) => { const r = element.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
    const note = document.getElementById('world'), send = document.getElementById('send-scores');
    return {canvas: box(document.getElementById('canvas')), note: box(note), text: note.innerText,
            checked: send.checked, label: send.labels.length ? send.labels[0].innerText : '',
            scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth};
  })()`);
  const host = new URL(scores.address).host;
  expect(JSON.stringify(seen.canvas) === '[0,0,800,600]', `the game is at ${JSON.stringify(seen.canvas)}, expected 800 x 600 at the top`);
  const [, noteTop, , noteHeight] = seen.note;
  expect(noteTop >= 600 && noteTop + noteHeight <= 600 + worldNoteRoom && noteHeight > 0,
         `the line under the game is at ${JSON.stringify(seen.note)}`);
  expect(seen.text.includes(`world's table at ${host}`) && seen.label.includes(host),
         `the line under the game says "${seen.text}" (its checkbox's label "${seen.label}")`);
  expect(seen.checked === checked, `the checkbox is ${seen.checked ? 'checked' : 'cleared'}`);
  expect(!seen.scrolls, 'the page scrolls');
}

// A click on the checkbox under the game, as a player's: it changes, and the keys are the
// game's again.
async function clickSendBox(page, checked) {
  const [x, y] = await page.evaluate(`(() => {
    const r = document.getElementById('send-scores').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  await page.click(x, y);
  await page.waitFor(`document.getElementById("send-scores").checked === ${checked}`, 5, 'the checkbox to change');
  expect(await page.evaluate('document.activeElement === document.getElementById("canvas")'),
         'the keyboard focus stayed on the checkbox');
}

// A game lost to overheating, to its name entry with `letter`, and back to the title.
async function playGameNamed(page, letter) {
  await playToNameEntry(page, letter);
  await page.press('Enter');
  await page.waitFrames(10);
}

// Puts a local table of scores below 0 into the site's storage, so that each game below
// makes a high score and has its name typed.
async function storeTableBelowZero(context, scores) {
  const setUp = await openGame(context, {started: false, scores});
  await writeStored(setUp, 'highscores.dat', highScoreBytes(tableBelowZero));
  await setUp.navigate('about:blank');
}

// --- The page kept for play without a network ---

// A copy of the build's served files in a scratch folder, which a test may change as a new
// build would, served by web/serve.mjs on `port` (0: any free one).
function copyServedFiles() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-offline-'));
  const listed = fs.readFileSync(path.join(buildDir, 'served-files.txt'), 'utf8').split('\n').filter(Boolean);
  for (const name of listed) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), {recursive: true});
    fs.copyFileSync(path.join(buildDir, name), path.join(folder, name));
  }
  fs.copyFileSync(path.join(buildDir, 'served-files.txt'), path.join(folder, 'served-files.txt'));
  return folder;
}

async function startServerOn(folder, port) {
  const child = spawn(process.execPath, [path.join(sourceDir, 'web/serve.mjs'), folder, String(port)],
                      {env: {...process.env, VORRAKAI_SERVE_QUIET: '1'}, stdio: ['ignore', 'pipe', 'inherit']});
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const address = await Promise.race([
    new Promise((resolve) => child.stdout.once('data', (chunk) => resolve(chunk.toString().trim()))),
    exited.then(() => { throw new Failure(`the page server did not start on port ${port}`); }),
  ]);
  return {child, exited, address, port: Number(new URL(address).port)};
}

async function stopServer(served) {
  if (served.child.exitCode === null && served.child.signalCode === null) served.child.kill('SIGTERM');
  await served.exited;
}

// The version a service worker file names (the build writes it in).
const workerVersion = (text) => /const version = '([^']*)'/.exec(text)?.[1];

// Makes the copied build a new version, as the next build would be: the page names another
// version and its script marks itself, and the worker lists them with their digests. With
// `halfPlaced`, the worker and the page are the new ones but the script is still the old one
// (a server caught putting the build in place): the worker's list no longer matches it.
function makeNewVersion(folder, halfPlaced) {
  const workerFile = path.join(folder, 'sw.js');
  let worker = fs.readFileSync(workerFile, 'utf8');
  const old = workerVersion(worker), next = `${old}-next`;
  const page = path.join(folder, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replaceAll(old, next));
  const script = path.join(folder, 'index.js');
  const oldScript = fs.readFileSync(script);
  fs.writeFileSync(script, Buffer.concat([oldScript, Buffer.from('\nwindow.vorrakaiScriptOf = "next";\n')]));
  worker = worker.replaceAll(old, next).replace(/\{name: '([^']+)', sha256: '[0-9a-f]+'\}/g, (_, name) =>
    `{name: '${name}', sha256: '${crypto.createHash('sha256').update(fs.readFileSync(path.join(folder, name))).digest('hex')}'}`);
  if (halfPlaced) fs.writeFileSync(script, oldScript);
  fs.writeFileSync(workerFile, worker);
  return next;
}

// A page of the game from `address`, once its service worker keeps every file: the title up.
async function openKeptGame(context, address) {
  const page = await context.browser.newPage(context.browserContextId);
  context.pages.push(page);
  await page.navigate(address);
  await page.waitFor('typeof Module === "object" && Module.framesShown >= 10', 30, 'the title to show');
  await page.waitFor('navigator.serviceWorker.ready.then((r) => !!r.active && r.active.state === "activated")', 30,
                     'the service worker to be in charge');
  return page;
}

// The caches the page's origin holds, and the files each keeps (paths).
async function keptFiles(page) {
  return page.evaluate(`(async () => {
    const kept = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      kept[name] = (await cache.keys()).map((request) => new URL(request.url).pathname).sort();
    }
    return kept;
  })()`);
}

// Loads the page again (as a player opening it anew) and waits for its title.
async function reload(page) {
  await page.evaluate('window.beforeReload = true');
  await page.send('Page.reload');
  await page.waitFor('!window.beforeReload && typeof Module === "object" && Module.framesShown >= 10', 30,
                     'the title after a reload');
}

// --- Touch ---

// Loads the touch page again and starts it with a touch, as openTouchGame does.
async function reloadTouchGame(page) {
  await reload(page);
  await page.tap(page.gameArea.x + 5, 10);
  await page.waitFor('!document.getElementById("touch").hidden', 5, 'the touch controls after the reload');
}

// A fresh page of the game on a phone of `width` x `height` CSS pixels with a touch screen,
// started by a first touch on the field: its controls then show. `page.gameArea` is the
// canvas, taken at the scale that gives the game's 800 x 600.
async function openTouchGame(context, width, height) {
  const page = await context.browser.newPage(context.browserContextId);
  context.pages.push(page);
  await page.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: 1, mobile: true});
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  await page.navigate(context.address);
  await page.waitFor('typeof Module === "object" && Module.framesShown >= 10', 30, 'the title to show');
  await page.tap(width / 2, 10);
  await page.waitFor('getComputedStyle(document.getElementById("start")).display === "none" && ' +
                     '!document.getElementById("touch").hidden', 5, 'the first touch to start the page');
  const [x, y, w, h] = await page.evaluate('(() => { const r = document.getElementById("canvas").getBoundingClientRect(); ' +
                                           'return [r.left, r.top, r.width, r.height]; })()');
  page.gameArea = {x, y, width: w, height: w * 600 / 800, scale: 800 / w};
  return page;
}

// A point of the field (the game's pixels) on the page.
const fieldPoint = (page, x, y) => [page.gameArea.x + x * page.gameArea.width / 800,
                                    page.gameArea.y + y * page.gameArea.height / 600];

// The middle of the touch control shown with this text (or aria-label), and its box; null
// when none shows.
async function findControl(page, text) {
  return await page.evaluate(`(() => {
    for (const element of document.querySelectorAll('#touch .control')) {
      const r = element.getBoundingClientRect();
      const name = element.getAttribute('aria-label') || element.textContent.trim() || element.id;
      if (r.width > 0 && name === ${JSON.stringify(text)}) return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height];
    }
    return null;
  })()`);
}

async function control(page, text) {
  const found = await findControl(page, text);
  expect(found, `no touch control "${text}" shows`);
  return found;
}

async function tapControl(page, text) {
  const [x, y] = await control(page, text);
  await page.tap(x, y);
}

// Every touch control shown is at least 44 CSS pixels each way and inside the page; none
// covers the field (`besideField`), or each is wholly below it (`belowField`, a phone held
// upright); the page does not scroll. The names of those shown.
async function expectControlsFit(page, what, {besideField, belowField = false}) {
  const seen = await page.evaluate(`(() => {
    const field = document.getElementById('canvas').getBoundingClientRect();
    const shown = [];
    for (const element of document.querySelectorAll('#touch .control')) {
      const r = element.getBoundingClientRect();
      if (r.width === 0) continue;
      shown.push({name: element.getAttribute('aria-label') || element.textContent.trim(), box: [r.left, r.top, r.width, r.height],
                  overField: r.left < field.right && r.right > field.left && r.top < field.bottom && r.bottom > field.top,
                  belowField: r.top >= field.bottom});
    }
    return {shown, width: innerWidth, height: innerHeight,
            scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth};
  })()`);
  expect(!seen.scrolls, `${what}: the page scrolls`);
  for (const {name, box: [x, y, w, h], overField, belowField: below} of seen.shown) {
    expect(w >= 44 && h >= 44, `${what}: the control "${name}" is ${w} x ${h}`);
    expect(x >= 0 && y >= 0 && x + w <= seen.width && y + h <= seen.height, `${what}: the control "${name}" is at ${[x, y, w, h]}`);
    expect(!(besideField && overField), `${what}: the control "${name}" covers the field`);
    expect(!belowField || below, `${what}: the control "${name}" at ${[x, y, w, h]} is not below the field`);
  }
  return seen.shown.map(({name}) => name);
}

// The ship's square at the middle of the field.
function shipSquare(picture, size = 96) {
  const part = {width: size, height: size, pixels: Buffer.alloc(size * size * 4)};
  const left = 400 - size / 2, top = 300 - size / 2;
  for (let row = 0; row < size; ++row)
    picture.pixels.copy(part.pixels, row * size * 4, ((top + row) * 800 + left) * 4, ((top + row) * 800 + left + size) * 4);
  return part;
}

// Two fingers, three times: the stick pushed left, and Fire pressed while it is held. What
// the page hands the game, recorded as it goes, must hold each press of Fire with the stick
// still leaning left (the game takes it as a pad's A and stick, which the pad tests follow to
// the missile and the turn; a missile among drifting rocks is no steady picture). Chromium's
// touch emulation lifts the finger put down first when one of two is lifted, so both
// fingers go after each press, and the stick is held again for the next.
async function turnWhileFiring(page) {
  await page.evaluate(`(() => {
    window.touchPadCalls = [];
    const call = Module['ccall'];
    Module['ccall'] = function(name, returns, types, values) {
      if (name === 'vorrakai_touch_pad') window.touchPadCalls.push(Array.from(values));
      return call.apply(this, arguments);
    };
  })()`);
  const [stickX, stickY, stickWidth] = await control(page, 'Stick');
  const [fireX, fireY] = await control(page, 'Fire');
  for (let press = 0; press < 3; ++press) {
    await page.fingerDown(1, stickX, stickY);
    await page.fingerMove(1, stickX - stickWidth / 2, stickY);
    await page.waitFrames(press === 0 ? 10 : 3);
    await page.fingerDown(2, fireX, fireY);
    await page.waitFrames(3);
    page.fingers.clear();
    await page.sendFingers('touchEnd');
    await page.waitFrames(3);
  }
  const calls = await page.evaluate('window.touchPadCalls');
  let firedTurning = 0, down = false;
  for (const [buttons, x] of calls) {
    if (buttons !== 0 && !down && x < -0.5) ++firedTurning;
    down = buttons !== 0;
  }
  expect(firedTurning === 3, `Fire reached the game ${firedTurning} times with the stick leaning left, not 3: ${JSON.stringify(calls)}`);
}

// The ship lost by holding the Shield control until the meter runs dry (and the field's
// heat), to the screen after it. A ship a rock has hit already (no Shield shows then) is
// left lost as it is.
async function loseShipByTouch(page) {
  const shield = await findControl(page, 'Shield');
  if (shield) {
    await page.fingerDown(1, shield[0], shield[1]);
    await page.waitFrames(150);
    await page.fingerUp(1);
  }
  await page.waitFrames(30);
}

const scenarios = {
  // The title shows within moments of loading, under the page's own "Press any key", and
  // the page names nothing of how it was made.
  async title(context) {
    const page = await openGame(context, {started: false});
    const title = await shot(page, 'title');
    expectBright(title, 'the title "Vorrakai"', 100, 200, 100, 400, 45);
    expectBright(title, 'the menu item "Start"', 50, 300, 200, 200, 45);
    const note = await page.evaluate('document.getElementById("start").innerText');
    expect(note === 'Press any key', `the start note says "${note}"`);
    const html = fs.readFileSync(path.join(buildDir, 'index.html'), 'utf8');
    const text = await page.evaluate('document.title + " " + document.body.innerText');
    for (const word of ['emscripten', 'webassembly', 'wasm', 'sdl', 'powered by', 'clang']) {
      expect(!html.toLowerCase().includes(word), `the page names "${word}"`);
      expect(!text.toLowerCase().includes(word), `the page's text names "${word}"`);
    }
    // Keyboard focus is on the page: the first key reaches it.
    expect(await page.evaluate('document.hasFocus()'), 'the page has no keyboard focus');

    // A screen reader names the canvas; the tab shows the game's own icon; nothing the page
    // asks for is missing.
    const [role, label] = await page.evaluate(
      '["role", "aria-label"].map((name) => document.getElementById("canvas").getAttribute(name))');
    expect(role === 'img' && /Vorrakai/.test(label ?? ''), `the canvas is role "${role}", named "${label}"`);
    const icon = await page.evaluate(`(async () => {
      const link = document.querySelector('link[rel~="icon"]');
      if (!link) return null;
      const answer = await fetch(link.href);
      const bytes = new Uint8Array(await answer.arrayBuffer());
      return {status: answer.status, png: String.fromCharCode(...bytes.subarray(1, 4)) === 'PNG'};
    })()`);
    expect(icon && icon.status === 200 && icon.png, `the page's icon: ${JSON.stringify(icon)}`);
    // The page asks its own site whether a score server is there; this server is none, and
    // says so: nothing about a world's table shows.
    const isProbe = (answer) => new URL(answer.url).pathname === '/healthz';
    for (const end = Date.now() + 10000; !page.responses.some(isProbe) && Date.now() < end;) await sleep(50);
    const probes = page.responses.filter(isProbe);
    expect(probes.length === 1 && probes[0].status === 404, `the page's question for a score server: ${JSON.stringify(probes)}`);
    expect(await page.evaluate('document.getElementById("world").hidden && !Module.scoresServer'),
           'the page shows a line about a world\'s table');
    const missing = page.responses.filter((answer) => answer.status >= 400 && !isProbe(answer)).concat(page.failedLoads);
    expect(missing.length === 0, `loads that failed: ${JSON.stringify(missing)}`);
  },

  // The first key only starts the page; Enter then starts play: the heads-up text and the
  // ship. Turning and firing change the picture around the ship, and arrows scroll nothing.
  async play(context) {
    const page = await openGame(context);
    const title = await shot(page, 'title-after-start-key');
    expectBright(title, 'still the title after the start key', 100, 200, 100, 400, 45);
    await page.press('Enter');
    await page.waitFrames(20);
    const playing = await shot(page, 'play');
    expectBright(playing, 'the heads-up text', 60, 20, 10, 180, 40);
    expect(countPixels(playing, 384, 284, 32, 32).lit >= 60, 'no ship at the centre');

    // The ship, still, looks the same from frame to frame; turned, it does not.
    const ship = (picture) => {
      const part = {width: 96, height: 96, pixels: Buffer.alloc(96 * 96 * 4)};
      for (let row = 0; row < 96; ++row)
        picture.pixels.copy(part.pixels, row * 96 * 4, ((252 + row) * 800 + 352) * 4, ((252 + row) * 800 + 448) * 4);
      return part;
    };
    const still = await shot(page, 'play-still');
    await page.waitFrames(5);
    const stillAgain = await shot(page, 'play-still-again');
    expect(differingPixels(ship(still), ship(stillAgain)) === 0, 'the ship changed with no key held');
    await page.hold('Left', 15);
    await page.waitFrames(2);
    const turned = await shot(page, 'play-turned');
    expect(differingPixels(ship(stillAgain), ship(turned)) > 50, 'turning left did not turn the ship');

    await page.key('Control', 'keyDown');
    await page.waitFrames(4);
    const fired = await shot(page, 'play-fired');
    await page.key('Control', 'keyUp');
    expect(differingPixels(ship(turned), ship(fired)) > 5, 'firing put no missile beside the ship');
    expect(await page.evaluate('window.scrollX === 0 && window.scrollY === 0'), 'the page scrolled');
  },

  // F2 in play: the browser downloads the frame under the desktop's file name; a second F2
  // in the same second downloads a second file, "-2" after the first one's name, as the
  // desktop names them.
  async screenshot(context) {
    const page = await openGame(context);
    await page.press('Enter');
    await page.waitFrames(10);
    // Two presses just after a second begins; a machine slow enough to take them into the
    // next second gets another try.
    let files = [];
    for (let attempt = 0; attempt < 3; ++attempt) {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-downloads-'));
      try {
        await context.browser.send('Browser.setDownloadBehavior',
                                   {behavior: 'allow', downloadPath: downloads, browserContextId: context.browserContextId});
        while (Date.now() % 1000 > 100) await sleep(5);
        await page.press('F2', 'F2');
        files = await waitForDownloads(downloads, 2, 10);
        const seconds = new Set(files.map((name) => name.slice(11, 25)));
        if (files.length === 2 && seconds.size === 2) continue;
        expect(files.length === 2, `downloads: [${files.join(', ')}], expected two screenshots`);
        const [second, first] = files;
        expect(/^screenshot-\d{14}\.png$/.test(first), `the first download is named ${first}`);
        expect(second === first.replace('.png', '-2.png'), `the second download is named ${second} beside ${first}`);
        for (const name of files) {
          if (shotsDir) fs.copyFileSync(path.join(downloads, name), path.join(shotsDir, `download-${name}`));
          const picture = decodePng(fs.readFileSync(path.join(downloads, name)));
          expect(picture.width === 800 && picture.height === 600, `${name} is not 800x600`);
          expectBright(picture, `the heads-up text in ${name}`, 60, 20, 10, 180, 40);
        }
        // Nothing of them is kept in the page's storage.
        expect((await page.evaluate('FS.readdir("/vorrakai").filter((n) => n.endsWith(".png")).length')) === 0,
               'a screenshot is in the page\'s folder');
        expect(!(await storedNow(page, first)), 'a screenshot is in the page\'s storage');
        return;
      } finally {
        fs.rmSync(downloads, {recursive: true, force: true});
      }
    }
    throw new Failure(`two F2 presses never fell in one second: [${files.join(', ')}]`);
  },

  // A download needs no storage: F2 downloads its screenshot from a page the browser gives
  // no storage, and from one whose storage is full.
  async screenshotWithoutRoom(context) {
    for (const storage of [{withoutStorage: true}, {fullStorage: true}]) {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-downloads-'));
      try {
        await context.browser.send('Browser.setDownloadBehavior',
                                   {behavior: 'allow', downloadPath: downloads, browserContextId: context.browserContextId});
        const page = await openGame(context, storage);
        await page.press('Enter');
        await page.waitFrames(10);
        await page.press('F2');
        const files = await waitForDownloads(downloads, 1, 10);
        expect(files.length === 1 && /^screenshot-\d{14}\.png$/.test(files[0]),
               `${JSON.stringify(storage)}: downloads [${files.join(', ')}], expected one screenshot`);
        await page.navigate('about:blank');
      } finally {
        fs.rmSync(downloads, {recursive: true, force: true});
      }
    }
  },

  // Options: Fire rebound to Space and saved ("Options Saved"); a reload finds it in the
  // page's storage.
  async options(context) {
    const page = await openGame(context);
    await page.press(...rebindFireToSpaceAndSave);
    const saved = await waitForNotice(page, 'options-saved');
    expect(Math.abs(noticeStart(saved) - savedNoticeStart) <= 2,
           `"Options Saved" is not shown (notice from x ${noticeStart(saved)})`);
    await page.navigate('about:blank');
    const again = await openGame(context, {started: false});
    const stored = await storedFile(again, 'game.opt');
    expect(JSON.stringify(stored) === JSON.stringify(optionsBytes(fireOnSpace)),
           `game.opt after a reload: ${JSON.stringify(stored)}, expected ${JSON.stringify(optionsBytes(fireOnSpace))}`);
  },



  // M turns the sound off; sound.opt keeps it in the page's storage for the next visit.
  async soundSettings(context) {
    const page = await openGame(context);
    await page.press('M');
    await page.waitFrames(5);
    const again = await openGame(context, {started: false});
    const stored = await storedFile(again, 'sound.opt');
    const text = stored && String.fromCharCode(...stored);
    expect(text === 'volume 10\r\nsound off\r\n', `sound.opt after a reload: ${JSON.stringify(text)}`);
  },

  // Two tabs of the game, each saving its own file: neither save takes away the other's.
  async twoTabs(context) {
    const first = await openGame(context);
    const second = await openGame(context);
    // (A tab in the background gets no frames: each is brought to the front to play.)
    await first.send('Page.bringToFront');
    await first.press(...rebindFireToSpaceAndSave);
    await second.send('Page.bringToFront');
    await second.press('M');
    await second.waitFrames(5);
    const third = await openGame(context, {started: false});
    const options = await storedFile(third, 'game.opt');
    expect(JSON.stringify(options) === JSON.stringify(optionsBytes(fireOnSpace)),
           `game.opt after saves in two tabs: ${JSON.stringify(options)}`);
    const sound = await storedFile(third, 'sound.opt');
    expect(sound && String.fromCharCode(...sound) === 'volume 10\r\nsound off\r\n',
           `sound.opt after saves in two tabs: ${JSON.stringify(sound && String.fromCharCode(...sound))}`);
  },

  // A high score in one tab while another tab has saved a table since this one read it:
  // the save merges the two, as two copies of the desktop game in one folder do, rather
  // than write this tab's stale table over the other's.
  async twoTabsHighScores(context) {
    const other = await openGame(context, {started: false});
    // Scores below 0, so that the game over below, with no points, makes a high score.
    await writeStored(other, 'highscores.dat', highScoreBytes([[-1, 'OLD'], [-1, 'OLD'], [-1, 'OLD'], [-1, 'OLD'], [-1, 'OLD']]));
    const page = await openGame(context);
    await other.evaluate('true');
    // The other tab saves its table now: four better scores and one below this game's.
    await writeStored(other, 'highscores.dat', highScoreBytes([[900, 'BEA'], [800, 'BEA'], [700, 'BEA'], [600, 'BEA'], [-1, 'OLD']]));
    await page.send('Page.bringToFront');
    await page.press('Enter');
    // Three ships, each lost by running the shield's meter dry.
    for (let ship = 0; ship < 3; ++ship) {
      await page.hold('Shift', 150);
      await page.waitFrames(30);
      if (ship < 2) await page.press('Space');
    }
    await page.press('A', 'Enter');
    await page.waitFrames(30);
    const again = await openGame(context, {started: false});
    const table = parseHighScores(await storedFile(again, 'highscores.dat'));
    // (A rock that runs into the shield may have scored a few points.)
    const last = table && table[4];
    expect(JSON.stringify(table?.slice(0, 4)) === JSON.stringify([[900, 'BEA'], [800, 'BEA'], [700, 'BEA'], [600, 'BEA']]) &&
           last && last[1] === 'A' && last[0] >= 0 && last[0] < 600,
           `the stored table after the game: ${JSON.stringify(table)}`);
  },

  // Two tabs entering a high score at the same moment (or 10 or 100 ms apart) keep both
  // entries: each tab's save reads, merges and writes the table in one step of the storage.
  async twoTabsHighScoresAtOnce(context) {
    await highScoresFromTwoTabs(context, 1);
  },

  // The same on a slow machine (the processor slowed six times at the moment of Enter): a
  // save the storage answers late is finished, never given up.
  async twoTabsHighScoresSlowed(context) {
    await highScoresFromTwoTabs(context, 6);
  },

  // A browser that keeps nothing for the page: the game plays, and Save says "Options not
  // saved" as it does on a bad disk.
  async optionsWithoutStorage(context) {
    const page = await openGame(context, {withoutStorage: true});
    await page.press(...rebindFireToSpaceAndSave);
    const shown = await waitForNotice(page, 'options-not-saved');
    expect(Math.abs(noticeStart(shown) - notSavedNoticeStart) <= 2,
           `"Options not saved" is not shown (notice from x ${noticeStart(shown)})`);
  },

  // A browser whose storage for the site is full: Save says "Options not saved", since the
  // storage did not keep game.opt, and a reload finds the old options.
  async optionsStorageFull(context) {
    const page = await openGame(context, {fullStorage: true});
    await page.press(...rebindFireToSpaceAndSave);
    const shown = await waitForNotice(page, 'options-storage-full');
    expect(Math.abs(noticeStart(shown) - notSavedNoticeStart) <= 2,
           `"Options not saved" is not shown with the storage full (notice from x ${noticeStart(shown)})`);
    await page.navigate('about:blank');
    const again = await openGame(context, {started: false});
    const stored = await storedFile(again, 'game.opt');
    expect(stored === null, `game.opt after a reload: ${JSON.stringify(stored)}, expected none`);
  },

  // Full screen chosen on the options screen and saved: as the screen says, it takes effect
  // the next time the game starts, there with the browser's full screen, taken at the first
  // key press (a page may not take it by itself).
  async fullScreen(context) {
    const first = await openGame(context);
    // Title: Options. Options screen: Screen, an arrow for full screen; seven rows down to Save.
    await first.press('Down', 'Enter', 'Enter', 'Right', 'Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Enter');
    expect(Math.abs(noticeStart(await waitForNotice(first, 'full-screen-saved')) - savedNoticeStart) <= 2,
           'full screen was not saved');
    expect(!(await first.evaluate('!!document.fullscreenElement')), 'full screen before the next start');
    await first.navigate('about:blank');
    const page = await openGame(context, {started: false});
    expect(!(await page.evaluate('!!document.fullscreenElement')), 'full screen before any key');
    await page.press('Space');
    await page.waitFor('!!document.fullscreenElement', 5, 'full screen after the first key');
    const shown = await shot(page, 'full-screen');
    expectBright(shown, 'the title in full screen', 100, 200, 100, 400, 45);
  },

  // A pad, through the browser's Gamepad API (a stand-in pad the page's script reports):
  // its A button chooses Start on the title.
  async pad(context) {
    const page = await context.browser.newPage(context.browserContextId);
    context.pages.push(page);
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `
      window.testPad = {id: 'Test pad', index: 0, mapping: 'standard', connected: true, timestamp: 1, axes: [0, 0, 0, 0],
                        buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
      navigator.getGamepads = () => [window.testPad, null, null, null];
      window.setPadButton = (index, down) => {
        testPad.buttons[index] = {pressed: down, touched: down, value: down ? 1 : 0};
        testPad.timestamp += 1;
      };`});
    await page.navigate(context.address);
    await page.waitFor('typeof Module === "object" && Module.framesShown >= 10', 30, 'the title to show');
    await page.evaluate('(() => { const e = new Event("gamepadconnected"); e.gamepad = testPad; window.dispatchEvent(e); })()');
    await page.waitFrames(5);
    await page.evaluate('setPadButton(0, true)');
    await page.waitFrames(5);
    await page.evaluate('setPadButton(0, false)');
    await page.waitFrames(20);
    const playing = await shot(page, 'pad-play');
    expectBright(playing, 'the heads-up text after A on the pad', 60, 20, 10, 180, 40);
  },

  // Exit on the in-game menu ends play and leaves a "Play again" page, which starts anew.
  async exit(context) {
    const page = await openGame(context);
    await page.press('Enter');
    await page.waitFrames(5);
    // The in-game menu: Options, Exit Game, Cancel.
    await page.press('Escape', 'Down');
    // Exit Game: the game's frames end with it.
    await page.key('Enter', 'keyDown');
    await page.key('Enter', 'keyUp');
    await page.waitFor('getComputedStyle(document.getElementById("ended")).display !== "none"', 10,
                       'the play-again page');
    const ended = await shot(page, 'ended');
    expect(countPixels(ended, 0, 0, 800, 600).bright > 100, 'the play-again page is blank');
    const text = await page.evaluate('document.body.innerText');
    expect(text.includes('Play again'), `the page after Exit says: ${text}`);
    await page.evaluate('window.beforePlayAgain = true; document.getElementById("again").click()');
    await page.waitFor('!window.beforePlayAgain && typeof Module === "object" && Module.framesShown >= 10', 30,
                       'the game again');

    // Exit on the title menu does the same.
    await page.press('Space', 'Down', 'Down');
    await page.key('Enter', 'keyDown');
    await page.key('Enter', 'keyUp');
    await page.waitFor('getComputedStyle(document.getElementById("ended")).display !== "none"', 10,
                       'the play-again page after Exit on the title');
  },

  // Served by the score server, the page says under the game that its games go there; a game
  // lost to overheating is listed in the server's table, with the name typed, and the title
  // then shows it under "World" as the game draws that table.
  async worldTable(context) {
    const {scores} = context;
    await storeTableBelowZero(context, scores);
    const page = await openGame(context, {scores});
    await expectWorldNote(page, scores, {checked: true});
    // Nothing is listed yet: the table the title shows is not that one game's.
    const unlisted = worldReference(0, 'A');
    const before = await shot(page, 'world-before');
    expect(missingFromTable(before, unlisted) > 50, 'the title shows a listed game before any was played');

    await playGameNamed(page, 'A');
    const table = await waitForServerTable(scores, (table) => table.total >= 1, 60, 'the game to be listed');
    const [entry] = table.entries;
    expect(table.total === 1 && entry.rank === 1 && entry.name === 'A' && entry.score >= 0,
           `the server's table: ${JSON.stringify(table)}`);
    expect(replaysPosted(scores) === 1, `the server was sent ${replaysPosted(scores)} replays, expected one`);

    // The title shows the two tables in turn, five seconds each: the world's with the game.
    const reference = worldReference(entry.score, entry.name);
    let missing = -1;
    for (const end = Date.now() + 40000; Date.now() < end;) {
      missing = missingFromTable(await shot(page, 'world-listed'), reference);
      if (missing === 0) break;
      await sleep(200);
    }
    expect(missing === 0, `the title never showed the game under "World" (${missing} pixels of it missing)`);
    await expectWorldNote(page, scores, {checked: true});
  },

  // With the checkbox under the game cleared (kept for the next visit), a game played to its
  // end is not sent, nor even kept to send; ticked again, the next game is, and is the only
  // one the server ever had.
  async worldTableNotSent(context) {
    const {scores} = context;
    await storeTableBelowZero(context, scores);
    const first = await openGame(context, {scores});
    await clickSendBox(first, false);
    await first.navigate('about:blank');
    const page = await openGame(context, {scores});
    await expectWorldNote(page, scores, {checked: false});

    await playGameNamed(page, 'Z');
    await page.waitFrames(120);
    await expectWorldNote(page, scores, {checked: false});
    const queued = await page.evaluate('(() => { try { return FS.readdir("/vorrakai/outbox").filter((n) => n.endsWith(".replay")); } catch (e) { return []; } })()');
    expect(queued.length === 0, `games kept to send: ${JSON.stringify(queued)}`);

    await clickSendBox(page, true);
    await playGameNamed(page, 'A');
    const table = await waitForServerTable(scores, (table) => table.total >= 1, 60, 'the second game to be listed');
    expect(table.total === 1 && table.entries[0].name === 'A', `the server's table: ${JSON.stringify(table)}`);
    expect(replaysPosted(scores) === 1, `the server was sent ${replaysPosted(scores)} replays, expected one`);
    const posts = [first, page].flatMap((each) => each.requests).filter((request) => request.method === 'POST');
    expect(posts.length === 1, `the pages sent ${JSON.stringify(posts)}`);
  },
  // The page is an installable app: the browser reads its manifest without a complaint (the
  // game's name, full screen or standalone, landscape, its colours, and the game's own icon
  // at the sizes phones ask for, each as large as it says), and its service worker is in
  // charge once the page has loaded, keeping every file the page is made of.
  async installable(context) {
    const page = await openKeptGame(context, context.address);
    const {url, errors, data} = await page.send('Page.getAppManifest');
    expect(new URL(url).pathname === '/manifest.webmanifest' && errors.length === 0,
           `the manifest at ${url}: ${JSON.stringify(errors)}`);
    const manifest = JSON.parse(data);
    expect(manifest.name === 'Vorrakai' && manifest.short_name === 'Vorrakai' && manifest.start_url === './' &&
           ['fullscreen', 'standalone'].includes(manifest.display) && manifest.orientation === 'landscape' &&
           /^#[0-9a-f]{6}$/i.test(manifest.theme_color) && /^#[0-9a-f]{6}$/i.test(manifest.background_color),
           `the manifest: ${data}`);
    const sizes = [];
    for (const icon of manifest.icons) {
      const bytes = await page.evaluate(`fetch(${JSON.stringify(new URL(icon.src, url).href)})
        .then((answer) => answer.ok ? answer.arrayBuffer() : null).then((body) => body && Array.from(new Uint8Array(body)))`);
      expect(bytes, `the icon ${icon.src} is not there`);
      const picture = decodePng(Buffer.from(bytes));
      expect(icon.type === 'image/png' && icon.sizes === `${picture.width}x${picture.height}` && picture.width === picture.height,
             `the icon ${icon.src} says ${icon.sizes} and is ${picture.width}x${picture.height}`);
      sizes.push(picture.width);
    }
    expect(sizes.includes(192) && sizes.includes(512), `the manifest's icons are ${sizes.join(', ')} pixels`);
    const worker = await page.evaluate('navigator.serviceWorker.ready.then((r) => r.active.scriptURL)');
    expect(new URL(worker).pathname === '/sw.js', `the service worker is ${worker}`);
    const kept = await keptFiles(page);
    const names = Object.keys(kept);
    const listed = fs.readFileSync(path.join(buildDir, 'served-files.txt'), 'utf8').split('\n')
                     .filter((name) => name && !name.startsWith('bench/') && name !== 'sw.js').map((name) => '/' + name).sort();
    expect(names.length === 1 && JSON.stringify(kept[names[0]]) === JSON.stringify(listed),
           `the page's caches ${JSON.stringify(kept)}, expected one with ${JSON.stringify(listed)}`);
  },

  // After one visit the game starts and plays with its server stopped.
  async offline(context) {
    const folder = copyServedFiles();
    let served = await startServerOn(folder, 0);
    try {
      const page = await openKeptGame(context, served.address);
      await stopServer(served);
      await reload(page);
      await page.press('Space');
      await page.press('Enter');
      await page.waitFrames(20);
      const playing = await shot(page, 'offline-play');
      expectBright(playing, 'the heads-up text with no server', 60, 20, 10, 180, 40);
      expect(countPixels(playing, 384, 284, 32, 32).lit >= 60, 'no ship at the centre with no server');
    } finally {
      await stopServer(served);
      fs.rmSync(folder, {recursive: true, force: true});
    }
  },

  // A new version on the server: after a reload the page is the new one, all of it (its
  // script too), and only its files are kept. One put in place only half (the script still
  // the old one) is never taken: the old version plays on, whole.
  async newVersion(context) {
    for (const halfPlaced of [false, true]) {
      const what = halfPlaced ? 'a version put in place only half' : 'a new version';
      const {browserContextId} = await context.browser.send('Target.createBrowserContext');
      const round = {...context, browserContextId, pages: []};
      const folder = copyServedFiles();
      let served = await startServerOn(folder, 0);
      try {
        const page = await openKeptGame(round, served.address);
        const workers = [];
        context.browser.listeners.push((message) => {
          if (message.sessionId === page.sessionId && message.method === 'ServiceWorker.workerVersionUpdated') {
            workers.push(...message.params.versions.map((version) => version.status));
          }
        });
        await page.send('ServiceWorker.enable');
        const old = await page.evaluate('Module.build');
        expect(old === workerVersion(fs.readFileSync(path.join(folder, 'sw.js'), 'utf8')),
               `the page says version ${old}, its worker ${workerVersion(fs.readFileSync(path.join(folder, 'sw.js'), 'utf8'))}`);
        const next = makeNewVersion(folder, halfPlaced);
        await reload(page);
        let seen = null;
        if (halfPlaced) {
          // The new worker's install fails; the page then loads once more.
          for (const end = Date.now() + 30000; !workers.includes('redundant');) {
            expect(Date.now() < end, `${what}: the new worker's install never ended (${workers.join(', ')})`);
            await sleep(100);
          }
          await reload(page);
        }
        // The page hands over to the new version before it has been played, and loads anew.
        for (const end = Date.now() + 30000;;) {
          seen = await page.evaluate('typeof Module === "object" && Module.framesShown >= 10 && ' +
                                     '[Module.build, window.vorrakaiScriptOf || "old"]').catch(() => null);
          if (seen && (halfPlaced || seen[0] === next)) break;
          expect(Date.now() < end, `${what}: the page is still version ${JSON.stringify(seen)}`);
          await sleep(100);
        }
        const expected = halfPlaced ? [old, 'old'] : [next, 'next'];
        expect(JSON.stringify(seen) === JSON.stringify(expected),
               `${what}: the page is version ${seen[0]} with the script of ${seen[1]}, expected ${expected}`);
        const kept = Object.keys(await keptFiles(page));
        expect(JSON.stringify(kept) === JSON.stringify([`vorrakai-${expected[0]}`]), `${what}: the caches are ${kept}`);
        await page.press('Space');
        await page.press('Enter');
        await page.waitFrames(20);
        expectBright(await shot(page, `new-version-play-${halfPlaced ? 'half' : 'whole'}`),
                     `${what}: the heads-up text`, 60, 20, 10, 180, 40);
      } finally {
        context.pages.push(...round.pages);
        await context.browser.send('Target.disposeBrowserContext', {browserContextId}).catch(() => {});
        await stopServer(served);
        fs.rmSync(folder, {recursive: true, force: true});
      }
    }
  },
  // A phone on its side (844 x 390) with a touch screen: the first touch shows the controls
  // beside the field; a tap on Start starts a game; two fingers turn the ship with the stick
  // while Fire fires; Shield raises the shield; Pause pauses and resumes; a ship lost by
  // overheating is continued with a tap; the last one's high score gets its name from the
  // letter picker, and the table has it; a key hides the controls.
  async touchPlay(context) {
    const page = await openTouchGame(context, 844, 390);
    expect(JSON.stringify(page.gameArea) === JSON.stringify({x: 162, y: 0, width: 520, height: 390, scale: 800 / 520}),
           `the field on the phone is at ${JSON.stringify(page.gameArea)}, expected 520 x 390 in the middle`);
    const onTitle = await expectControlsFit(page, 'the title', {besideField: true});
    expect(JSON.stringify(onTitle.sort()) === JSON.stringify(['Back', 'OK', 'Stick']), `the title's controls: ${onTitle}`);
    await writeStored(page, 'highscores.dat', highScoreBytes(tableBelowZero));
    await reloadTouchGame(page);

    await page.tap(...fieldPoint(page, 400, 222));  // Start
    await page.waitFrames(20);
    expectBright(await shot(page, 'touch-play'), 'the heads-up text after a tap on Start', 60, 20, 10, 180, 40);
    const inPlay = await expectControlsFit(page, 'in play', {besideField: true});
    expect(JSON.stringify(inPlay.sort()) === JSON.stringify(['Fire', 'Menu', 'Pause', 'Shield', 'Stick']), `the controls in play: ${inPlay}`);

    // Two fingers: the stick pushed left, and Fire pressed while it is held: the ship turns.
    const still = await shot(page, 'touch-still');
    await turnWhileFiring(page);
    const turned = await shot(page, 'touch-turned');
    expect(differingPixels(shipSquare(still), shipSquare(turned)) > 50, 'the stick did not turn the ship');

    // The shield, held: more of the ship's square is lit.
    const [shieldX, shieldY] = await control(page, 'Shield');
    const bare = countPixels(await shot(page, 'touch-no-shield'), 352, 252, 96, 96).lit;
    await page.fingerDown(3, shieldX, shieldY);
    await page.waitFrames(5);
    const shielded = countPixels(await shot(page, 'touch-shield'), 352, 252, 96, 96).lit;
    await page.fingerUp(3);
    expect(shielded > bare + 100, `the shield did not show (${bare} lit pixels without, ${shielded} with)`);

    // Pause pauses (the game asks for the paused screen's controls: Pause alone); Pause
    // again goes back to play.
    await tapControl(page, 'Pause');
    await page.waitFrames(3);
    const paused = await expectControlsFit(page, 'paused', {besideField: true});
    expect(JSON.stringify(paused) === JSON.stringify(['Pause']), `the controls when paused: ${paused}`);
    await shot(page, 'touch-paused');
    await tapControl(page, 'Pause');
    await page.waitFrames(3);
    const resumed = await expectControlsFit(page, 'resumed', {besideField: true});
    expect(resumed.includes('Fire'), `the controls after Pause again: ${resumed}`);

    // A lost ship: a tap on the field goes on with the next.
    await loseShipByTouch(page);
    // (What is left of the ship fades over a few frames more, the later it went.)
    let lost = await shot(page, 'touch-ship-lost');
    for (let look = 0; look < 20 && countPixels(lost, 384, 284, 32, 32).lit >= 60; ++look) {
      await page.waitFrames(5);
      lost = await shot(page, 'touch-ship-lost');
    }
    expect(countPixels(lost, 384, 284, 32, 32).lit < 60, 'the ship is still there after overheating');
    await page.tap(...fieldPoint(page, 400, 400));
    await page.waitFrames(20);
    expect(countPixels(await shot(page, 'touch-continued'), 384, 284, 32, 32).lit >= 60, 'no ship after a tap on the prompt');

    // The last ship lost: the name from the letter picker (up twice: B; right; up: A), OK.
    await loseShipByTouch(page);
    await page.tap(...fieldPoint(page, 400, 400));
    await page.waitFrames(20);
    await loseShipByTouch(page);
    const picking = await expectControlsFit(page, 'the name entry', {besideField: true});
    for (const name of ['Next letter', 'Next letter', 'Cursor right', 'Next letter']) await tapControl(page, name);
    await shot(page, 'touch-name');
    expect(picking.includes('OK') && picking.includes('Keyboard'), `the name entry's controls: ${picking}`);
    await tapControl(page, 'OK');
    const names = (bytes) => (parseHighScores(bytes) ?? []).map(([, name]) => name);
    const stored = await waitForStored(page, 'highscores.dat', (bytes) => names(bytes).includes('BA'), 10);
    expect(names(stored).includes('BA'), `the table after the name entry: ${JSON.stringify(parseHighScores(stored))}`);
    await page.waitFrames(10);
    await shot(page, 'touch-table');

    // A key: the controls go.
    await page.press('Down');
    expect(await page.evaluate('document.getElementById("touch").hidden'), 'the touch controls stayed after a key');
  },
  // A phone held upright (390 x 844) with a touch screen: the field across the top, every
  // control below it, at least 44 pixels and on the screen, the stick round; the page
  // neither scrolls nor zooms on a double tap; taps open and leave the options screen; a
  // tap on Start starts a game, two fingers turn the ship with the stick while Fire fires,
  // and the high score's name is typed on the phone's own keyboard; turned on its side, the
  // field and the controls move to where they are on a phone held so.
  async touchPortrait(context) {
    const page = await openTouchGame(context, 390, 844);
    await writeStored(page, 'highscores.dat', highScoreBytes(tableBelowZero));
    await reloadTouchGame(page);
    expect(JSON.stringify(page.gameArea) === JSON.stringify({x: 0, y: 0, width: 390, height: 292.5, scale: 800 / 390}),
           `the upright phone's field is at ${JSON.stringify(page.gameArea)}, expected 390 wide at the top`);
    const onTitle = await expectControlsFit(page, 'the title upright', {besideField: true, belowField: true});
    expect(JSON.stringify(onTitle.sort()) === JSON.stringify(['Back', 'OK', 'Stick']), `the title's controls: ${onTitle}`);
    expectBright(await shot(page, 'portrait-title'), 'the title "Vorrakai" upright', 100, 200, 100, 400, 45);
    const stickShape = await page.evaluate('getComputedStyle(document.getElementById("stick")).borderRadius');
    expect(stickShape === '50%', `the stick's corners are ${stickShape}, not round`);

    // Two taps in a row on the empty page between the field and the controls: no zoom, no
    // scrolling.
    await page.fingerDown(9, 195, 500);
    await page.fingerUp(9);
    await page.fingerDown(9, 195, 500);
    await page.fingerUp(9);
    await page.waitFrames(10);
    const view = await page.evaluate('[visualViewport.scale, scrollX, scrollY, visualViewport.offsetLeft, visualViewport.offsetTop]');
    expect(JSON.stringify(view) === '[1,0,0,0,0]', `after a double tap the page is zoomed or moved: ${view}`);

    // The options screen by taps: Options on the title, then its Exit.
    await page.tap(...fieldPoint(page, 400, 265));
    await page.waitFrames(10);
    const optionsShown = await shot(page, 'portrait-options');
    expectBright(optionsShown, 'the options screen\'s Exit after a tap on Options', 30, 550, 445, 60, 30);
    await page.tap(...fieldPoint(page, 600, 460));
    await page.waitFrames(10);
    expectBright(await shot(page, 'portrait-options-left'), 'the title after a tap on Exit', 100, 200, 100, 400, 45);

    await page.tap(...fieldPoint(page, 400, 222));  // Start
    await page.waitFrames(20);
    expectBright(await shot(page, 'portrait-play'), 'the heads-up text after a tap on Start upright', 60, 20, 10, 180, 40);
    const inPlay = await expectControlsFit(page, 'in play upright', {besideField: true, belowField: true});
    expect(JSON.stringify(inPlay.sort()) === JSON.stringify(['Fire', 'Menu', 'Pause', 'Shield', 'Stick']),
           `the controls in play upright: ${inPlay}`);

    // The stick below the field turns the ship while Fire fires, as on its side.
    const still = await shot(page, 'portrait-still');
    await turnWhileFiring(page);
    expect(differingPixels(shipSquare(still), shipSquare(await shot(page, 'portrait-turned'))) > 50,
           'the stick did not turn the ship upright');

    // The last ship lost with a high score: the name typed on the phone's own keyboard,
    // which the Keyboard control raises (the field it types into has the focus), and kept
    // with its Enter.
    for (let ship = 0; ship < 3; ++ship) {
      await loseShipByTouch(page);
      if (ship < 2) {
        await page.tap(...fieldPoint(page, 400, 400));
        await page.waitFrames(20);
      }
    }
    await expectControlsFit(page, 'the name entry upright', {besideField: true, belowField: true});
    await tapControl(page, 'Keyboard');
    await page.waitFor('document.activeElement === document.getElementById("name-field")', 5,
                       'the name field to take the focus for the phone\'s keyboard');
    await page.send('Input.insertText', {text: 'Zed'});
    await page.waitFrames(3);
    await shot(page, 'portrait-name-typed');
    await page.press('Enter');
    const names = (bytes) => (parseHighScores(bytes) ?? []).map(([, name]) => name);
    const stored = await waitForStored(page, 'highscores.dat', (bytes) => names(bytes).includes('ZED'), 10);
    expect(names(stored).includes('ZED'), `the table after a name typed on the phone: ${JSON.stringify(parseHighScores(stored))}`);
    expect(!(await page.evaluate('document.getElementById("touch").hidden')), 'the phone\'s keys hid the touch controls');

    // The phone turned on its side: the field and the controls move to their places then.
    await page.send('Emulation.setDeviceMetricsOverride', {width: 844, height: 390, deviceScaleFactor: 1, mobile: true});
    await page.waitFor('document.getElementById("canvas").getBoundingClientRect().width === 520', 5,
                       'the field to fit the phone turned on its side');
    await page.waitFrames(3);
    const turnedField = await page.evaluate('(() => { const r = document.getElementById("canvas").getBoundingClientRect(); ' +
                                            'return [r.left, r.top, r.width, r.height]; })()');
    expect(JSON.stringify(turnedField) === '[162,0,520,390]', `the field on the phone turned is at ${turnedField}`);
    await expectControlsFit(page, 'the phone turned on its side', {besideField: true});
  },
};

// The scenarios of the page served by the score server, and what they need of the native build.
const scoresScenarios = new Set(['worldTable', 'worldTableNotSent']);
const scoresPrograms = ['vorrakai-scores', 'vorrakai', 'reference_pictures'];

const {server, address} = await startServer();
let browser = null;
let failed = 0;
try {
  browser = await Browser.launch();
  for (const [name, scenario] of Object.entries(scenarios)) {
    if (only.length && !only.includes(name)) continue;
    const needsScores = scoresScenarios.has(name);
    const absent = needsScores ? scoresPrograms.filter((program) => !fs.existsSync(nativeProgram(program))) : [];
    if (absent.length) {
      console.log(`SKIP web.${name}: no ${absent.join(', ')} in ${nativeBuildDir} (the native build with its ` +
                  'tests and score server, tools/build.sh default build; VORRAKAI_NATIVE_BUILD_DIR names another)');
      continue;
    }
    // Each scenario in a browser context of its own: fresh storage, as a first visit.
    const {browserContextId} = await browser.send('Target.createBrowserContext');
    const context = {browser, address, pages: [], browserContextId, scores: null};
    const started = Date.now();
    try {
      // A score server of its own, with an empty table.
      if (needsScores) context.scores = await startScoresServer();
      await scenario(context);
      console.log(`PASS web.${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL web.${name}: ${error instanceof Failure ? error.message : error.stack}`);
      for (const page of context.pages) if (page.console.length) console.log(page.console.join('\n'));
      if (context.scores) console.log(`The score server's log:\n${context.scores.log}`);
    } finally {
      await browser.send('Target.disposeBrowserContext', {browserContextId}).catch(() => {});
      if (context.scores) await stopScoresServer(context.scores);
    }
  }
} finally {
  // Each is stopped whatever became of the other.
  if (browser) await browser.close().catch((error) => console.log(`closing the browser: ${error.message}`));
  server.kill();
}
process.exit(failed ? 1 : 0);
