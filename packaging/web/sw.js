// SPDX-License-Identifier: GPL-3.0-or-later
// wixa's service worker: keeps one build of the site, whole, so that the
// game starts and plays with no network.
//
// The build writes in its version and every file of the site with its
// SHA-256 (packaging/web/web_app.py): a new build is a new worker, which
// the browser fetches on the next visit. It installs beside the old one,
// copying every file into a cache of its own and checking each against
// its digest, so that a file of another build (a host half-way through an
// upload, a stale cache on the way) fails the install instead of mixing
// in: the old build then stays, and the next visit tries again. It takes
// over only once no page of the old build is open (it neither skips the
// wait nor claims pages), so a game under way is never cut off or
// reloaded; the visit after that is the new build's, whole, and the old
// build's cache goes.
//
// It answers from the cache first, and asks the network only for what the
// build does not hold. It stores nothing but the site's files.
"use strict";

const VERSION = "@VERSION@";
// [path relative to this worker, SHA-256 in hex, the address the page
// asks for it by]
const FILES = @FILES@;

// Caches belong to the origin, and two copies of the site may live in
// two folders of one host: each keeps to the caches of its own scope.
const SCOPE = self.registration.scope;
const PREFIX = `wixa ${SCOPE} `;
const CACHE = PREFIX + VERSION;

const hex = buffer => Array.from(new Uint8Array(buffer), byte => byte.toString(16).padStart(2, "0")).join("");

// A site file's cache key: its address without the query (the page names
// its files with the build, ?v=...) and a folder as its index.html.
const key = url => {
  const address = new URL(url);
  address.search = "";
  address.hash = "";
  if (address.pathname.endsWith("/"))
    address.pathname += "index.html";
  return address.href;
};

const copy = async (cache, [path, digest, address]) => {
  // By the page's own address, so that on a first visit the HTTP cache
  // holds what the page has just loaded, and asked again of the host it
  // answers "not modified": never an older copy taken on trust.
  const url = new URL(address, SCOPE).href;
  const response = await fetch(url, { cache: "no-cache" });
  if (!response.ok)
    throw new Error(`${path}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  const found = hex(await crypto.subtle.digest("SHA-256", body));
  if (found !== digest)
    throw new Error(`${path} is not of build ${VERSION}`);
  // The body as the browser decoded it: a host's Content-Encoding and
  // Content-Length described the bytes on the wire, not these.
  const headers = new Headers(response.headers);
  headers.delete("Content-Encoding");
  headers.delete("Content-Length");
  await cache.put(key(url), new Response(body, { status: 200, statusText: "OK", headers }));
};

self.addEventListener("install", event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(FILES.map(file => copy(cache, file)));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

self.addEventListener("activate", event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE)
        await caches.delete(name);
    }
  })());
});

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(SCOPE))
    return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(key(request.url));
    return kept || fetch(request);
  })());
});
