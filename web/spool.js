// Keeping what a run writes.  A report may be larger than the memory the
// browser can spare (a file of 1 GB gives one of 1.2 GB), so it is kept
// where it costs least: in the browser's cache storage, on disk, where the
// browser lets the page keep things there (it has a storage manager, and
// room for at least the file's size); elsewhere, and for any piece the
// cache does not take (its room run out), in Blobs of the browser's.
// Either way it is kept in pieces of SPOOL_PIECE bytes, and what is on disk
// costs the page only the Blob of each piece.  (WebKitGTK as distributions
// ship it has the cache but leaves the storage manager off, so there the
// pieces are Blobs, which it keeps in memory; Safari has both.  A private
// window, and a browser driven by tests, keeps its cache in memory, or has
// none.)
import { Chunker } from "./chunker.js";

const SPOOL_PIECE = 8 << 20;
const SPOOL_BACKLOG = 24 << 20; // waiting to be kept: the file's next piece waits too
// Each page holds a lock of its own name while it is open; each run's
// cache bears that name, so that a page opened later deletes what a closed
// one left behind, and nothing of one still open.  Caches of other names
// (a site's own) are left alone.
const PAGE_ID = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 10);
const CACHE_PREFIX = "soucet-page/";
let cachesReady = null;

// Takes this page's lock and deletes what closed pages left; whether runs
// may keep their reports in the cache at all.
export function prepareCaches() {
  if (!cachesReady) cachesReady = cleanCaches();
  return cachesReady;
}

async function cleanCaches() {
  try {
    if (!self.caches || !navigator.storage || !navigator.storage.estimate) return false;
    if (navigator.locks) {
      navigator.locks.request(CACHE_PREFIX + PAGE_ID, () => new Promise(() => {})).catch(() => {});
      const seen = await navigator.locks.query();
      const alive = new Set([...(seen.held || []), ...(seen.pending || [])].map((l) => l.name));
      for (const name of await caches.keys()) {
        const page = name.startsWith(CACHE_PREFIX) ? name.slice(0, name.lastIndexOf("/")) : null;
        if (page && page !== CACHE_PREFIX + PAGE_ID && !alive.has(page)) await caches.delete(name);
      }
    }
    return true;
  } catch (e) {
    return false;
  }
}

// The name of the cache of this page's run number `n`.
export const runCacheName = (n) => CACHE_PREFIX + PAGE_ID + "/" + n;

// The cache for a run on a file of `size` bytes, or null: Blobs then.
export async function runCache(name, size) {
  try {
    if (!(await prepareCaches())) return null;
    const { quota = 0, usage = 0 } = await navigator.storage.estimate();
    if (quota - usage < size + (64 << 20)) return null;
    return await caches.open(name);
  } catch (e) {
    return null;
  }
}

// Deletes a run's cache, if there is one.
export function dropCache(name) {
  if (self.caches) caches.delete(name).catch(() => {});
}

// Bytes in order, kept in pieces; blob() is all of them, once kept.
export class Spool {
  constructor(cache, name) {
    this.cache = cache;
    this.base = `https://soucet.invalid/${name}/`;
    this.parts = []; // a promise of each kept piece's Blob
    this.backlog = 0; // bytes handed to the cache and not yet kept
    this.waiting = []; // who waits for the backlog to shrink
    this.pieces = new Chunker(SPOOL_PIECE, (buf, n) => this.keep(buf, n));
  }

  add(bytes) {
    this.pieces.add(bytes);
  }

  // Bytes added.
  get size() {
    return this.pieces.total;
  }

  keep(buf, n) {
    const bytes = n === buf.length ? buf : buf.subarray(0, n);
    // A Blob and a Response take a copy of the bytes: the buffer is filled
    // again once the piece is kept.
    const spent = () => this.pieces.takeBack(buf);
    if (!this.cache) {
      this.parts.push(Promise.resolve(new Blob([bytes])));
      spent();
      return;
    }
    const url = this.base + this.parts.length;
    const cache = this.cache;
    this.backlog += n;
    this.parts.push(
      cache
        .put(url, new Response(bytes))
        .then(() => cache.match(url))
        .then((r) => r.blob())
        .catch(() => {
          // Not taken (the storage full, say): this piece and the rest are
          // kept in memory.
          this.cache = null;
          return new Blob([bytes]);
        })
        .finally(() => {
          spent();
          this.backlog -= n;
          if (this.backlog < SPOOL_BACKLOG) this.waiting.splice(0).forEach((go) => go());
        }),
    );
  }

  // Resolves once there is room for more.
  room() {
    return this.backlog < SPOOL_BACKLOG
      ? Promise.resolve()
      : new Promise((go) => this.waiting.push(go));
  }

  async blob(type) {
    this.pieces.flush();
    const parts = await Promise.all(this.parts);
    this.pieces.forget();
    return new Blob(parts, type ? { type } : {});
  }
}
