// Keeps the page's files, so that after one visit objedit starts with no
// network at all. Each load asks the network first, so that a new version
// is taken as soon as it is there, and falls back to the files kept.
"use strict";

const kCache = "objedit-site";
const kFiles = ["./", "index.html", "objedit-page.js", "objedit.css", "objedit.js", "objedit.wasm",
                "manifest.webmanifest", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(event.request);
      if (response.ok) await cache.put(event.request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(event.request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
