// A run: the program on one chosen file, in a worker of its own (a fresh
// one, so a fresh start of the program, for every run).  The page reads the
// file, a piece at a time as the worker asks for it (see worker.js for why
// the worker does not); what the program writes is kept where it costs
// least (spool.js), never as one string.  What the page says about the run
// (the counts, the chart, the bad entries and why each is bad, where each
// line of the report begins) comes from what the program told the worker
// as it ran.
//
// The run tells whoever started it what happens through the listener it was
// given: progress(r) as the program goes on, ending(r) once it has stopped
// and what it wrote is being put together, done(r) once that is ready.
import { MSG } from "./protocol.js";
import { keptPlaces, measureTail } from "./places.js";
import { Spool, dropCache, runCache, runCacheName } from "./spool.js";

/* global WORKER_SOURCE */ // the program and worker.js, put in front when the page is assembled

const PIECE = 1 << 20; // file bytes read and handed to the worker at a time

let workerUrl = null;
let runs = 0; // runs started on this page

// The file's size and time of change are taken the moment it is chosen:
// the browser looks them up only when asked, and each piece read is checked
// against them, so that a file changed or deleted after it was chosen is
// never read as another (or an empty) one.
export const picked = (file) => ({
  file,
  name: file.name || "mereni.txt",
  size: file.size,
  modified: file.lastModified,
});

// Starts a run on a file as picked; the run as an object whose fields the
// view reads (`state`: running, ending, done; then `outcome`: exit, fault,
// crash, cancelled, refused).
export function startRun({ file, name, size, modified }, listener) {
  if (!workerUrl)
    workerUrl = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" }));
  const r = {
    file,
    name,
    size,
    modified,
    listener,
    state: "running",
    outcome: null,
    disposed: false,
    known: null,
    places: [1, 0],
    badPages: [],
    badRecords: 0,
    err: [],
    code: null,
    fault: null,
    message: "",
    cacheName: runCacheName(++runs),
    report: null,
    badEntries: null,
    failure: null,
    lines: 0,
    totalLine: null,
    saveUrl: null,
    page: -1,
    listPage: -1,
    badCursor: -1,
    pagesRead: new Map(),
  };
  r.worker = new Worker(workerUrl);
  r.worker.onmessage = (e) => receive(r, e.data);
  r.worker.onerror = (e) => {
    e.preventDefault();
    finish(r, "crash", { message: e.message || "worker error" });
  };
  Promise.all([readPiece(r, 0), runCache(r.cacheName, size)]).then(async ([got, cache]) => {
    r.out = new Spool(cache, r.cacheName + "/out");
    r.bad = new Spool(cache, r.cacheName + "/bad");
    if (!going(r)) return;
    if (got.error && !(await canReadBlobs())) {
      // Not this file: this browser lets the page read no file at all.
      finish(r, "refused", { fault: { at: 0, ...got.error } });
      return;
    }
    const m = {
      t: MSG.start,
      size,
      piece: PIECE,
      first: got.buffer,
      length: got.length,
      error: got.error,
    };
    r.worker.postMessage(m, got.buffer ? [got.buffer] : []);
  });
  return r;
}

const going = (r) => !r.disposed && r.state === "running";

// The piece of the chosen file from `at`, as {buffer, length}, or {error}
// with the browser's reason when it cannot be had as the file was when
// chosen.  A browser that finds the file changed refuses to read it; one
// that reads it as it is now gives fewer bytes when it has become shorter.
// Each piece is read whole into a buffer of the browser's own: a byte
// stream of the piece read into a buffer of the page's (the worker's spent
// piece, filled again) now and then stops giving bytes in Chromium halfway
// through a piece, and the run then waits for ever.
async function readPiece(r, at) {
  const want = Math.min(PIECE, r.size - at);
  const { file } = r;
  try {
    if (file.size !== r.size || file.lastModified !== r.modified) {
      return { error: { name: "", message: "", changed: true } };
    }
    const buffer = await file.slice(at, at + want).arrayBuffer();
    if (buffer.byteLength !== want) return { error: { name: "", message: "", shorter: true } };
    return { buffer, length: want };
  } catch (e) {
    return {
      error: { name: String((e && e.name) || "Error"), message: String((e && e.message) || e) },
    };
  }
}

// Whether this page may read a Blob at all: one made here, so that nothing
// about the chosen file can be the cause.
async function canReadBlobs() {
  try {
    const buffer = await new Blob([new Uint8Array([59])]).arrayBuffer();
    return buffer.byteLength === 1;
  } catch (e) {
    return false;
  }
}

function receive(r, m) {
  if (!going(r)) return;
  switch (m.t) {
    case MSG.need:
      // The report's keeping sets the pace: while it lags behind, the
      // program waits for the file's next piece.
      Promise.all([r.out.room(), r.bad.room()])
        .then(() => readPiece(r, m.at))
        .then((got) => {
          if (!going(r)) return;
          r.worker.postMessage({ t: MSG.piece, at: m.at, ...got }, got.buffer ? [got.buffer] : []);
        });
      break;
    case MSG.out:
      r.out.add(new Uint8Array(m.buffer, 0, m.length));
      r.worker.postMessage({ t: MSG.spent, kind: MSG.out, buffer: m.buffer }, [m.buffer]);
      break;
    case MSG.err:
      r.err.push(new Uint8Array(m.buffer, 0, m.length));
      break;
    case MSG.bad:
      for (let i = 0; i < m.pages.length; i++) r.badPages.push(m.pages[i]);
      r.bad.add(new Uint8Array(m.buffer, 0, m.length));
      r.badRecords += m.count;
      r.worker.postMessage({ t: MSG.spent, kind: MSG.bad, buffer: m.buffer }, [m.buffer]);
      break;
    case MSG.progress:
      learn(r, m.known);
      r.listener.progress(r);
      break;
    case MSG.exit:
      learn(r, m.known);
      r.code = m.code;
      finish(r, m.fault ? "fault" : "exit", m);
      break;
    case MSG.crash:
      learn(r, m.known);
      finish(r, m.fault ? "fault" : "crash", m);
      break;
  }
}

// What the worker passed on of the program's knowledge.
function learn(r, known) {
  if (!known) return;
  for (let i = 0; i < known.places.length; i++) r.places.push(known.places[i]);
  r.known = known;
}

// Stops a run that is going; its verdict says it was cancelled.
export function cancelRun(r) {
  if (r && r.state === "running") finish(r, "cancelled", {});
}

// The run has ended, one way or another: what it wrote is put together.
async function finish(r, outcome, m) {
  if (r.state !== "running") return;
  r.worker.terminate();
  r.worker = null;
  r.state = "ending";
  r.outcome = outcome;
  r.fault = m.fault || null;
  r.message = m.message || "";
  r.complete = outcome === "exit";
  r.listener.ending(r);
  if (!r.out) {
    r.out = new Spool(null, "");
    r.bad = new Spool(null, "");
  }
  [r.report, r.badEntries] = await Promise.all([r.out.blob("text/plain"), r.bad.blob()]);
  r.failure = new Blob(r.err);
  await measureReport(r);
  r.state = "done";
  if (!r.disposed) r.listener.done(r);
}

// A run done with: its worker stopped, what it kept let go.
export function disposeRun(r) {
  r.disposed = true;
  if (r.worker) r.worker.terminate();
  if (r.saveUrl) URL.revokeObjectURL(r.saveUrl);
  dropCache(r.cacheName);
}

// The report's lines after the last place the program told are counted
// here, and the total line taken from them.
async function measureReport(r) {
  const size = r.report.size;
  keptPlaces(r.places, size);
  const [line, offset] = r.places.slice(-2);
  let tail = new Uint8Array(0);
  try {
    if (offset < size) tail = new Uint8Array(await r.report.slice(offset).arrayBuffer());
  } catch (e) {
    // Kept, but not to be read back: the lines the places give are shown.
  }
  Object.assign(r, measureTail(line, tail, !!r.known && r.known.state === "summed-up"));
}
