// A small static file server for the browser build: `node web/serve.mjs FOLDER [PORT]`
// serves FOLDER at http://127.0.0.1:PORT/ (8000 by default) until Ctrl+C, with the
// content types the page needs (WebAssembly must come as application/wasm). Only files
// inside FOLDER are served; anything else is "not found".
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const root = fs.realpathSync(process.argv[2] ?? '.');
const port = Number(process.argv[3] ?? 8000);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
};

const server = http.createServer((request, response) => {
  let file;
  try {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    file = path.join(root, wanted.endsWith('/') ? wanted + 'index.html' : wanted);
    file = fs.realpathSync(file);
  } catch {
    file = null;
  }
  // A path that leaves the folder (through "..", or a link) is not served.
  if (!file || (file !== root && !file.startsWith(root + path.sep)) || !fs.statSync(file).isFile() ||
      (request.method !== 'GET' && request.method !== 'HEAD')) {
    response.writeHead(404, {'Content-Type': 'text/plain'});
    response.end('not found\n');
    return;
  }
  response.writeHead(200, {
    'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
    'Content-Length': fs.statSync(file).size,
    // A rebuilt game is picked up by a reload.
    'Cache-Control': 'no-cache',
  });
  if (request.method === 'HEAD') return response.end();
  fs.createReadStream(file).pipe(response);
});

server.on('error', (error) => {
  console.error(`Cannot serve on 127.0.0.1:${port}: ${error.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  const address = `http://127.0.0.1:${server.address().port}/`;
  console.log(process.env.VORRAKAI_SERVE_QUIET ? address : `Vorrakai in a browser: open ${address}  (Ctrl+C stops)`);
});
process.on('SIGINT', () => process.exit(0));
process.on('SIGTERM', () => process.exit(0));
