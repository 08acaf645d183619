// The page's service worker: every file of one build of the game kept together under that
// build's version, so that after one visit the game starts with no network. The build
// writes the version and the files (each with its SHA-256) in place of the two marks below
// (cmake/PublishWebPage.cmake).
//
// - A version is kept whole or not at all: each file is fetched past the browser's HTTP
//   cache and compared with its hash, so a server half way through putting a new build in
//   place cannot make one version of files from two builds; such an install fails, and the
//   next visit tries again.
// - A new version waits until no page of the old one is open (the next start), or until a
//   page that has not begun playing asks it to take over and loads itself anew: a page
//   never runs on files of two versions.
// - Only the game's own files come from the cache; anything else (the score server's
//   questions and answers) goes to the network as if there were no worker.
const version = '@VORRAKAI_BUILD@';
const files = @VORRAKAI_FILES@;
const cacheName = 'vorrakai-' + version;
const cachePrefix = 'vorrakai-';

const urlOf = (name) => new URL(name, self.registration.scope).href;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

async function keepThisVersion() {
  const fetched = await Promise.all(files.map(async ({name, sha256: expected}) => {
    const answer = await fetch(urlOf(name), {cache: 'reload', credentials: 'same-origin'});
    if (!answer.ok) throw new Error(`${name}: ${answer.status}`);
    const bytes = await answer.clone().arrayBuffer();
    if ((await sha256(bytes)) !== expected) throw new Error(`${name} is not the file of version ${version}`);
    return [name, answer];
  }));
  // Put in only once every file is here and right.
  await caches.delete(cacheName);
  const cache = await caches.open(cacheName);
  for (const [name, answer] of fetched) await cache.put(urlOf(name), answer);
}

self.addEventListener('install', (event) => { event.waitUntil(keepThisVersion()); });

self.addEventListener('activate', (event) => {
  // The old versions' pages are gone (or are loading themselves anew): their files go.
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName).map((name) => caches.delete(name)))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

const fileNames = new Set(files.map(({name}) => name));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!fileNames.has(name)) return;
  event.respondWith(caches.open(cacheName)
                        .then((cache) => cache.match(urlOf(name)))
                        // A cache the browser has cleared: the network, as on a first visit.
                        .then((kept) => kept || fetch(request)));
});
