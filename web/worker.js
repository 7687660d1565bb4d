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
// Messages from the page:
//   {t: 'start', size, piece, first, length}  the file's size, the size of a
//                                      piece, and the first piece (the first
//                                      `length` bytes of an ArrayBuffer), or
//   {t: 'start', size, piece, error}   why the first piece could not be read
//   {t: 'piece', at, buffer, length}   the piece from `at` (the first `length`
//                                      bytes of the buffer), or
//   {t: 'piece', at, error}            why it could not be read
//   {t: 'spent', buffer, kind}         a buffer of 'out' (or, kind 'bad', of
//                                      'bad') back, to fill again
// Messages to the page (ArrayBuffers are transferred):
//   {t: 'need', at, spent}    the piece from `at`, please; `spent`, if
//                             there, the buffer of the piece used up, to
//                             read it into
//   {t: 'out', buffer, length}  the next bytes of standard output (the
//                             report), the first `length` of the buffer
//   {t: 'err', buffer, length}  the next bytes of standard error (a failure
//                             report)
//   {t: 'bad', buffer, length, count, pages}  the next bad entries, `count`
//                             records in the first `length` bytes of the
//                             buffer (see BadRecords); `pages`: [record offset, line]
//                             of each one that begins a page of the list
//   {t: 'progress', known}    what the program has told so far (see Knowledge)
//   {t: 'exit', code, fault, known}     the program ended with this exit code
//   {t: 'crash', message, fault, known}  the program stopped without ending
// Everything sent before a 'progress' message is consistent with it, so a
// run cancelled after one has a clean beginning of the report, and the bad
// entries and places of its lines that the report holds.  `fault` is the
// browser's reason ({at, name, message}) when the file could not be read as
// chosen.
'use strict';

const STAGE = 1 << 20;          // report bytes gathered before they go to the page
const BAD_STAGE = 1 << 18;      // bad entries' records gathered before they go
const LIST_PAGE = 1000;         // bad entries a page of the page's list shows
const BUCKETS = 1024;           // columns of the reduced series for the chart
const HANDLE = 3;               // the measurement file's handle
// Error codes in the program's own numbering.
const NOT_FOUND = -2, BAD_HANDLE = -6, READ_FAULT = -31;

// Bytes of one kind of output, gathered and handed to the page in pieces.
// The page hands each piece's buffer back once it has taken the bytes, to be
// filled again: so few buffers are made, and little is left for the
// browser's garbage collector, which otherwise lets tens of megabytes of
// spent buffers wait.
class Staging {
  constructor(kind) { this.kind = kind; this.spare = []; this.buf = null; this.n = 0; }
  add(bytes) {
    let from = 0;
    while (from < bytes.length) {
      if (!this.buf) this.buf = this.spare.pop() || new Uint8Array(STAGE);
      const n = Math.min(bytes.length - from, STAGE - this.n);
      this.buf.set(bytes.subarray(from, from + n), this.n);
      this.n += n;
      from += n;
      if (this.n === STAGE) this.flush();
    }
  }
  flush() {
    if (this.n === 0) return;
    const { buffer } = this.buf;
    postMessage({ t: this.kind, buffer, length: this.n }, [buffer]);
    this.buf = null;
    this.n = 0;
  }
  takeBack(buffer) {
    if (buffer.byteLength === STAGE) this.spare.push(new Uint8Array(buffer));
  }
}

// The chart's series: at most BUCKETS columns, each covering `width` entries
// (a power of two, doubled whenever the entries outgrow the columns), with the
// smallest and largest finite accepted value, the number of accepted values,
// of infinite ones and of bad entries.  It takes the values as the program
// read them, a batch at a time: a bad entry is a NaN among them.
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
  // The entries from `first` (from 0) on, with these values.
  add(first, values) {
    const n = values.length;
    while (first + n > BUCKETS * this.width) this.halve();
    for (let i = 0; i < n;) {
      const c = Math.floor((first + i) / this.width);
      const end = Math.min(n, (c + 1) * this.width - first);
      let lo = this.min[c], hi = this.max[c], accepted = 0, infinite = 0, bad = 0;
      for (; i < end; i++) {
        const v = values[i];
        if (v !== v) {
          bad++;
        } else {
          accepted++;
          if (v - v !== 0) infinite++;
          else {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
          }
        }
      }
      this.min[c] = lo;
      this.max[c] = hi;
      this.values[c] += accepted;
      this.infinite[c] += infinite;
      this.bad[c] += bad;
      if (c >= this.used) this.used = c + 1;
    }
  }
  snapshot() {
    const u = this.used;
    return {
      width: this.width, used: u, min: this.min.slice(0, u), max: this.max.slice(0, u),
      values: this.values.slice(0, u), infinite: this.infinite.slice(0, u), bad: this.bad.slice(0, u),
    };
  }
}

// The bad entries as records, one after another, for the page to keep and
// to show a page of its list at a time.  A record, little-endian:
//   0 line (float64)   8 value (float64)   16 entry (int32)   20 code (int32)
//   24 refusal, position, character, flags, length (uint8 each)
//   29 the token's bytes (length of them)
// The fields are the batch's (web_host.js); a record is 29 bytes and its
// token's.
const RECORD_HEAD = 29;
class BadRecords {
  constructor() {
    this.spare = [];     // buffers the page has handed back
    this.fresh();
    this.n = 0;          // bytes gathered
    this.count = 0;      // records gathered
    this.written = 0;    // bytes handed over before
    this.total = 0;      // records so far
    this.pages = [];     // [offset, line] of the records beginning a list page
  }
  add(bad) {
    for (let i = 0; i < bad.count; i++) {
      const length = bad.length[i];
      if (this.n + RECORD_HEAD + length > this.buf.length) this.flush();
      if (this.total % LIST_PAGE === 0) this.pages.push(this.written + this.n, bad.line[i]);
      const v = this.view, at = this.n;
      v.setFloat64(at, bad.line[i], true);
      v.setFloat64(at + 8, bad.value[i], true);
      v.setInt32(at + 16, bad.entry[i], true);
      v.setInt32(at + 20, bad.code[i], true);
      this.buf[at + 24] = bad.refusal[i];
      this.buf[at + 25] = bad.position[i];
      this.buf[at + 26] = bad.character[i];
      this.buf[at + 27] = bad.flags[i];
      this.buf[at + 28] = length;
      this.buf.set(bad.bytes.subarray(64 * i, 64 * i + length), at + RECORD_HEAD);
      this.n += RECORD_HEAD + length;
      this.count++;
      this.total++;
    }
  }
  flush() {
    if (this.count === 0) return;
    const { buffer } = this.buf;
    const pages = new Float64Array(this.pages);
    postMessage({ t: 'bad', buffer, length: this.n, count: this.count, pages }, [buffer, pages.buffer]);
    this.fresh();
    this.written += this.n;
    this.n = 0;
    this.count = 0;
    this.pages = [];
  }
  // A buffer to gather in: one handed back, as the report's are (Staging).
  fresh() {
    this.buf = this.spare.pop() || new Uint8Array(BAD_STAGE);
    this.view = new DataView(this.buf.buffer);
  }
  takeBack(buffer) {
    if (buffer.byteLength === BAD_STAGE) this.spare.push(new Uint8Array(buffer));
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
    this.state = 'running';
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
    if (batch.state === 'running') this.places.push(batch.entries + 1, batch.reportBytes);
    if (batch.total !== undefined) this.total = batch.total;
    if (batch.failure) this.failure = { ...batch.failure };
  }
  message(delivered) {
    const places = new Float64Array(this.places);
    this.places = [];
    return {
      delivered, entries: this.entries, badEntries: this.badEntries, state: this.state, total: this.total,
      failure: this.failure, reportBytes: this.reportBytes, places, series: this.series.snapshot(),
    };
  }
}

// One run on a file of `size` bytes, served in pieces of `pieceSize` bytes
// (the last one shorter): `first` is the first piece, or `firstError` why it
// could not be had.
function run(size, pieceSize, first, firstError) {
  const out = new Staging('out'), err = new Staging('err');
  const bad = new BadRecords(), known = new Knowledge();
  let piece = new Uint8Array(0), pieceStart = 0, pos = 0;
  let fault = null, opened = false, ended = false;
  // The next piece: asked for, and either here (`ahead`) or still on its way.
  let ahead = null, aheadAt = -1, asked = -1;
  let waiter = null;  // the read waiting for `ahead`

  // What has gathered goes to the page, the program's knowledge last.
  function tell() {
    out.flush();
    err.flush();
    bad.flush();
    return known.message(pos);
  }
  function ask(at, spent) {
    if (at >= size || asked === at) return;
    asked = at;
    if (spent) postMessage({ t: 'need', at, spent }, [spent]);
    else postMessage({ t: 'need', at });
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
    const spent = piece.buffer;
    piece = new Uint8Array(arrived.buffer, 0, arrived.length);
    pieceStart = at;
    ask(at + piece.length, spent.byteLength ? spent : null);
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
    if (m.t === 'spent') {
      (m.kind === 'bad' ? bad : out).takeBack(m.buffer);
      return;
    }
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
      piece = new Uint8Array(first.buffer, 0, first.length);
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
      // The program has told all it knows and written all but its last
      // block before each read: the page hears of it now.
      postMessage({ t: 'progress', known: tell() });
      if (aheadAt === pos) return take(pos, ahead) ? serve(dest) : READ_FAULT;
      ask(pos);
      // Not here yet: the program waits for it.
      return { then(done) { waiter = { dest, done }; } };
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
      postMessage({ t: 'exit', code, fault, known: tell() });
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
    postMessage({ t: 'crash', message, fault, known: tell() });
  }
}

// Whatever escapes the program's own handling ends the run as a crash here,
// not as an error in the browser's console.
let stopRun = (message) => postMessage({ t: 'crash', message, fault: null, known: null });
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
  run(m.size, m.piece, m.first && { buffer: m.first, length: m.length }, m.error);
};
