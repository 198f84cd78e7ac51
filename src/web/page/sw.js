"use strict";
// The page's service worker: after the first visit the page's files come from
// a cache of their own, so the page opens at once and works offline. The
// build writes its version into the cache's name and the SHA-256 of each of
// its files beside the file's name (tools/web-worker.py); a new build is a
// new worker, which fills a new cache, takes over and removes the old ones.
const version = "@VERSION@";
const cachename = "pado-" + version;
const files = "@FILES@";

// Each file as the page just loaded it: from the browser's HTTP cache, which
// the first visit filled a moment ago, so nothing is downloaded twice. The
// hash refuses an older build's copy there (one the host let the browser keep
// a while); that file alone then comes from the network, as the host has it.
function fetchfile(address, integrity) {
  return fetch(address, {integrity}).catch(() => fetch(address, {cache: "reload"}));
}
// The page's own address (any query, as ?sample=first) holds index.html in the
// HTTP cache when the page was opened by it rather than as index.html.
async function fetchpage(integrity) {
  const scope = new URL(self.registration.scope);
  const pages = (await self.clients.matchAll({type: "window", includeUncontrolled: true}))
    .map((client) => new URL(client.url))
    .filter((url) => url.origin === scope.origin &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + "index.html"));
  for (const url of pages) {
    try {
      return await fetch(url.href, {integrity});
    } catch (error) {
      // Another build's page, or not the page at all: the next way.
    }
  }
  return fetchfile("index.html", integrity);
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cachename);
    await Promise.all(Object.entries(files).map(async ([name, integrity]) => {
      const response = await (name === "index.html" ? fetchpage(integrity)
        : fetchfile(name, integrity));
      if (!response.ok) throw new Error(name + ": " + response.status);
      await cache.put(name, response);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("pado-") &&
      name !== cachename).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  // The page under any query (?sample=first) is the one page.
  const lookup = request.mode === "navigate"
    ? caches.match("index.html", {cacheName: cachename})
    : caches.match(request, {cacheName: cachename, ignoreSearch: true});
  event.respondWith(lookup.then((cached) => cached || fetch(request)));
});
