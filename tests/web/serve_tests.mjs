// The page's server (web/serve.mjs), run for real on a folder made here and asked over HTTP:
// it serves only the files the build lists, answers only for its own name, sends validators
// and gzip, and outlives files it cannot read. Run as root, it runs the server as an
// ordinary user (nobody), since root reads any file.
//
//   node tests/web/serve_tests.mjs
//
// Prints each case's result; exits 1 when any failed.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

class Failure extends Error {}
function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// One request; the answer's status, headers and body (as sent, not unzipped).
function ask(port, urlPath, {method = 'GET', host = `127.0.0.1:${port}`, headers = {}} = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({host: '127.0.0.1', port, path: urlPath, method, headers: {Host: host, ...headers}},
                                 (response) => {
                                   const chunks = [];
                                   response.on('data', (chunk) => chunks.push(chunk));
                                   response.on('end', () => resolve({status: response.statusCode,
                                                                     headers: response.headers,
                                                                     body: Buffer.concat(chunks)}));
                                   response.on('error', reject);
                                 });
    request.on('error', reject);
    request.end();
  });
}

// The folder a build would leave: the page's files, listed in served-files.txt, beside the
// build's own files, which are not listed.
function makeFolder() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'vorrakai-serve-'));
  fs.chmodSync(top, 0o755);
  const folder = path.join(top, 'build-web');
  fs.mkdirSync(folder, {mode: 0o755});
  fs.mkdirSync(path.join(folder, 'bench'), {mode: 0o755});
  const files = {
    'served-files.txt': 'index.html\nindex.js\nindex.wasm\nicon.png\nbench/page.html\nlocked.js\ngone.js\n../outside.txt\n',
    'index.html': '<!doctype html><title>Vorrakai</title>\n',
    'index.js': 'console.log("the page");\n',
    // Large and compressible, as the game's WebAssembly is.
    'index.wasm': Buffer.concat(Array.from({length: 4000}, (_, i) => Buffer.from(`\0asm block ${i % 97} `))),
    'icon.png': Buffer.from('89504e470d0a1a0a', 'hex'),
    'bench/page.html': '<!doctype html><title>bench</title>\n',
    'locked.js': 'nobody may read this\n',
    'gone.js': 'removed in a moment\n',
    'CMakeCache.txt': 'CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/vorrakai\n',
    'last-build.log': 'a build log\n',
    'libvorrakai_platform.a': '!<arch>\n',
  };
  for (const [name, contents] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), contents, {mode: 0o644});
  fs.writeFileSync(path.join(top, 'outside.txt'), 'beside the folder\n', {mode: 0o644});
  fs.chmodSync(path.join(folder, 'locked.js'), 0o000);
  // The server's own copy, where an ordinary user may read it.
  fs.copyFileSync(path.join(sourceDir, 'web/serve.mjs'), path.join(top, 'serve.mjs'));
  fs.chmodSync(path.join(top, 'serve.mjs'), 0o644);
  return {top, folder};
}

async function startServer(top, folder) {
  const command = [process.execPath, path.join(top, 'serve.mjs'), folder, '0'];
  // Root reads any file: the unreadable one is only unreadable to an ordinary user.
  if (process.getuid && process.getuid() === 0) command.unshift('setpriv', '--reuid=65534', '--regid=65534', '--clear-groups');
  const server = spawn(command[0], command.slice(1), {env: {...process.env, VORRAKAI_SERVE_QUIET: '1'},
                                                      stdio: ['ignore', 'pipe', 'pipe']});
  let log = '';
  server.stderr.on('data', (chunk) => { log += chunk; });
  const address = await new Promise((resolve, reject) => {
    server.stdout.once('data', (chunk) => resolve(chunk.toString().trim()));
    server.once('exit', (code) => reject(new Error(`the server ended at once (${code}): ${log}`)));
  });
  return {server, port: Number(new URL(address).port), log: () => log};
}

const cases = {
  // The page's files, and nothing else of the build folder, nor anything outside it.
  async onlyThePagesFiles({port, folder}) {
    const page = await ask(port, '/');
    expect(page.status === 200 && page.body.equals(fs.readFileSync(path.join(folder, 'index.html'))),
           `/ answered ${page.status}`);
    expect(page.headers['content-type'] === 'text/html; charset=utf-8', `/ came as ${page.headers['content-type']}`);
    for (const [wanted, type] of [['/index.js', 'text/javascript'], ['/index.wasm', 'application/wasm'],
                                  ['/icon.png', 'image/png'], ['/bench/page.html', 'text/html']]) {
      const answer = await ask(port, wanted);
      expect(answer.status === 200 && answer.headers['content-type'].startsWith(type),
             `${wanted} answered ${answer.status} as ${answer.headers['content-type']}`);
    }
    for (const wanted of ['/CMakeCache.txt', '/last-build.log', '/libvorrakai_platform.a', '/served-files.txt',
                          '/../outside.txt', '/%2e%2e/outside.txt', '/bench/../CMakeCache.txt', '/bench/', '/nothing.js']) {
      const answer = await ask(port, wanted);
      expect(answer.status === 404, `${wanted} answered ${answer.status}`);
      expect(!/someone|beside the folder|build log/.test(answer.body.toString()), `${wanted} gave its contents away`);
    }
    for (const method of ['POST', 'PUT', 'DELETE']) {
      const answer = await ask(port, '/index.html', {method});
      expect(answer.status === 405, `${method} answered ${answer.status}`);
    }
  },

  // Asked under another name (a page whose own address was pointed at this machine), the
  // server answers nothing of the game's.
  async onlyForItsOwnName({port}) {
    for (const host of [`127.0.0.1:${port}`, `localhost:${port}`]) {
      const answer = await ask(port, '/index.js', {host});
      expect(answer.status === 200, `Host ${host} answered ${answer.status}`);
    }
    for (const host of [`attacker.example:${port}`, 'attacker.example', `127.0.0.1:${port + 1}`, '127.0.0.1',
                        `localhost.attacker.example:${port}`]) {
      const answer = await ask(port, '/index.js', {host});
      expect(answer.status === 421 || answer.status === 403, `Host "${host}" answered ${answer.status}`);
      expect(!answer.body.includes('the page'), `Host "${host}" got the file`);
    }
    // No Host at all (an HTTP/1.0 request) names nobody.
    const raw = await new Promise((resolve, reject) => {
      const socket = net.connect(port, '127.0.0.1', () => socket.end('GET /index.js HTTP/1.0\r\n\r\n'));
      let text = '';
      socket.on('data', (chunk) => { text += chunk; });
      socket.on('end', () => resolve(text));
      socket.on('error', reject);
    });
    expect(/^HTTP\/1\.[01] (421|403) /.test(raw) && !raw.includes('the page'), `no Host answered ${raw.split('\r\n')[0]}`);
  },

  // A reload of an unchanged file gets "304 Not Modified"; a changed one comes anew.
  async validators({port, folder}) {
    const first = await ask(port, '/index.js');
    const tag = first.headers.etag, modified = first.headers['last-modified'];
    expect(first.status === 200 && tag && modified, `no validators: ${JSON.stringify(first.headers)}`);
    for (const headers of [{'If-None-Match': tag}, {'If-None-Match': `"other", ${tag}`}, {'If-Modified-Since': modified}]) {
      const again = await ask(port, '/index.js', {headers});
      expect(again.status === 304 && again.body.length === 0, `${JSON.stringify(headers)} answered ${again.status}`);
    }
    const other = await ask(port, '/index.js', {headers: {'If-None-Match': '"other"'}});
    expect(other.status === 200, `another tag answered ${other.status}`);
    fs.writeFileSync(path.join(folder, 'index.js'), 'console.log("the page, rebuilt");\n');
    const rebuilt = await ask(port, '/index.js', {headers: {'If-None-Match': tag}});
    expect(rebuilt.status === 200 && rebuilt.body.toString().includes('rebuilt'),
           `the rebuilt file answered ${rebuilt.status}: ${rebuilt.body}`);
    expect(rebuilt.headers.etag !== tag, 'the rebuilt file has the old tag');
  },

  // The large files go gzipped to a browser that takes it, whole; small ones and browsers
  // that do not take it get them as they are.
  async gzip({port, folder}) {
    const wasm = fs.readFileSync(path.join(folder, 'index.wasm'));
    const zipped = await ask(port, '/index.wasm', {headers: {'Accept-Encoding': 'gzip, deflate, br'}});
    expect(zipped.status === 200 && zipped.headers['content-encoding'] === 'gzip',
           `index.wasm came ${zipped.headers['content-encoding'] ?? 'not zipped'}`);
    expect(zlib.gunzipSync(zipped.body).equals(wasm), 'the gzipped index.wasm is not the file');
    expect(zipped.body.length < wasm.length / 4, `gzipped to ${zipped.body.length} of ${wasm.length} bytes`);
    expect(Number(zipped.headers['content-length']) === zipped.body.length, 'a wrong Content-Length');
    expect(/accept-encoding/i.test(zipped.headers.vary ?? ''), 'no "Vary: Accept-Encoding"');
    const again = await ask(port, '/index.wasm', {headers: {'Accept-Encoding': 'gzip', 'If-None-Match': zipped.headers.etag}});
    expect(again.status === 304, `the unchanged gzipped file answered ${again.status}`);
    const plain = await ask(port, '/index.wasm');
    expect(plain.status === 200 && !plain.headers['content-encoding'] && plain.body.equals(wasm),
           'index.wasm without gzip asked for is not the file as it is');
    const small = await ask(port, '/index.html', {headers: {'Accept-Encoding': 'gzip'}});
    expect(!small.headers['content-encoding'], 'a small file came gzipped');
  },

  // A file that cannot be read, or is gone, is an error for that request only: the server
  // answers the next one, and many while a file comes and goes under it.
  async readErrors({port, folder}) {
    const locked = await ask(port, '/locked.js');
    expect(locked.status === 403 && !locked.body.includes('nobody may'), `the unreadable file answered ${locked.status}`);
    const gone = path.join(folder, 'gone.js');
    expect((await ask(port, '/gone.js')).status === 200, 'gone.js is not there to begin with');
    fs.unlinkSync(gone);
    const missing = await ask(port, '/gone.js');
    expect(missing.status === 404, `the removed file answered ${missing.status}`);
    // Removed and written again while it is asked for, over and over.
    let churning = true;
    const churn = (async () => {
      for (let round = 0; churning; ++round) {
        if (round % 2) fs.rmSync(gone, {force: true});
        else fs.writeFileSync(gone, 'back again\n'.repeat(1 + (round % 5000)));
        await new Promise((resolve) => setImmediate(resolve));
      }
    })();
    const statuses = new Set();
    for (let request = 0; request < 300; ++request) statuses.add((await ask(port, '/gone.js')).status);
    churning = false;
    await churn;
    expect([...statuses].every((status) => status === 200 || status === 404), `answers while it churned: ${[...statuses]}`);
    const page = await ask(port, '/index.html');
    expect(page.status === 200, `after the read errors / answered ${page.status}`);
  },
};

let failed = 0;
const {top, folder} = makeFolder();
const {server, port, log} = await startServer(top, folder);
try {
  for (const [name, check] of Object.entries(cases)) {
    try {
      await check({port, folder});
      console.log(`PASS serve.${name}`);
    } catch (error) {
      ++failed;
      console.log(`FAIL serve.${name}: ${error instanceof Failure ? error.message : error.stack}`);
    }
    if (server.exitCode !== null || server.signalCode !== null) {
      ++failed;
      console.log(`FAIL serve.${name}: the server ended (${server.exitCode ?? server.signalCode}): ${log()}`);
      break;
    }
  }
} finally {
  server.kill();
  fs.rmSync(top, {recursive: true, force: true});
}
process.exit(failed ? 1 : 0);
