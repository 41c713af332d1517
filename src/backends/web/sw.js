// The page's service worker: it keeps every file of the page (their names carry a hash of their
// bytes), so that the game plays offline after the first visit and can be installed. Each build
// has a cache of its own, named after its files; a new one replaces the old once it is ready.
'use strict';
const VERSION = '@VERSION@';
const FILES = '@FILES@';
const CACHE = 'xelto-' + VERSION;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('xelto-') && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== location.origin) return;
  const scope = new URL(self.registration.scope);
  // The score board's answers beside the page are never the page's files: always the network's.
  if (!url.pathname.startsWith(scope.pathname)) return;
  const page = url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html';
  if (page) {
    // The page itself from the network first (an update shows at once), its copy offline.
    e.respondWith(fetch(e.request).then((r) => {
      if (r.ok) {
        const copy = r.clone();
        caches.open(CACHE).then((c) => c.put('index.html', copy));
      }
      return r;
    }).catch(() => caches.open(CACHE).then((c) => c.match('index.html'))));
    return;
  }
  // Every other file of the page never changes under its name: the copy, else the network.
  e.respondWith(caches.open(CACHE).then((c) => c.match(e.request))
    .then((hit) => hit || fetch(e.request)));
});
