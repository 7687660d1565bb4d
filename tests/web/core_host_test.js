// The page's module, build-web/soucet-core.js, run under node with hosts of
// this test's own, as a page's worker runs it: the measurement file handed
// over through the host's reads, the report taken from its writes, what the
// run knows from its batches (observe), the end from its exit call.
//
//   node tests/web/core_host_test.js NATIVE_PROGRAM WEB_BUILD_DIR
//
// Files a person may choose are checked against the native program's bytes
// and exit code (its failure report also against the node form's, address
// and all: both carry the same soucet.wasm), once through the host API as
// the page had it before (open, read, write, close, exit) and once with
// every optional call (writeAhead, observe): the batches must say what the
// native report says, entry by entry.  A host that fails, throws or answers
// nonsense must come out as the program's own I/O error codes, never as a
// JavaScript exception escaping the module.
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const { runProgram } = require("./run_program");

const [nativeProgram, webDir] = process.argv.slice(2).map((p) => path.resolve(p));
const createSoucet = require(path.join(webDir, "soucet-core.js"));
const nodeForm = path.join(webDir, "soucet.js");
const { placesOf } = require(path.join(__dirname, "..", "..", "cmake", "failure-site.js"));
const sourceDir = path.join(__dirname, "..", "..");
// Under node each instance of the module listens for the process's uncaught
// exceptions; a run of many instances is no leak.
process.setMaxListeners(0);

const readAhead = 256 * 1024; // the program's piece of a file
const reportOfFailure =
  /^Exception EInOutError in module soucet\.wasm at [0-9A-F]{8}\.\r\nI\/O error 31\.\r\n\r\n$/;
const missingFile = "Soubor mereni.txt neexistuje\r\n";

// A batch as the host keeps it: its views copied, as the API asks.
function keptBatch(b) {
  const bad = { count: b.bad.count };
  for (const key of [
    "line",
    "value",
    "entry",
    "code",
    "refusal",
    "position",
    "character",
    "flags",
    "length",
    "bytes",
  ]) {
    bad[key] = b.bad[key].slice();
  }
  return { ...b, values: b.values.slice(), bad };
}

// One run of the module on `data` (a Buffer).  `overrides` change the
// host's answers; `optional` adds the optional calls (writeAhead: a number
// or a function, observe: true).  Resolves with what the host saw.
function runModule(data, overrides = {}, optional = {}) {
  const seen = {
    out: [],
    err: [],
    reads: [],
    inputReads: [],
    exits: [],
    callsAfterExit: 0,
    delivered: 0,
    batches: [],
    asked: 0,
  };
  const note = () => {
    if (seen.exits.length > 0) seen.callsAfterExit++;
  };
  const host = {
    open(name) {
      note();
      seen.opened = name;
      return 3;
    },
    read(handle, dest) {
      note();
      if (handle === 0) {
        seen.inputReads.push(dest.length);
        return 0; // the pause ends at once
      }
      seen.reads.push(dest.length);
      const count = Math.min(dest.length, data.length - seen.delivered);
      dest.set(data.subarray(seen.delivered, seen.delivered + count));
      seen.delivered += count;
      return count;
    },
    write(handle, bytes) {
      note();
      (handle === 1 ? seen.out : seen.err).push(Buffer.from(bytes));
      return true;
    },
    close() {
      note();
      return true;
    },
    exit(code) {
      note();
      seen.exits.push(code);
    },
  };
  if ("writeAhead" in optional) {
    host.writeAhead =
      typeof optional.writeAhead === "function"
        ? optional.writeAhead
        : () => {
            seen.asked++;
            return optional.writeAhead;
          };
  }
  if (optional.observe) {
    host.observe = (batch) => {
      note();
      seen.batches.push(keptBatch(batch));
    };
  }
  for (const [name, override] of Object.entries(overrides)) {
    const original = host[name];
    host[name] = function (...args) {
      note();
      return override.call({ original, seen }, ...args);
    };
  }
  // A worker's emscripten ends a run by throwing out of main; under node it
  // would set the process's exit code instead.
  const quit = (status, toThrow) => {
    throw toThrow;
  };
  return createSoucet({ soucetHost: host, print() {}, printErr() {}, quit })
    .then(
      () => "resolved",
      (error) => "rejected: " + error,
    )
    .then((settled) => {
      seen.settled = settled;
      seen.outBytes = Buffer.concat(seen.out);
      seen.errText = Buffer.concat(seen.err).toString("latin1");
      return seen;
    });
}

function checkContract(seen, gathering = false) {
  assert.deepStrictEqual(seen.exits.length, 1, "exit is called once");
  assert.strictEqual(seen.callsAfterExit, 0, "no host call after exit");
  assert.ok(
    seen.reads.every((size) => size > 0 && size <= readAhead),
    "reads of the file: " + seen.reads,
  );
  assert.ok(
    seen.inputReads.every((size) => size === 128),
    "reads of standard input: " + seen.inputReads,
  );
  if (!gathering) {
    assert.ok(
      seen.out.every((block) => block.length > 0 && block.length <= 128),
      "writes of at most 128 bytes",
    );
  } else {
    // Whole blocks, but for the report's tail.
    assert.ok(
      seen.out.slice(0, -1).every((piece) => piece.length % 128 === 0 && piece.length <= readAhead),
      "gathered pieces: " + seen.out.map((piece) => piece.length),
    );
  }
}

// Seeded bytes of every value, for a binary file.
function binaryBytes(count) {
  const bytes = Buffer.alloc(count);
  let x = 12345;
  for (let i = 0; i < count; i++) {
    x = (x * 16807) % 2147483647;
    bytes[i] = x & 0xff;
  }
  return bytes;
}

function mixedLines(count) {
  const tokens = [
    "12.5",
    "-7.25",
    "abc",
    "1e5",
    "0.125",
    "",
    "  3 4",
    "1,5",
    "99999999.999",
    "-0.005",
  ];
  let text = "";
  for (let i = 0; i < count; i++) text += tokens[(i * 7) % tokens.length] + (i % 3 ? "\r\n" : "\n");
  return Buffer.from(text);
}

// Files as a person may choose them: the module's report, exit code and
// failure report must be the native program's.
const files = [
  ["the typical file", "12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n"],
  ["a file of 0 bytes", ""],
  ["no final line end", "1.5\r\n2.25"],
  ["a Ctrl-Z ending the data", "1.5\r\n\x1a 2.5\r\n"],
  ["a binary file", binaryBytes(5000)],
  ["many lines, the report in many blocks", mixedLines(3000)],
  ["values in the scientific form and infinities", "1e300\r\n-2.5e40\r\n1e9999\r\n7\r\n"],
  ["an overflow", "1\r\n2\r\n1e400\r\n"],
  ["an overflow of the total", "1e308\r\n1e308\r\n"],
  ["opposite infinities", "1e9999\r\n-1e9999\r\n"],
];

// What the batches of a run said, put together: every entry in order, with
// its value (NaN for a bad one), and its bad-entry record.
function entriesOf(batches) {
  const entries = [];
  let expectedFirst = 1;
  for (const b of batches) {
    assert.strictEqual(b.firstLine, expectedFirst, "batches follow each other");
    assert.strictEqual(b.entries, b.firstLine - 1 + b.values.length);
    assert.ok(b.values.length <= 16384 && b.bad.count <= 1024, "a batch within its size");
    for (let i = 0; i < b.values.length; i++) entries.push({ value: b.values[i] });
    for (let k = 0; k < b.bad.count; k++) {
      const line = b.bad.line[k];
      assert.ok(
        line >= b.firstLine && line < b.firstLine + b.values.length,
        "a bad entry of its batch",
      );
      const at = entries[line - 1];
      assert.ok(Number.isNaN(at.value), "a bad entry is NaN among the values");
      at.bad = {
        entry: b.bad.entry[k],
        code: b.bad.code[k],
        refusal: b.bad.refusal[k],
        position: b.bad.position[k],
        character: b.bad.character[k],
        flags: b.bad.flags[k],
        value: b.bad.value[k],
        token: Buffer.from(b.bad.bytes.subarray(64 * k, 64 * k + b.bad.length[k])),
      };
    }
    assert.strictEqual(b.badEntries, entries.filter((e) => e.bad).length);
    expectedFirst = b.entries + 1;
  }
  assert.ok(
    entries.every((e) => !Number.isNaN(e.value) || e.bad),
    "only bad entries are NaN",
  );
  return entries;
}

// Whether a stored double is what the report's field shows for it: the
// fixed form rounded to 2 decimals, the scientific form to 2 digits.
function echoes(value, field) {
  const text = field.trim();
  if (text === "+Inf" || text === "-Inf") return value === (text === "+Inf" ? Infinity : -Infinity);
  const shown = Number(text.replace(/E\+?(-?)0*(\d)/, "e$1$2"));
  if (/E/.test(text)) return Math.abs(value / shown - 1) <= 0.06;
  return Math.abs(value - shown) <= 0.005 + Math.abs(value) * 1e-15;
}

// The batches against the native program's report and exit code for the
// same file: the entries its lines show, the bad ones at their lines with
// their numbers, the total, the failure, the end.
function checkBatches(seen, native) {
  assert.ok(seen.batches.length > 0, "at least the last batch");
  const last = seen.batches[seen.batches.length - 1];
  assert.ok(
    last.last && seen.batches.slice(0, -1).every((b) => !b.last),
    "the last batch comes last",
  );
  assert.strictEqual(last.exitCode, native.code);
  const entries = entriesOf(seen.batches);
  // Where each batch leaves the report: the start of its next entry's line,
  // and the whole report at the end.
  const lineStarts = [0];
  for (let at = native.out.indexOf(10); at >= 0; at = native.out.indexOf(10, at + 1))
    lineStarts.push(at + 1);
  for (const b of seen.batches) {
    if (b.state === "running") {
      assert.strictEqual(
        b.reportBytes,
        lineStarts[b.entries],
        `the report's bytes at the batch up to line ${b.entries}`,
      );
    } else {
      assert.ok(
        b.reportBytes >= lineStarts[b.entries] && b.reportBytes <= native.out.length,
        "the report's bytes after its entries",
      );
    }
  }
  assert.strictEqual(last.reportBytes, native.out.length, "the report's bytes at the end");
  let lines = native.out.toString("latin1").split("\r\n").slice(0, -1);
  if (last.state === "missing-file") {
    assert.deepStrictEqual(lines, ["Soubor mereni.txt neexistuje"]);
    assert.strictEqual(entries.length, 0);
    return entries;
  }
  const separator = lines.indexOf("----------");
  if (last.state === "summed-up") {
    assert.strictEqual(separator, lines.length - 2, "the report is complete");
    assert.ok(echoes(last.total, lines[lines.length - 1]), "the total as the total line shows it");
    lines = lines.slice(0, separator);
  } else {
    assert.strictEqual(last.state, "failed");
    assert.strictEqual(separator, -1);
    const report = /^Exception (\w+) in module soucet\.wasm at ([0-9A-F]{8})\./.exec(seen.errText);
    assert.ok(report, "a failure report");
    assert.strictEqual(last.failure.className, report[1]);
    assert.strictEqual(last.failure.address, parseInt(report[2], 16));
  }
  assert.strictEqual(entries.length, lines.length, "an entry a report line");
  lines.forEach((line, i) => {
    const bad = /^ {4}0\.00 --- Chybny udaj na radce (-?\d+)$/.exec(line);
    if (bad) {
      assert.ok(entries[i].bad, `line ${i + 1} is a bad entry`);
      assert.strictEqual(entries[i].bad.entry, Number(bad[1]));
    } else {
      assert.ok(
        !entries[i].bad && echoes(entries[i].value, line),
        `line ${i + 1}: ${entries[i].value} shown as ${line}`,
      );
    }
  });
  return entries;
}

// A file of one token a line: each must be a bad entry with this reason.
// [token, refusal, position, character, flags, value]; flags 1: value is
// the value with a full stop, 2: it would overflow, 8: more may follow.
const bom = "\xEF\xBB\xBF";
const refusals = [
  // The reader takes 64 bytes: the value cut after its E, and more follows.
  // (First in the file: the byte after 64 is then in the program's buffer.)
  ["1".repeat(63) + "e5", 12, 65, "", 8],
  // Exactly 64 bytes, ending after its E: no more follows.
  ["1".repeat(63) + "e", 6, 65, "", 0],
  ["1,5", 1, 2, ",", 1, 1.5],
  ["-0,25", 1, 3, ",", 1, -0.25],
  [",5", 1, 1, ",", 1, 0.5],
  ["1,5e400", 1, 2, ",", 3],
  ["1,5e9999", 1, 2, ",", 1, Infinity],
  ["1.234,5", 1, 6, ",", 0],
  ["abc", 2, 1, "a", 0],
  ["12kg", 2, 3, "k", 0],
  ["1e5x", 2, 4, "x", 0],
  ["INF", 2, 1, "I", 0],
  ["Eur", 2, 2, "u", 0],
  ["0x1F", 3, 2, "x", 0],
  ["-0X10", 3, 3, "X", 0],
  ["-", 4, 2, "", 0],
  ["+", 4, 2, "", 0],
  ["--5", 5, 2, "-", 0],
  ["1e+-5", 5, 4, "-", 0],
  ["1e", 6, 3, "", 0],
  ["1e+", 6, 4, "", 0],
  ["2Ex", 6, 3, "x", 0],
  [bom + "12.5", 7, 1, "\xEF", 0],
  ["12\xE2\x82\xAC", 8, 3, "\xE2", 0],
  ["1.2.3", 9, 4, ".", 0],
  ["1e5.5", 9, 4, ".", 0],
  ["5-", 10, 2, "-", 0],
  ["$10", 11, 1, "$", 0],
  ["10%", 11, 3, "%", 0],
];

// Values as the program stores them, bit for bit (Object.is: -0 too); not
// as the report rounds them.
const storedValues = [
  ["12.5", 12.5],
  ["-7.25", -7.25],
  ["1e5", 100000],
  ["0.125", 0.125],
  ["2.675", 2.675],
  ["-0", -0],
  ["1e-400", 0],
  ["4.9406564584124654e-324", Number.MIN_VALUE],
  ["0.1", 0.1],
  ["1e9999", Infinity],
];

// The WebAssembly of a single-file build, from its embedded base64.
function embeddedWasm(script) {
  const found = fs
    .readFileSync(script, "latin1")
    .match(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]{100,})/);
  assert.ok(found, "no embedded WebAssembly in " + script);
  return Buffer.from(found[1], "base64");
}

// The failure report's address, and the source line it stands for: the
// one of its file digest's files (normally the only one) that raises there.
function failurePlace(errText) {
  const found = / at ([0-9A-F]{8})\./.exec(errText);
  assert.ok(found, "no failure address in " + JSON.stringify(errText));
  const places = placesOf(parseInt(found[1], 16), sourceDir).filter((place) =>
    /\b(checkIo\w*|raise\w+)\(/.test(place.text),
  );
  assert.strictEqual(places.length, 1, "the address names one raising call: " + found[1]);
  return { address: found[1], ...places[0] };
}

// Hosts that fail: what the program must make of each.
const failingHosts = [
  [
    "a missing file",
    {
      open() {
        return -2;
      },
    },
    (seen) => {
      assert.strictEqual(seen.outBytes.toString("latin1"), missingFile);
      assert.strictEqual(seen.errText, "");
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "a file the host may not read",
    {
      open() {
        return -5;
      },
    },
    (seen) => {
      assert.strictEqual(seen.outBytes.toString("latin1"), missingFile);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "an open that throws",
    {
      open() {
        throw new Error("gone");
      },
    },
    (seen) => {
      assert.strictEqual(seen.outBytes.toString("latin1"), missingFile);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "a handle below 3",
    {
      open() {
        return 1;
      },
    },
    (seen) => {
      assert.strictEqual(seen.outBytes.toString("latin1"), missingFile);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  // The first read fails: the end-of-file test is guarded.
  [
    "a read fault",
    {
      read(handle) {
        return handle === 0 ? 0 : -31;
      },
    },
    (seen) => {
      assert.strictEqual(seen.outBytes.length, 0);
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "a read that throws",
    {
      read(handle) {
        if (handle === 0) return 0;
        throw new Error("changed");
      },
    },
    (seen) => {
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "a read answering more than asked",
    {
      read(handle, dest) {
        return handle === 0 ? 0 : dest.length + 1;
      },
    },
    (seen) => {
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "a read answering no number",
    {
      read(handle) {
        return handle === 0 ? 0 : "x";
      },
    },
    (seen) => {
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  // The file changes after two whole lines: what was read stays reported,
  // and the run ends in a failure report, not in a total.
  [
    "a read fault after two lines",
    {
      read(handle, dest) {
        if (handle === 0) return 0;
        if (this.seen.delivered === 0) return this.original(handle, dest);
        return -31;
      },
    },
    (seen) => {
      assert.strictEqual(seen.outBytes.toString("latin1"), "    1.00\r\n    2.00\r\n");
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
    "1\r\n2\r\n",
  ],
  // A host that gives a few bytes at a time: the same report.
  [
    "reads of 7 bytes",
    {
      read(handle, dest) {
        return this.original(handle, handle === 0 ? dest : dest.subarray(0, 7));
      },
    },
    (seen, data) => assert.ok(seen.outBytes.equals(runProgram(nativeProgram, [], data).out)),
    mixedLines(200),
  ],
  [
    "a refused report",
    {
      write(handle, bytes) {
        return handle === 1 ? false : this.original(handle, bytes);
      },
    },
    (seen) => {
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
  [
    "a write that throws",
    {
      write(handle, bytes) {
        if (handle === 1) throw new Error("full");
        return this.original(handle, bytes);
      },
    },
    (seen) => {
      assert.match(seen.errText, reportOfFailure);
      assert.deepStrictEqual(seen.exits, [1]);
    },
  ],
];

(async () => {
  let passed = 0;
  let failed = 0;
  const check = async (name, body) => {
    try {
      await body();
      passed++;
    } catch (error) {
      failed++;
      console.log("FAILED   " + name + ": " + error.message);
    }
  };

  await check("the node form and the module carry soucet.wasm", () => {
    const wasm = fs.readFileSync(path.join(webDir, "soucet.wasm"));
    assert.ok(embeddedWasm(nodeForm).equals(wasm), "soucet.js");
    assert.ok(embeddedWasm(path.join(webDir, "soucet-core.js")).equals(wasm), "soucet-core.js");
  });

  for (const [name, text] of files) {
    const data = Buffer.isBuffer(text) ? text : Buffer.from(text, "latin1");
    const native = runProgram(nativeProgram, [], data);
    const mask = (text) => text.replace(/ in module \S+ at [0-9A-F]{8}\./, " in module M at A.");
    const sameAsNative = (seen) => {
      assert.strictEqual(seen.opened, "mereni.txt");
      if (!data.includes(0x1a)) {
        assert.strictEqual(seen.delivered, data.length, "every byte read"); // else up to the Ctrl-Z
      }
      assert.ok(seen.outBytes.equals(native.out), "report differs from the native one");
      assert.deepStrictEqual(seen.exits, [native.code]);
      assert.strictEqual(mask(seen.errText), mask(native.err));
    };
    await check(name, async () => {
      const seen = await runModule(data);
      checkContract(seen);
      sameAsNative(seen);
      if (native.err !== "") {
        assert.strictEqual(
          seen.errText,
          runProgram(process.execPath, [nodeForm], data).err,
          "the failure report differs from the node form's",
        );
      }
    });
    await check(name + ", gathered and observed", async () => {
      const seen = await runModule(data, {}, { writeAhead: Infinity, observe: true });
      checkContract(seen, true);
      sameAsNative(seen);
      checkBatches(seen, native);
    });
  }

  await check("a missing file, observed", async () => {
    const seen = await runModule(
      Buffer.alloc(0),
      {
        open() {
          return -2;
        },
      },
      { observe: true },
    );
    checkBatches(seen, { out: Buffer.from(missingFile), code: 1 });
    assert.strictEqual(seen.batches[seen.batches.length - 1].state, "missing-file");
  });

  await check("each value as the program stored it", async () => {
    const data = Buffer.from(storedValues.map(([token]) => token + "\r\n").join(""));
    const seen = await runModule(data, {}, { observe: true });
    const entries = checkBatches(seen, runProgram(nativeProgram, [], data));
    storedValues.forEach(([token, value], i) =>
      assert.ok(Object.is(entries[i].value, value), `${token}: ${entries[i].value}`),
    );
    assert.strictEqual(seen.batches[seen.batches.length - 1].total, Infinity);
  });

  await check("why each bad entry is no number", async () => {
    // An empty line first: entry numbers count the loop's passes.
    const data = Buffer.from("\r\n" + refusals.map(([token]) => token + "\r\n").join(""), "latin1");
    const seen = await runModule(data, {}, { observe: true });
    const entries = checkBatches(seen, runProgram(nativeProgram, [], data));
    assert.strictEqual(entries.length, refusals.length);
    refusals.forEach(([token, refusal, position, character, flags, value], i) => {
      const bad = entries[i].bad;
      const what = JSON.stringify(token) + ": " + JSON.stringify(bad);
      assert.ok(bad, what);
      assert.strictEqual(bad.entry, i + 1, what);
      assert.strictEqual(bad.code, 106, what);
      assert.ok(bad.token.equals(Buffer.from(token, "latin1").subarray(0, 64)), what);
      assert.strictEqual(bad.refusal, refusal, what);
      assert.strictEqual(bad.position, position, what);
      assert.strictEqual(bad.character, character === "" ? 0 : character.charCodeAt(0), what);
      assert.strictEqual(bad.flags, flags, what);
      if (value !== undefined) assert.ok(Object.is(bad.value, value), what);
    });
  });

  await check("batches across many entries", async () => {
    // Quarters, exact in every sum; every 97th entry bad.
    let text = "";
    let total = 0;
    let bad = 0;
    for (let i = 0; i < 50000; i++) {
      if (i % 97 === 5) {
        text += "x" + i + "\r\n";
        bad++;
      } else {
        const value = (((i * 7919) % 4001) - 2000) / 4;
        text += value + "\n";
        total += value;
      }
    }
    const data = Buffer.from(text);
    const seen = await runModule(data, {}, { writeAhead: Infinity, observe: true });
    const entries = checkBatches(seen, runProgram(nativeProgram, [], data));
    const last = seen.batches[seen.batches.length - 1];
    assert.strictEqual(entries.length, 50000);
    assert.strictEqual(last.badEntries, bad);
    assert.strictEqual(last.total, total);
    assert.ok(seen.batches.length >= 4, "batches: " + seen.batches.length);
    // Few crossings: the file in pieces, the report in pieces.
    assert.ok(
      seen.reads.length <= Math.ceil(data.length / readAhead) + 1,
      "reads: " + seen.reads.length,
    );
    assert.ok(
      seen.out.length <= Math.ceil(seen.outBytes.length / readAhead) + 2,
      "writes: " + seen.out.length,
    );
  });

  await check("batches of many bad entries", async () => {
    const data = Buffer.from("x\r\n".repeat(3000) + "1\r\n");
    const seen = await runModule(data, {}, { observe: true });
    const entries = checkBatches(seen, runProgram(nativeProgram, [], data));
    assert.strictEqual(entries.filter((e) => e.bad && e.bad.refusal === 2).length, 3000);
    assert.ok(seen.batches.filter((b) => b.bad.count === 1024).length >= 2);
  });

  await check("a read failing inside a token", async () => {
    // The host gives the file's start, then fails: the token "12" at the
    // end of the piece is bad with the read's code, and the next read ends
    // the run.
    const seen = await runModule(
      Buffer.from("1\r\n12"),
      {
        read(handle, dest) {
          if (handle === 0) return 0;
          return this.seen.delivered === 0 ? this.original(handle, dest) : -31;
        },
      },
      { observe: true },
    );
    assert.strictEqual(
      seen.outBytes.toString("latin1"),
      "    1.00\r\n    0.00 --- Chybny udaj na radce 2\r\n",
    );
    assert.match(seen.errText, reportOfFailure);
    const entries = entriesOf(seen.batches);
    const bad = entries[1].bad;
    assert.deepStrictEqual(
      [bad.code, bad.refusal, bad.flags, bad.token.toString()],
      [31, 0, 4, "12"],
    );
    const last = seen.batches[seen.batches.length - 1];
    assert.deepStrictEqual(
      [last.state, last.failure.className, last.failure.ioCode],
      ["failed", "EInOutError", 31],
    );
  });

  // Every place that detects a failure has an address of its own, the
  // place of its raising call in the sources, whatever the engine's stack
  // traces say.
  const failurePlaces = [
    ["the value's store", "1\r\n1e400\r\n", /raiseOverflow\(\)/],
    ["the total's store", "1e308\r\n1e308\r\n", /raiseOverflow\(\)/],
    ["the total's addition", "1e9999\r\n-1e9999\r\n", /raiseInvalidOp\(\)/],
    ["the scaling", "1e5000\r\n", /raiseOverflow\(\)/],
  ];
  const addresses = new Set();
  for (const [name, text, call] of failurePlaces) {
    await check("the failure address of " + name, async () => {
      const data = Buffer.from(text);
      const seen = await runModule(data);
      const place = failurePlace(seen.errText);
      assert.match(place.text, call, place.file + ":" + place.line);
      addresses.add(place.address);
      assert.strictEqual(seen.errText, runProgram(process.execPath, [nodeForm], data).err);
      // Stack traces with nothing in them change nothing.
      const prepare = Error.prepareStackTrace;
      const limit = Error.stackTraceLimit;
      Error.prepareStackTrace = () => "at <anonymous>";
      Error.stackTraceLimit = 0;
      try {
        assert.strictEqual((await runModule(data)).errText, seen.errText);
      } finally {
        Error.prepareStackTrace = prepare;
        Error.stackTraceLimit = limit;
      }
    });
  }
  await check("the guarded statements' addresses", async () => {
    // Each report line's write failing on a terminal (a line a write), and
    // the pause: each at its own checkIo.
    const cases = [
      ["the first value line", "1\r\n", 1, {}],
      ["a bad-entry line", "x\r\n", 1, {}],
      ["the separator", "", 1, {}],
      ["the total line", "", 2, {}],
      [
        "the missing-file line",
        "",
        1,
        {
          open() {
            return -2;
          },
        },
      ],
      [
        "the pause",
        "1\r\n",
        0,
        {
          read(handle, dest) {
            return handle === 0 ? -6 : this.original(handle, dest);
          },
        },
      ],
    ];
    for (const [what, data, failing, more] of cases) {
      let writes = 0;
      const seen = await runModule(Buffer.from(data), {
        write(handle, bytes) {
          return handle === 1 && ++writes === failing ? -101 : this.original(handle, bytes);
        },
        fileType(handle) {
          return handle === 1 ? 2 : 3;
        },
        ...more,
      });
      const place = failurePlace(seen.errText);
      assert.match(place.text, /checkIo/, what + ": " + place.file + ":" + place.line);
      addresses.add(place.address);
    }
    assert.strictEqual(
      addresses.size,
      failurePlaces.length + cases.length,
      [...addresses].join(" "),
    );
  });

  for (const [name, overrides, expect, text] of failingHosts) {
    await check(name, async () => {
      const data = Buffer.from(text ?? "1\r\n2\r\n");
      const seen = await runModule(data, overrides);
      checkContract(seen);
      expect(seen, data);
    });
  }

  // Gathered writes that fail: the failure is the program's, told at the
  // write that filled the piece, or at the next one when the piece went
  // before a read.
  const report = mixedLines(400);
  await check("a gathered piece refused", async () => {
    const seen = await runModule(
      report,
      {
        write(handle, bytes) {
          return handle === 1 && bytes.length > 128 ? -232 : this.original(handle, bytes);
        },
      },
      { writeAhead: 1024 },
    );
    assert.match(
      seen.errText,
      /^Exception EInOutError in module soucet\.wasm at [0-9A-F]{8}\.\r\nI\/O error 232\.\r\n\r\n$/,
    );
    assert.deepStrictEqual(seen.exits, [1]);
    assert.ok(seen.asked > 0);
  });
  await check("a gathered piece refused at the pause", async () => {
    const small = Buffer.from("1\r\n".repeat(40)); // 400 bytes of report: 3 blocks and a tail
    const seen = await runModule(
      small,
      {
        write(handle, bytes) {
          return handle === 1 && bytes.length > 128 ? -232 : this.original(handle, bytes);
        },
      },
      { writeAhead: Infinity },
    );
    assert.strictEqual(seen.outBytes.length, 0, "the tail is lost with the piece");
    assert.match(seen.errText, /I\/O error 232\.\r\n\r\n$/);
    assert.deepStrictEqual(seen.exits, [1]);
  });
  for (const [name, writeAhead] of [
    [
      "a writeAhead that throws",
      () => {
        throw new Error("no");
      },
    ],
    ["a writeAhead answering no number", () => "all"],
    ["a writeAhead answering less than a block", () => 100],
  ]) {
    await check(name, async () => {
      const seen = await runModule(report, {}, { writeAhead });
      checkContract(seen);
      assert.ok(seen.outBytes.equals(runProgram(nativeProgram, [], report).out));
    });
  }
  await check("an observer that throws", async () => {
    const seen = await runModule(report, {
      observe() {
        throw new Error("busy");
      },
    });
    assert.ok(seen.outBytes.equals(runProgram(nativeProgram, [], report).out));
    assert.deepStrictEqual(seen.exits, [0]);
  });

  console.log(`core-host: ${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
})();
