// Keeps the page's own files so that it starts with the network gone. The
// assembly writes the list and a version named after the files' contents:
// a new build installs a new cache and the old one is dropped.
const version = 'xrom7k-@VERSION@';
const files = '@FILES@';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(version)
    .then((cache) => cache.addAll(['./', ...files]))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== version).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// Only the page's own files are answered, from the cache first.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin)
    return;
  event.respondWith(caches.open(version)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
