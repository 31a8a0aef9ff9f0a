// The page's service worker, for two things:
//
// - It gives the page the two response headers that make it cross-origin
//   isolated, for a host that cannot set headers of its own: a browser lends
//   WebAssembly threads (SharedArrayBuffer) only to an isolated page. The
//   page registers this worker and, where it was not isolated, loads itself
//   once more; from then on every response of its own origin passes through
//   here and comes with them.
// - It keeps the build's files, so that the show plays without the network
//   after a first visit. They are kept under the build's version, which the
//   build writes into this file with their names: a new build is a new
//   worker, which fetches the new files, takes over and drops the old ones
//   (the page then loads itself again where the show has not begun). Every
//   other answer of the origin comes from the network.
//
// Answers from other origins pass untouched (the page asks for none).

// The build's files and their version, written in as the page is built.
const build = { version: 'unbuilt', files: [] };
const keptName = `morvane-${build.version}`;
const page = 'index.html';

// The build's file that `request` asks for, by its name, or null.
function buildFile(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' && (name === '' || name === page)) return page;
  return build.files.includes(name) && !url.search ? name : null;
}

// The file fetched fresh from the host, never from the browser's HTTP
// cache, which may still hold the build before.
function fetchFresh(name) {
  return fetch(new URL(name, self.registration.scope), { cache: 'no-cache' });
}

function isolate(response) {
  if (response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

// A file kept, or else fetched and kept for the next time.
async function fromKept(name) {
  const kept = await caches.open(keptName);
  const found = await kept.match(name);
  if (found) return isolate(found);
  const response = await fetchFresh(name);
  if (response.ok) await kept.put(name, response.clone());
  return isolate(response);
}

// Every file kept at once; one the network does not give now is kept when
// the page next asks for it. The headers matter more than the files: the
// worker starts all the same.
async function keepFiles() {
  const kept = await caches.open(keptName);
  const results = await Promise.allSettled(
    build.files.map(async (name) => {
      const response = await fetchFresh(name);
      if (!response.ok) throw new Error(`${name}: ${response.status}`);
      await kept.put(name, response);
    }),
  );
  const failed = results.filter((result) => result.status === 'rejected');
  if (failed.length) console.warn(`morvane: ${failed.length} of the page's files could not be kept for offline use`);
}

async function dropOldBuilds() {
  for (const name of await caches.keys()) if (name.startsWith('morvane-') && name !== keptName) await caches.delete(name);
}

self.addEventListener('install', (event) => event.waitUntil(keepFiles().then(() => self.skipWaiting())));
self.addEventListener('activate', (event) => event.waitUntil(dropOldBuilds().then(() => self.clients.claim())));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  // A request the browser may only answer from its cache cannot be fetched here.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  const name = request.method === 'GET' ? buildFile(request) : null;
  event.respondWith(name ? fromKept(name) : fetch(request).then(isolate));
});
