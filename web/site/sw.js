// The site's service worker: it keeps the site's own files (the page, its
// manifests and icons) in a cache of this version, so that the page opens
// and runs with no network after one visit, and it hands a file shared to
// the installed app (the manifest's share_target) to the page.  Nothing of
// the user's file or report is ever put in a cache: a shared file is held in
// this worker's memory until the page takes it.
//
// web/site/build.py fills in the version, the cache's name and the site's
// files with the SHA-256 of each, so that every build has a worker of its
// own bytes (which is how a browser sees that there is a new one).
"use strict";
const VERSION = "@VERSION@";
const CACHE = "@CACHE@";
const CACHE_PREFIX = "soucet-site-";
// The string, quotes and all, is where build.py puts the files' digests (an
// object): the file stays JavaScript before it is filled in.
const FILES = "@FILES@";
const SHARE_ACTION = "@SHARE_ACTION@";

const scope = () => self.registration.scope;
const hex = (buffer) =>
  Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");

// Each of the site's files, fetched past the browser's HTTP cache and kept
// only if it is this version's (a server or a cache on the way may still
// hand out the previous version's page for a while: the install then fails
// and is tried again later, rather than keep a mixture).
async function keep(cache, name) {
  const response = await fetch(new URL(name, scope()), { cache: "no-store" });
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  if (digest !== FILES[name]) throw new Error(`${name} is not this version's (${digest})`);
  await cache.put(new URL(name, scope()), response);
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => Promise.all(Object.keys(FILES).map((name) => keep(cache, name)))),
  );
  // The first version takes over at once (there is no page of another to
  // disturb); a later one waits until the page says that no run is going.
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      // Only the caches of the site's other versions: the page's own (its
      // reports while they are shown) are not this worker's business.
      for (const name of await caches.keys()) {
        if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

// The site's file a request asks for, by its name in FILES, or null.  A
// navigation to the site's folder, with whatever query, is the page.
function siteFile(request) {
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.href.startsWith(scope())) return null;
  const name = url.pathname.slice(new URL(scope()).pathname.length);
  if (request.mode === "navigate" && (name === "" || name === "index.html")) return "index.html";
  return Object.prototype.hasOwnProperty.call(FILES, name) && !url.search ? name : null;
}

// From the cache; where the browser has evicted it (or part of it), from the
// network as if there were no worker, and the site kept again meanwhile
// (what is not this version's any more is left to the next version's
// worker).
async function fromCache(event, name) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(new URL(name, scope()));
  if (kept) return kept;
  event.waitUntil(keepAgain(cache));
  return fetch(event.request.mode === "navigate" ? new URL(name, scope()) : event.request);
}

async function keepAgain(cache) {
  for (const name of Object.keys(FILES)) {
    if (!(await cache.match(new URL(name, scope())))) await keep(cache, name).catch(() => {});
  }
}

// Files shared to the app, by a number the page is sent to fetch it with;
// in memory only.
const shared = new Map();

async function receiveShare(request) {
  let file = null;
  try {
    const form = await request.formData();
    const got = form.getAll("file").find((f) => typeof f === "object" && f !== null);
    // A file of a form has no time of change: its lastModified is the time
    // it is asked, a new one every time, and the page would take the file
    // for changed after it was chosen.  Given one, the same file.
    if (got) file = new File([got], got.name, { type: got.type, lastModified: got.lastModified });
  } catch (e) {
    // not a form: the page says that nothing came
  }
  const id = String(Date.now()) + Math.random().toString(36).slice(2, 8);
  shared.set(id, file);
  return Response.redirect(new URL("./?shared=" + encodeURIComponent(id), scope()).href, 303);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (
    request.method === "POST" &&
    url.origin === self.location.origin &&
    url.href.split("?")[0] === new URL(SHARE_ACTION, scope()).href
  ) {
    event.respondWith(receiveShare(request));
    return;
  }
  if (request.method !== "GET") return;
  const name = siteFile(request);
  if (name) event.respondWith(fromCache(event, name));
});

// What the page asks: this worker's version, to take over now, a shared
// file (given once, then forgotten).
self.addEventListener("message", (event) => {
  const m = event.data || {};
  const reply = (answer) => {
    if (event.ports[0]) event.ports[0].postMessage(answer);
  };
  if (m.t === "version") reply({ version: VERSION, cache: CACHE });
  else if (m.t === "take-over") event.waitUntil(self.skipWaiting());
  else if (m.t === "shared") {
    const file = shared.has(m.id) ? shared.get(m.id) : undefined;
    shared.delete(m.id);
    reply({ found: file !== undefined, file: file || null });
  }
});
