// Keeps the page's files, so that once loaded it opens again with its server gone (and so can
// be installed as an app). Every request goes to the server first, so that a new build is seen
// at once; only when the server cannot be reached is the kept copy given.

const cacheName = 'trazolin-@PROJECT_VERSION@';
// The page's address and every file of the page, as the build lists them.
const pageFiles = ['./', @PAGE_FILE_NAMES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(pageFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

async function fromServerOrKept(request) {
  const cache = await caches.open(cacheName);
  // A file is kept once whatever the query of its address, which names a run, not a file.
  const url = new URL(request.url);
  const file = url.origin + url.pathname;
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(file, response.clone());
    return response;
  } catch (error) {
    const kept = await cache.match(file);
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(fromServerOrKept(event.request));
});
