// The browser's figures: the playing frames of bench/frame_times.cpp run as a page in
// headless Chromium, and the time from loading the game's page to its first title picture.
// Prints the same lines as the native program, then "first_picture_ms" lines, one per load.
//   node bench/web_frames.mjs BUILD_WEB_DIR [LOADS] [ADDRESS]
// With ADDRESS (http://127.0.0.1:PORT/) it uses that server; without, it starts its own and
// stops it at the end.
import {spawn} from 'node:child_process';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {Browser} from '../tests/web/cdp.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] ?? path.join(sourceDir, 'build-web'));
const loads = Number(process.argv[3] ?? 3);
let address = process.argv[4];

let server = null;
let browser = null;
try {
  if (!address) {
    server = spawn(process.execPath, [path.join(sourceDir, 'web/serve.mjs'), buildDir, '0'],
                   {env: {...process.env, VORRAKAI_SERVE_QUIET: '1'}, stdio: ['ignore', 'pipe', 'inherit']});
    address = await new Promise((resolve, reject) => {
      server.stdout.once('data', (chunk) => resolve(chunk.toString().trim()));
      server.once('exit', () => reject(new Error('the page server did not start')));
    });
  }
  browser = await Browser.launch();
  // The frames as this machine's processor runs them, then with Chromium slowing it four
  // times over, about a phone's: those lines are the world's name with "-slowed4x" after it.
  for (const [rate, suffix] of [[1, ''], [4, '-slowed4x']]) {
    const bench = await browser.newPage();
    if (rate !== 1) await bench.send('Emulation.setCPUThrottlingRate', {rate});
    await bench.navigate(address + 'bench/vorrakai_frame_times.html');
    await bench.waitFor('document.body && /ordinary median_ms/.test(document.body.innerText + " " + ' +
                        '(document.getElementById("output") ? document.getElementById("output").value : ""))',
                        600 * rate, 'the benchmark page to finish');
    for (const line of bench.console) {
      if (/median_ms/.test(line)) console.log(line.trim().replace(/^(\S+)/, `$1${suffix}`));
    }
    await browser.send('Target.closeTarget', {targetId: bench.targetId});
  }

  for (let load = 0; load < loads; ++load) {
    const page = await browser.newPage();
    await page.navigate(address);
    await page.waitFor('typeof Module === "object" && Module.framesShown >= 1', 30, 'the first picture');
    console.log(`first_picture_ms ${(await page.evaluate('Module.firstFrameMs')).toFixed(0)}`);
    await browser.send('Target.closeTarget', {targetId: page.targetId});
  }
} finally {
  // Each part is stopped whatever became of the other.
  if (browser) await browser.close().catch((error) => console.error(`closing the browser: ${error.message}`));
  if (server) server.kill();
}
