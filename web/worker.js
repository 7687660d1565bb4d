// The page's worker: one run of the program on one chosen file.  The
// program's own code (createSoucet, above this script in the same worker)
// reads "mereni.txt" through the host below, which serves it from the pieces
// of the chosen file that the page reads and hands over; what the program
// writes goes to the page in pieces as well, so that neither the file nor
// the report is ever held whole here.
//
// The page, not the worker, reads the file: every engine lets a page read a
// file it was given, but not every engine lets a worker started from a blob:
// URL read it (WebKit, with the page opened from disk, gives such a worker
// an origin of its own that may read no Blob at all).  The program reads
// synchronously; when it wants a piece that has not arrived yet, its read
// waits (the host answers a thenable, see web_host.js) and the run goes on
// when the piece comes.  The next piece is asked for as soon as the program
// begins on one, so it is usually there already.
//
// What the page shows besides the report, it learns from the program: the
// run's batches (observe) give each entry's value as read, each bad entry
// with its text and why it is no number, the counts, the total, how the run
// ended, and where each batch leaves the report, so that any of its lines
// can be found without reading it.  Nothing here looks at the report's bytes.
//
// What the page and the worker say to each other is in protocol.js.
import { Chunker } from "./chunker.js";
import { LIST_PAGE, MSG, badRecordSize, badRecordWriter } from "./protocol.js";
import { Series } from "./series.js";

/* global createSoucet */ // the program's module, above this script

const STAGE = 1 << 20; // report bytes gathered before they go to the page
const BAD_STAGE = 1 << 18; // bad entries' records gathered before they go
const HANDLE = 3; // the measurement file's handle
// Error codes in the program's own numbering.
const NOT_FOUND = -2,
  BAD_HANDLE = -6,
  READ_FAULT = -31;

// Bytes of one kind of output, gathered and handed to the page in pieces,
// whose buffers the page hands back to be filled again.
const staging = (kind) =>
  new Chunker(STAGE, (buf, length) => {
    const { buffer } = buf;
    postMessage({ t: kind, buffer, length }, [buffer]);
  });

// The bad entries as records (protocol.js, BAD_RECORD), one after another,
// for the page to keep and to show a page of its list at a time; their
// buffers come back as the report's do.
class BadRecords {
  constructor() {
    this.pages = []; // [offset, line] of the records beginning a list page
    this.count = 0; // records gathered since the last message
    this.total = 0; // records so far
    this.viewed = null; // the buffer `view` is of
    this.view = null;
    this.chunks = new Chunker(BAD_STAGE, (buf, length) => {
      const { buffer } = buf;
      const pages = new Float64Array(this.pages);
      postMessage({ t: MSG.bad, buffer, length, count: this.count, pages }, [buffer, pages.buffer]);
      this.count = 0;
      this.pages = [];
    });
  }
  add(bad) {
    const chunks = this.chunks;
    const write = badRecordWriter(bad);
    for (let i = 0; i < bad.count; i++) {
      const at = chunks.reserve(badRecordSize(bad, i));
      if (this.total % LIST_PAGE === 0) this.pages.push(chunks.passed + at, bad.line[i]);
      if (this.viewed !== chunks.buf) {
        this.viewed = chunks.buf;
        this.view = new DataView(chunks.buf.buffer);
      }
      write(chunks.buf, this.view, at, i);
      this.count++;
      this.total++;
    }
  }
  flush() {
    this.chunks.flush();
  }
  takeBack(buffer) {
    this.chunks.takeBack(buffer);
  }
}

// What the program has told so far, as the page is given it: the counts,
// how the run stands, the chart's series, and the places of the report's
// lines: [line, offset] pairs, the report's line `line` (1 the first)
// beginning at byte `offset`, one for every batch while the run went on
// (the new ones since the last message).
class Knowledge {
  constructor() {
    this.entries = 0;
    this.badEntries = 0;
    this.state = "running";
    this.total = null;
    this.failure = null;
    this.reportBytes = 0;
    this.places = [1, 0];
    this.series = new Series();
  }
  take(batch) {
    this.series.add(batch.firstLine - 1, batch.values);
    this.entries = batch.entries;
    this.badEntries = batch.badEntries;
    this.state = batch.state;
    this.reportBytes = batch.reportBytes;
    if (batch.state === "running") this.places.push(batch.entries + 1, batch.reportBytes);
    if (batch.total !== undefined) this.total = batch.total;
    if (batch.failure) this.failure = { ...batch.failure };
  }
  message(delivered) {
    const places = new Float64Array(this.places);
    this.places = [];
    return {
      delivered,
      entries: this.entries,
      badEntries: this.badEntries,
      state: this.state,
      total: this.total,
      failure: this.failure,
      reportBytes: this.reportBytes,
      places,
      series: this.series.snapshot(),
    };
  }
}

// One run on a file of `size` bytes, served in pieces of `pieceSize` bytes
// (the last one shorter): `first` is the first piece, or `firstError` why it
// could not be had.
function run(size, pieceSize, first, firstError) {
  const out = staging(MSG.out);
  const err = staging(MSG.err);
  const bad = new BadRecords(),
    known = new Knowledge();
  let piece = new Uint8Array(0),
    pieceStart = 0,
    pos = 0;
  let fault = null,
    opened = false,
    ended = false;
  // The next piece: asked for, and either here (`ahead`) or still on its way.
  let ahead = null,
    aheadAt = -1,
    asked = -1;
  let waiter = null; // the read waiting for `ahead`

  // What has gathered goes to the page, the program's knowledge last.
  function tell() {
    out.flush();
    err.flush();
    bad.flush();
    return known.message(pos);
  }
  function ask(at) {
    if (at >= size || asked === at) return;
    asked = at;
    postMessage({ t: MSG.need, at });
  }
  // Makes the piece from `at` (which has arrived) the one served; false, and
  // `fault` set, when the browser could not give it as the file was chosen.
  function take(at, arrived) {
    ahead = null;
    aheadAt = -1;
    if (arrived.error) {
      fault = { at, ...arrived.error };
      return false;
    }
    piece = new Uint8Array(arrived.buffer, 0, arrived.length);
    pieceStart = at;
    ask(at + piece.length);
    return true;
  }
  // What a read answers once the piece it needs is served.
  function serve(dest) {
    if (fault) return READ_FAULT;
    const off = pos - pieceStart;
    const n = Math.min(dest.length, piece.length - off);
    dest.set(piece.subarray(off, off + n));
    pos += n;
    return n;
  }
  self.onmessage = (e) => {
    const m = e.data;
    if (m.t === MSG.spent) {
      (m.kind === MSG.bad ? bad : out).takeBack(m.buffer);
      return;
    }
    if (m.t !== MSG.piece || m.at !== asked || ended) return;
    ahead = m;
    aheadAt = m.at;
    const w = waiter;
    if (!w) return;
    waiter = null;
    const answer = take(m.at, m) ? serve(w.dest) : READ_FAULT;
    // The program goes on inside this call, until it waits again or ends.
    try {
      w.done(answer);
    } catch (e2) {
      if (!(e2 && e2.name === "ExitStatus")) stopped(String((e2 && e2.message) || e2));
      return;
    }
    if (!waiter) stopped("the program returned without ending");
  };

  const host = {
    open(name) {
      if (name !== "mereni.txt" || opened) return NOT_FOUND;
      opened = true;
      // A file gone before the run is the program's missing file.
      if (firstError) {
        fault = { at: 0, ...firstError };
        return NOT_FOUND;
      }
      piece = new Uint8Array(first.buffer, 0, first.length);
      pieceStart = 0;
      ask(piece.length);
      return HANDLE;
    },
    read(handle, dest) {
      if (handle === 0) return 0; // standard input at its end: the pause ends at once
      if (handle !== HANDLE || !opened) return BAD_HANDLE;
      if (fault) return READ_FAULT;
      if (pos >= size) return 0;
      if (pos < pieceStart + piece.length) return serve(dest);
      // The program has told all it knows and written all but its last
      // block before each read: the page hears of it now.
      postMessage({ t: MSG.progress, known: tell() });
      if (aheadAt === pos) return take(pos, ahead) ? serve(dest) : READ_FAULT;
      ask(pos);
      // Not here yet: the program waits for it.
      return {
        then(done) {
          waiter = { dest, done };
        },
      };
    },
    write(handle, bytes) {
      if (handle === 1) {
        out.add(bytes);
        return true;
      }
      if (handle === 2) {
        err.add(bytes);
        return true;
      }
      return false;
    },
    // Every write here is taken: the program may gather the report's blocks
    // and hand them over in large pieces.
    writeAhead(handle) {
      return handle === 1 || handle === 2 ? Infinity : 0;
    },
    observe(batch) {
      known.take(batch);
      if (batch.bad.count) bad.add(batch.bad);
    },
    close(handle) {
      if (handle !== HANDLE || !opened) return false;
      piece = new Uint8Array(0);
      ahead = null;
      return true;
    },
    exit(code) {
      if (ended) return;
      ended = true;
      postMessage({ t: MSG.exit, code, fault, known: tell() });
    },
  };
  const noText = () => {};
  let started;
  try {
    started = createSoucet({ soucetHost: host, print: noText, printErr: noText });
  } catch (e) {
    started = Promise.reject(e);
  }
  // The module is ready before the program runs, and it settles once the
  // program has ended or waits for its first piece.
  Promise.resolve(started).then(
    () => {
      if (!waiter) stopped("the program returned without ending");
    },
    (e) => stopped(String((e && e.message) || e)),
  );
  stopRun = stopped;
  function stopped(message) {
    if (ended) return;
    ended = true;
    postMessage({ t: MSG.crash, message, fault, known: tell() });
  }
}

// Whatever escapes the program's own handling ends the run as a crash here,
// not as an error in the browser's console.
let stopRun = (message) => postMessage({ t: MSG.crash, message, fault: null, known: null });
self.addEventListener("error", (e) => {
  e.preventDefault();
  stopRun(e.message || "error");
});
self.addEventListener("unhandledrejection", (e) => {
  e.preventDefault();
  const reason = e.reason;
  if (reason && reason.name === "ExitStatus") return;
  stopRun(String((reason && reason.message) || reason));
});

self.onmessage = (e) => {
  const m = e.data;
  if (m.t !== MSG.start) return;
  self.onmessage = null;
  run(m.size, m.piece, m.first && { buffer: m.first, length: m.length }, m.error);
};
