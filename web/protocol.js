// What the page and its worker say to each other, each thing said once:
// the kinds of message, the bad-entry record (one table of fields, by
// which the worker writes a record and the page reads it back), the flags
// and the reasons why a token is no number as the program gives them, and
// the size of a page of the bad-entry list.  Imported by both.
//
// Messages from the page:
//   {t: start, size, piece, first, length}  the file's size, the size of a
//                                     piece, and the first piece (the first
//                                     `length` bytes of an ArrayBuffer), or
//   {t: start, size, piece, error}    why the first piece could not be read
//   {t: piece, at, buffer, length}    the piece from `at` (the first `length`
//                                     bytes of the buffer), or
//   {t: piece, at, error}             why it could not be read
//   {t: spent, buffer, kind}          a buffer of `out` (or, kind `bad`, of
//                                     `bad`) back, to fill again
// Messages to the page (ArrayBuffers are transferred):
//   {t: need, at}           the piece from `at`, please
//   {t: out, buffer, length}  the next bytes of standard output (the
//                           report), the first `length` of the buffer
//   {t: err, buffer, length}  the next bytes of standard error (a failure
//                           report)
//   {t: bad, buffer, length, count, pages}  the next bad entries, `count`
//                           records (BAD_RECORD) in the first `length` bytes
//                           of the buffer; `pages`: [record offset, line] of
//                           each one that begins a page of the list
//   {t: progress, known}    what the program has told so far (worker.js,
//                           Knowledge)
//   {t: exit, code, fault, known}     the program ended with this exit code
//   {t: crash, message, fault, known}  the program stopped without ending
// Everything sent before a progress message is consistent with it, so a
// run cancelled after one has a clean beginning of the report, and the bad
// entries and places of its lines that the report holds.  `fault` is the
// browser's reason ({at, name, message}, or {at, changed} or {at, shorter}
// as the page found it) when the file could not be read as chosen.

export const MSG = Object.freeze({
  start: "start",
  piece: "piece",
  spent: "spent",
  need: "need",
  out: "out",
  err: "err",
  bad: "bad",
  progress: "progress",
  exit: "exit",
  crash: "crash",
});

// Bad entries a page of the page's list shows; the worker marks where each
// such page begins.
export const LIST_PAGE = 1000;

// The program's code for a token that is no number.
export const INVALID_NUMBER = 106;

// Why a token is no number, as the program tells it (its TokenRefusal).
export const REFUSAL = Object.freeze({
  none: 0,
  decimalComma: 1,
  letters: 2,
  hexadecimal: 3,
  signWithoutDigits: 4,
  twoSigns: 5,
  exponentWithoutDigits: 6,
  byteOrderMark: 7,
  byteAbove127: 8,
  misplacedPoint: 9,
  misplacedSign: 10,
  otherCharacter: 11,
  tooLong: 12,
});

// The bits of a bad entry's flags, as the program tells them.
export const FLAG = Object.freeze({
  hasValue: 1, // `value` is the token's value with a full stop for its comma
  valueOverflows: 2, // ... which would stop the program with an overflow
  readFailed: 4, // a read failed inside the token: its bytes are those before
  mayGoOn: 8, // the token is 64 bytes, and more of it may follow
});

// The most bytes of a token the program reads and tells.
export const MAX_TOKEN_BYTES = 64;

// A bad entry's record, little-endian, the fields one after another in this
// order, then the token's `length` bytes.  The names are those of the run's
// batches (web_host.js), so that the worker writes a record straight from
// one.
const TYPES = {
  float64: {
    size: 8,
    set: (v, at, x) => v.setFloat64(at, x, true),
    get: (v, at) => v.getFloat64(at, true),
  },
  int32: {
    size: 4,
    set: (v, at, x) => v.setInt32(at, x, true),
    get: (v, at) => v.getInt32(at, true),
  },
  uint8: { size: 1, set: (v, at, x) => v.setUint8(at, x), get: (v, at) => v.getUint8(at) },
};
const FIELDS = [
  ["line", "float64"], // its report line (1 the first)
  ["value", "float64"], // see FLAG.hasValue
  ["entry", "int32"], // its number as the report shows it
  ["code", "int32"], // INVALID_NUMBER, or the code of the read that failed
  ["refusal", "uint8"], // REFUSAL
  ["position", "uint8"], // the 1-based place in the token of what does not fit
  ["character", "uint8"], // the byte there (0: the token ends there)
  ["flags", "uint8"], // FLAG
  ["length", "uint8"], // the token's bytes that follow
];
let offset = 0;
export const BAD_RECORD = Object.freeze(
  FIELDS.map(([name, type]) => {
    const field = Object.freeze({ name, type, at: offset, ...TYPES[type] });
    offset += TYPES[type].size;
    return field;
  }),
);
// A record's bytes before its token's.
export const BAD_RECORD_HEAD = offset;
const LENGTH_AT = BAD_RECORD.find((f) => f.name === "length").at;

// Bytes a record of bad entry `i` of a batch's `bad` takes.
export const badRecordSize = (bad, i) => BAD_RECORD_HEAD + bad.length[i];

// The writer of a batch's bad entries (`bad`: a typed array a field, the
// tokens MAX_TOKEN_BYTES apart in bad.bytes): write(bytes, view, at, i)
// writes entry `i`'s record at `at` of `bytes`, whose DataView is `view`.
// The batch's columns are looked up once, and each type's fields written
// by one call site: a record is written about as fast as by literal
// offsets (a lookup of every field by its name for every record took five
// times as long).
const fieldsOf = (type) => BAD_RECORD.filter((f) => f.type === type);
export function badRecordWriter(bad) {
  const f64 = fieldsOf("float64").map((f) => [bad[f.name], f.at]);
  const i32 = fieldsOf("int32").map((f) => [bad[f.name], f.at]);
  const u8 = fieldsOf("uint8").map((f) => [bad[f.name], f.at]);
  const tokens = bad.bytes;
  const lengths = bad.length;
  return (bytes, view, at, i) => {
    for (let k = 0; k < f64.length; k++) view.setFloat64(at + f64[k][1], f64[k][0][i], true);
    for (let k = 0; k < i32.length; k++) view.setInt32(at + i32[k][1], i32[k][0][i], true);
    for (let k = 0; k < u8.length; k++) bytes[at + u8[k][1]] = u8[k][0][i];
    const from = MAX_TOKEN_BYTES * i;
    bytes.set(tokens.subarray(from, from + lengths[i]), at + BAD_RECORD_HEAD);
  };
}

// The records in `bytes` (whole records, one after another), as objects of
// the fields and `token` (a copy of its bytes); `k` numbers them from
// `first`.
export function readBadRecords(bytes, first = 0) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const records = [];
  for (let at = 0; at + BAD_RECORD_HEAD <= bytes.length;) {
    const record = { k: first + records.length };
    for (const f of BAD_RECORD) record[f.name] = f.get(view, at + f.at);
    const end = at + BAD_RECORD_HEAD + bytes[at + LENGTH_AT];
    record.token = bytes.slice(at + BAD_RECORD_HEAD, end);
    records.push(record);
    at = end;
  }
  return records;
}
