// The service worker: keeps this version's files so that the game starts without a network.
// tools/web-dist writes the version and the file list below.
//
// - Installing copies every file into a cache named after the version; a file some older version
//   already holds (the same content-named file) is copied from there, and the others come from the
//   browser's HTTP cache when the page has just loaded them, so an update downloads little.
// - The page itself is asked of the network first (a new build is seen on the next online start)
//   and taken from the cache when the network fails or takes over NETWORK_WAIT_MS; the versioned
//   files come from the cache.
// - Activating deletes the caches of other versions. The player's progress lives in IndexedDB,
//   which this worker never touches.
const VERSION = '';
const FILES = [];
const CACHE = 'teleport-blade-' + VERSION;
const NETWORK_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const name of FILES) {
      const request = new Request(name, { cache: name === './' ? 'no-cache' : 'default' });
      const kept = name === './' ? null : await caches.match(request);
      const response = kept || await fetch(request);
      if (!response.ok) throw new Error(name + ': ' + response.status);
      await cache.put(request, response);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('teleport-blade-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The network's answer, or null when it fails or is slower than `ms`.
function fromNetwork(request, ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), ms);
    fetch(request).then((response) => {
      clearTimeout(timer);
      resolve(response);
    }, () => {
      clearTimeout(timer);
      resolve(null);
    });
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith((async () => {
      const response = await fromNetwork(request, NETWORK_WAIT_MS);
      if (response && response.ok) return response;
      const cache = await caches.open(CACHE);
      return (await cache.match('./')) || response || Response.error();
    })());
    return;
  }
  const path = request.url.slice(self.registration.scope.length).split(/[?#]/)[0];
  if (!request.url.startsWith(self.registration.scope) || !path || !FILES.includes(path)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(request, { ignoreSearch: true })) || fetch(request);
  })());
});
