"use strict";
// The page's service worker: after the first visit the page's files come from
// a cache of their own, so the page opens at once and works offline. The
// build writes its version into the cache's name; a new build is a new
// worker, which fills a new cache, takes over and removes the old ones.
const version = "@VERSION@";
const cachename = "pado-" + version;
const files = ["./", "index.html", "compile.js", "page.js", "page.css", "pado.js", "pado.wasm",
  "manifest.webmanifest", "favicon.png", "icon-192.png", "icon-512.png",
  "icon-maskable-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cachename)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, {cache: "reload"}))))
    .then(() => self.skipWaiting()));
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
