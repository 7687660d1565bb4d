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
// Messages from the page:
//   {t: 'start', size, piece, first}   the file's size, the size of a piece,
//                                      and the first piece (an ArrayBuffer), or
//   {t: 'start', size, piece, error}   why the first piece could not be read
//   {t: 'piece', at, buffer}           the piece from `at`, or
//   {t: 'piece', at, error}            why it could not be read
// Messages to the page:
//   {t: 'need', at}         the piece from `at`, please
//   {t: 'out', blob}        the next bytes of standard output (the report)
//   {t: 'err', blob}        the next bytes of standard error (a failure report)
//   {t: 'bad', blob, count} the report line numbers (Float64) of the next bad-entry lines
//   {t: 'progress', scan}   bytes delivered so far and what the report holds so far
//   {t: 'exit', code, fault, scan}   the program ended with this exit code
//   {t: 'crash', message, fault, scan}  the program stopped without ending
// Everything sent before a 'progress' message is consistent with its scan, so
// a run cancelled after one is a clean prefix.  `fault` is the browser's
// reason ({at, name, message}) when the file could not be read as chosen.
'use strict';

const STAGE = 1 << 20;          // output bytes gathered before they become a Blob
const PAGE_LINES = 10000;       // must match the page
const BAD_LIST_MAX = 1000;      // bad entries described in full to the page
const BUCKETS = 1024;           // columns of the reduced series for the chart
const HANDLE = 3;               // the measurement file's handle
// Error codes in the program's own numbering.
const NOT_FOUND = -2, BAD_HANDLE = -6, READ_FAULT = -31;

class Staging {
  constructor(kind) { this.kind = kind; this.buf = new Uint8Array(STAGE); this.n = 0; }
  add(bytes) {
    if (this.n + bytes.length > this.buf.length) this.flush();
    if (bytes.length > this.buf.length) {
      postMessage({ t: this.kind, blob: new Blob([bytes.slice()]) });
      return;
    }
    this.buf.set(bytes, this.n);
    this.n += bytes.length;
  }
  flush() {
    if (this.n === 0) return;
    postMessage({ t: this.kind, blob: new Blob([this.buf.subarray(0, this.n)]) });
    this.n = 0;
  }
}

// The chart's series: at most BUCKETS columns, each covering `width` entries
// (a power of two, doubled whenever the entries outgrow the columns), with the
// smallest and largest finite accepted value, the number of accepted values,
// of infinite ones and of bad entries.
class Series {
  constructor() {
    this.width = 1;
    this.used = 0;
    this.min = new Float64Array(BUCKETS).fill(Infinity);
    this.max = new Float64Array(BUCKETS).fill(-Infinity);
    this.values = new Uint32Array(BUCKETS);
    this.infinite = new Uint32Array(BUCKETS);
    this.bad = new Uint32Array(BUCKETS);
  }
  column(entry) {
    let c = Math.floor(entry / this.width);
    while (c >= BUCKETS) {
      this.halve();
      c = Math.floor(entry / this.width);
    }
    if (c >= this.used) this.used = c + 1;
    return c;
  }
  halve() {
    const half = BUCKETS / 2;
    for (let j = 0; j < half; j++) {
      const a = 2 * j, b = a + 1;
      this.min[j] = Math.min(this.min[a], this.min[b]);
      this.max[j] = Math.max(this.max[a], this.max[b]);
      this.values[j] = this.values[a] + this.values[b];
      this.infinite[j] = this.infinite[a] + this.infinite[b];
      this.bad[j] = this.bad[a] + this.bad[b];
    }
    this.min.fill(Infinity, half);
    this.max.fill(-Infinity, half);
    this.values.fill(0, half);
    this.infinite.fill(0, half);
    this.bad.fill(0, half);
    this.width *= 2;
    this.used = Math.ceil(this.used / 2);
  }
  addValue(entry, v) {
    const c = this.column(entry);
    this.values[c]++;
    if (Number.isFinite(v)) {
      if (v < this.min[c]) this.min[c] = v;
      if (v > this.max[c]) this.max[c] = v;
    } else {
      this.infinite[c]++;
    }
  }
  addBad(entry) { this.bad[this.column(entry)]++; }
  snapshot() {
    const u = this.used;
    return {
      width: this.width, used: u, min: this.min.slice(0, u), max: this.max.slice(0, u),
      values: this.values.slice(0, u), infinite: this.infinite.slice(0, u), bad: this.bad.slice(0, u),
    };
  }
}

// Follows the report as the program writes it, line by line: which lines are
// bad-entry lines, the accepted values for the chart, where each page of
// PAGE_LINES lines begins, the separator and the total line.
const BAD_PREFIX = '    0.00 --- ';
const SEPARATOR = '----------';
class ReportScanner {
  constructor() {
    this.bytes = 0;          // report bytes seen
    this.lines = 0;          // complete lines (ended by LF)
    this.carry = [];         // char codes of the line begun
    this.entries = 0;
    this.badCount = 0;
    this.badFirst = [];      // [line, entry] of the first BAD_LIST_MAX bad entries
    this.badLines = new Float64Array(65536);
    this.badPending = 0;
    this.pageOffsets = [0];
    this.separator = false;
    this.total = null;
    this.missing = false;
    this.series = new Series();
  }
  feed(bytes) {
    for (let i = 0; i < bytes.length; i++) {
      const b = bytes[i];
      if (b !== 10) {
        if (this.carry.length < 4096) this.carry.push(b);
        continue;
      }
      this.line(this.carry.length && this.carry[this.carry.length - 1] === 13
        ? this.carry.slice(0, -1) : this.carry);
      this.carry = [];
      this.lines++;
      if (this.lines % PAGE_LINES === 0) this.pageOffsets.push(this.bytes + i + 1);
    }
    this.bytes += bytes.length;
  }
  line(codes) {
    const text = String.fromCharCode.apply(null, codes);
    if (this.separator) {
      if (this.total === null) this.total = text;
      return;
    }
    if (text === SEPARATOR) { this.separator = true; return; }
    if (this.lines === 0 && text.startsWith('Soubor ')) { this.missing = true; return; }
    const entry = this.entries++;
    if (text.startsWith(BAD_PREFIX)) {
      this.badCount++;
      if (this.badFirst.length < BAD_LIST_MAX) {
        const m = / (\d+)$/.exec(text);
        this.badFirst.push([this.lines, m ? Number(m[1]) : entry + 1]);
      }
      this.badLines[this.badPending++] = this.lines;
      if (this.badPending === this.badLines.length) this.flushBad();
      this.series.addBad(entry);
    } else {
      this.series.addValue(entry, parseReal(text));
    }
  }
  flushBad() {
    if (this.badPending === 0) return;
    postMessage({ t: 'bad', blob: new Blob([this.badLines.subarray(0, this.badPending)]), count: this.badPending });
    this.badPending = 0;
  }
  snapshot(delivered, size) {
    return {
      delivered, size, bytes: this.bytes, lines: this.lines, partialLine: this.carry.length > 0,
      entries: this.entries, badCount: this.badCount, badFirst: this.badFirst.slice(),
      pageOffsets: this.pageOffsets.slice(), separator: this.separator, total: this.total,
      missing: this.missing, series: this.series.snapshot(),
    };
  }
}

// A value line's number, for drawing only: the fixed form, the scientific
// form or an infinity as the program prints them.
function parseReal(text) {
  const s = text.trim();
  if (s === '+Inf') return Infinity;
  if (s === '-Inf') return -Infinity;
  return parseFloat(s);
}

// One run on a file of `size` bytes, served in pieces of `pieceSize` bytes
// (the last one shorter): `first` is the first piece, or `firstError` why it
// could not be had.
function run(size, pieceSize, first, firstError) {
  const out = new Staging('out'), err = new Staging('err'), scan = new ReportScanner();
  let piece = new Uint8Array(0), pieceStart = 0, pos = 0;
  let fault = null, opened = false, ended = false;
  // The next piece: asked for, and either here (`ahead`) or still on its way.
  let ahead = null, aheadAt = -1, asked = -1;
  let waiter = null;  // the read waiting for `ahead`

  function tick() {
    out.flush();
    err.flush();
    scan.flushBad();
    postMessage({ t: 'progress', scan: scan.snapshot(pos, size) });
  }
  function ask(at) {
    if (at >= size || asked === at) return;
    asked = at;
    postMessage({ t: 'need', at });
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
    piece = new Uint8Array(arrived.buffer);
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
    if (m.t !== 'piece' || m.at !== asked || ended) return;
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
      if (!(e2 && e2.name === 'ExitStatus')) stopped(String((e2 && e2.message) || e2));
      return;
    }
    if (!waiter) stopped('the program returned without ending');
  };

  const host = {
    open(name) {
      if (name !== 'mereni.txt' || opened) return NOT_FOUND;
      opened = true;
      // A file gone before the run is the program's missing file.
      if (firstError) {
        fault = { at: 0, ...firstError };
        return NOT_FOUND;
      }
      piece = new Uint8Array(first);
      pieceStart = 0;
      ask(piece.length);
      return HANDLE;
    },
    read(handle, dest) {
      if (handle === 0) return 0;           // standard input at its end: the pause ends at once
      if (handle !== HANDLE || !opened) return BAD_HANDLE;
      if (fault) return READ_FAULT;
      if (pos >= size) return 0;
      if (pos < pieceStart + piece.length) return serve(dest);
      tick();
      if (aheadAt === pos) return take(pos, ahead) ? serve(dest) : READ_FAULT;
      ask(pos);
      // Not here yet: the program waits for it.
      return { then(done) { waiter = { dest, done }; } };
    },
    write(handle, bytes) {
      if (handle === 1) {
        out.add(bytes);
        scan.feed(bytes);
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
    close(handle) {
      if (handle !== HANDLE || !opened) return false;
      piece = new Uint8Array(0);
      ahead = null;
      return true;
    },
    exit(code) {
      if (ended) return;
      ended = true;
      tick();
      postMessage({ t: 'exit', code, fault, scan: scan.snapshot(pos, size) });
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
    () => { if (!waiter) stopped('the program returned without ending'); },
    (e) => stopped(String((e && e.message) || e)));
  stopRun = stopped;
  function stopped(message) {
    if (ended) return;
    ended = true;
    tick();
    postMessage({ t: 'crash', message, fault, scan: scan.snapshot(pos, size) });
  }
}

// Whatever escapes the program's own handling ends the run as a crash here,
// not as an error in the browser's console.
let stopRun = (message) => postMessage({ t: 'crash', message, fault: null, scan: null });
self.addEventListener('error', (e) => {
  e.preventDefault();
  stopRun(e.message || 'error');
});
self.addEventListener('unhandledrejection', (e) => {
  e.preventDefault();
  const reason = e.reason;
  if (reason && reason.name === 'ExitStatus') return;
  stopRun(String((reason && reason.message) || reason));
});

self.onmessage = (e) => {
  const m = e.data;
  if (m.t !== 'start') return;
  self.onmessage = null;
  run(m.size, m.piece, m.first, m.error);
};
