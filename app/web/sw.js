// The page's service worker: the game starts offline after its first visit. Each build has its
// own cache, named by the build's id; the page asks for the build's files with that id in the
// address, so a new build's files are fetched and cached afresh and the old cache is dropped.
// The page itself comes from the network when there is one (that is how a new build is found)
// and from the cache when there is none.
'use strict';
const kBuild = '@SHOPGAME_BUILD@';
const kCache = 'shopgame-' + kBuild;
const kFiles = ['./', 'manifest.webmanifest', 'shopgame.js?v=' + kBuild, 'shopgame.wasm?v=' + kBuild,
                'shopgame.data?v=' + kBuild@SHOPGAME_ICON_FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) { return cache.addAll(kFiles); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.startsWith('shopgame-') && n !== kCache; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate' || url.pathname.endsWith('/index.html')) {
    // Network first, so that a new build is seen; the cached page when offline.
    event.respondWith(fetch(request).then(function (response) {
      if (response.ok) {
        const copy = response.clone();
        caches.open(kCache).then(function (cache) { cache.put('./', copy); });
      }
      return response;
    }).catch(function () {
      return caches.match('./').then(function (cached) { return cached || Response.error(); });
    }));
    return;
  }
  // The build's files never change under their address: the cache first.
  event.respondWith(caches.match(request).then(function (cached) {
    if (cached) return cached;
    return fetch(request).then(function (response) {
      if (response.ok && url.searchParams.get('v') === kBuild) {
        const copy = response.clone();
        caches.open(kCache).then(function (cache) { cache.put(request, copy); });
      }
      return response;
    });
  }));
});
