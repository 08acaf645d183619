// A small static file server for the browser build: `node web/serve.mjs FOLDER [PORT]`
// serves the page in FOLDER at http://127.0.0.1:PORT/ (8000 by default) until Ctrl+C.
//
// - Only the files the build lists in FOLDER/served-files.txt are served (the page, its
//   script, its WebAssembly, its icon): never the rest of a build folder (CMake's cache with
//   this machine's paths, logs, libraries). Anything else is "not found".
// - Only requests for this server by its own name (Host 127.0.0.1:PORT or localhost:PORT) are
//   answered, so that a web page whose own name was pointed at this machine (DNS rebinding)
//   cannot read the files.
// - Each answer carries a validator (ETag and Last-Modified): a reload that finds a file
//   unchanged gets "304 Not Modified" instead of the file; the large ones go gzipped to a
//   browser that takes that.
// - A file that cannot be read (removed, or no permission) is an error for that request
//   only; the server goes on.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const root = path.resolve(process.argv[2] ?? '.');
const wantedPort = Number(process.argv[3] ?? 8000);
let port = wantedPort;  // the one listened on (port 0 asks for any free one)
const listFile = path.join(root, 'served-files.txt');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// Files at least this large go gzipped (the page's script and WebAssembly), unless they are
// compressed already (PNG).
const gzipFrom = 8 * 1024;
const compressible = new Set(['.html', '.js', '.wasm', '.webmanifest']);

// The served paths, as "/index.html", read anew when the build has written the list again.
let served = {stamp: null, paths: new Set()};
function servedPaths() {
  let stamp;
  try {
    const status = fs.statSync(listFile);
    stamp = `${status.mtimeMs}:${status.size}`;
  } catch {
    return new Set();
  }
  if (stamp !== served.stamp) {
    let text = '';
    try {
      text = fs.readFileSync(listFile, 'utf8');
    } catch {
      return new Set();
    }
    const paths = new Set();
    for (const line of text.split('\n')) {
      const name = line.trim();
      // Plain relative paths only: a line that climbs out of the folder is not served.
      if (!name || name.startsWith('#') || path.isAbsolute(name) || name.split('/').includes('..')) continue;
      paths.add('/' + name);
    }
    served = {stamp, paths};
  }
  return served.paths;
}

// The gzipped bytes of each large file, kept while the file stays as it is.
const gzipped = new Map();

function answer(response, status, text, headers = {}) {
  response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text),
                              ...headers});
  response.end(text);
}

function allowedHost(host) {
  return host === `127.0.0.1:${port}` || host === `localhost:${port}`;
}

async function serve(request, response) {
  if (!allowedHost(request.headers.host)) return answer(response, 421, 'this server answers only for itself\n');
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    return answer(response, 405, 'only GET and HEAD\n', {Allow: 'GET, HEAD'});
  }
  let wanted;
  try {
    wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    return answer(response, 400, 'bad request\n');
  }
  if (wanted === '/') wanted = '/index.html';
  if (!servedPaths().has(wanted)) return answer(response, 404, 'not found\n');

  // The file is opened once, and what is sent is what that opening reads, whatever happens
  // at its name meanwhile.
  const file = path.join(root, wanted);
  let handle;
  try {
    handle = await fs.promises.open(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch (error) {
    return answer(response, error.code === 'ENOENT' ? 404 : 403, error.code === 'ENOENT' ? 'not found\n' : 'cannot read it\n');
  }
  try {
    const status = await handle.stat();
    if (!status.isFile()) return answer(response, 404, 'not found\n');
    const extension = path.extname(file);
    const tag = `"${status.size.toString(16)}-${Math.floor(status.mtimeMs).toString(16)}"`;
    const modified = new Date(Math.floor(status.mtimeMs / 1000) * 1000);
    const headers = {
      'Content-Type': types[extension] ?? 'application/octet-stream',
      // Asked again at each load (a rebuilt game is picked up by a reload), but a file that
      // has not changed is not sent again.
      'Cache-Control': 'no-cache',
      'ETag': tag,
      'Last-Modified': modified.toUTCString(),
      'X-Content-Type-Options': 'nosniff',
    };
    const zippable = compressible.has(extension) && status.size >= gzipFrom;
    if (zippable) headers['Vary'] = 'Accept-Encoding';
    if (notModified(request, tag, modified)) {
      response.writeHead(304, headers);
      return response.end();
    }
    let body;
    const bytes = await handle.readFile();
    if (zippable && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      const key = `${file}:${tag}`;
      let zipped = gzipped.get(key);
      if (!zipped) {
        zipped = await new Promise((resolve, reject) =>
          zlib.gzip(bytes, {level: 6}, (error, result) => error ? reject(error) : resolve(result)));
        for (const old of gzipped.keys()) if (old.startsWith(file + ':')) gzipped.delete(old);
        gzipped.set(key, zipped);
      }
      headers['Content-Encoding'] = 'gzip';
      body = zipped;
    } else {
      body = bytes;
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  } finally {
    await handle.close().catch(() => {});
  }
}

// Whether the browser's copy is the current one: If-None-Match decides when it is given.
function notModified(request, tag, modified) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) return match.split(',').some((each) => each.trim().replace(/^W\//, '') === tag);
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && modified.getTime() <= since;
}

if (!fs.existsSync(listFile)) {
  console.error(`No page to serve in ${root} (no served-files.txt): build it first, with tools/web/build.sh.`);
  process.exit(1);
}

const server = http.createServer((request, response) => {
  serve(request, response).catch((error) => {
    // A read that failed half way: this answer is lost, the server is not.
    console.error(`Vorrakai's server: ${request.url}: ${error.message}`);
    if (!response.headersSent) answer(response, 500, 'cannot read it\n');
    else response.destroy();
  });
});

server.on('error', (error) => {
  console.error(`Cannot serve on 127.0.0.1:${wantedPort}: ${error.message}`);
  process.exit(1);
});
server.listen(wantedPort, '127.0.0.1', () => {
  port = server.address().port;
  const address = `http://127.0.0.1:${port}/`;
  console.log(process.env.VORRAKAI_SERVE_QUIET ? address : `Vorrakai in a browser: open ${address}  (Ctrl+C stops)`);
});
process.on('SIGINT', () => process.exit(0));
process.on('SIGTERM', () => process.exit(0));
