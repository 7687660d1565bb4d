// The page's module, build-web/soucet-core.js, under node with a host that
// makes the program wait for the file's pieces, as the page's worker does
// where only the page can read the chosen file: every read that reaches the
// end of the piece at hand answers a thenable, settled a moment later with
// the next piece.  The program must come out of each wait exactly where it
// went in, whatever it was doing there (between entries, in the middle of a
// token, skipping the rest of a line, at the end of the data), so the
// pieces are small and of many sizes: each file is cut at every kind of
// place.
//
//   node tests/web/waiting_read_test.js NATIVE_PROGRAM WEB_BUILD_DIR
//
// The report and exit code must be the native program's, the failure report
// the node form's (address and all: both carry the same soucet.wasm); a
// piece that cannot be had must end the run as the same failure met without
// waiting does.
"use strict";
const assert = require("assert");
const path = require("path");
const { runProgram } = require("./run_program");

const [nativeProgram, webDir] = process.argv.slice(2).map((p) => path.resolve(p));
const createSoucet = require(path.join(webDir, "soucet-core.js"));
const nodeForm = path.join(webDir, "soucet.js");
process.setMaxListeners(0);

// One run of the module on `data`, served in pieces of `piece` bytes; with
// `wait`, the first read past each piece waits (a thenable settled from a
// later task).  `failAt`: the piece starting at or after this offset cannot
// be had (the read answers the general device failure).
function runModule(data, { piece, wait, failAt = Infinity }) {
  return new Promise((resolve, reject) => {
    const seen = { out: [], err: [], exits: [], waits: 0, readsDuringWait: 0, ended: null };
    let position = 0,
      pieceEnd = 0,
      waiting = false,
      settled = false;
    const settle = (how) => {
      if (settled) return;
      settled = true;
      seen.ended = how;
      seen.outBytes = Buffer.concat(seen.out);
      seen.errText = Buffer.concat(seen.err).toString("latin1");
      resolve(seen);
    };
    const nextPiece = () => {
      if (position >= failAt) return false;
      pieceEnd = Math.min(position + piece, data.length);
      return true;
    };
    const serve = (dest) => {
      const count = Math.min(dest.length, pieceEnd - position);
      dest.set(data.subarray(position, position + count));
      position += count;
      return count;
    };
    const host = {
      open() {
        return nextPiece() ? 3 : -2;
      },
      read(handle, dest) {
        if (handle === 0) return 0;
        if (waiting) seen.readsDuringWait++;
        if (position >= data.length) return 0;
        if (position < pieceEnd) return serve(dest);
        if (!wait) return nextPiece() ? serve(dest) : -31;
        seen.waits++;
        waiting = true;
        // Settled from a task of its own, with nothing of the program on the
        // stack; the rest of the run happens inside `done`.
        return {
          then(done) {
            setImmediate(() => {
              waiting = false;
              try {
                done(nextPiece() ? serve(dest) : -31);
              } catch (e) {
                if (!(e && e.name === "ExitStatus")) settle("threw: " + e);
              }
            });
          },
        };
      },
      write(handle, bytes) {
        (handle === 1 ? seen.out : seen.err).push(Buffer.from(bytes));
        return true;
      },
      close() {
        return true;
      },
      exit(code) {
        seen.exits.push(code);
        setImmediate(() => settle("exit"));
      },
    };
    const quit = (status, toThrow) => {
      throw toThrow;
    };
    createSoucet({ soucetHost: host, print() {}, printErr() {}, quit }).catch(reject);
  });
}

function seeded(count, pick) {
  let x = 2024;
  const parts = [];
  for (let i = 0; i < count; i++) {
    x = (x * 16807) % 2147483647;
    parts.push(pick(x, i));
  }
  return parts;
}

// Tokens of every kind, and line ends of both kinds, so that the pieces'
// edges fall inside tokens long and short, inside blanks, inside CR LF.
const tokens = [
  "12.5",
  "-7.25",
  "abc",
  "1e5",
  "0.125",
  "",
  "   3 4",
  "1,5",
  "99999999.999",
  "-0.005",
  "1".repeat(70),
  "0." + "3".repeat(63),
  "+",
  "\t\t8",
  "1e400x",
  "5abc",
];
const mixed = Buffer.from(
  seeded(600, (x) => tokens[x % tokens.length] + (x & 1 ? "\r\n" : "\n")).join(""),
);
const binary = Buffer.from(seeded(3000, (x) => x & 0xff));

const files = [
  ["the typical file", Buffer.from("12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n")],
  ["a file of 0 bytes", Buffer.alloc(0)],
  ["no final line end", Buffer.from("1.5\r\n2.25")],
  ["a Ctrl-Z ending the data", Buffer.from("1.5\r\n\x1a 2.5\r\n3\r\n")],
  ["tokens of every kind", mixed],
  ["a binary file", binary],
  [
    "an overflow after many lines",
    Buffer.concat([mixed.subarray(0, 2000), Buffer.from("\r\n1e308\r\n1e308\r\n")]),
  ],
];
const pieces = [1, 7, 63, 64, 65, 128, 129, 1000];

async function main() {
  let passed = 0,
    failed = 0;
  const check = async (name, body) => {
    try {
      await body();
      passed++;
    } catch (e) {
      failed++;
      console.error(`FAIL ${name}\n${e.stack || e}`);
    }
  };
  for (const [what, data] of files) {
    const native = runProgram(nativeProgram, [], data);
    const node = runProgram(process.execPath, [nodeForm], data);
    for (const piece of pieces) {
      await check(`${what}, pieces of ${piece}`, async () => {
        const seen = await runModule(data, { piece, wait: true });
        assert.strictEqual(seen.ended, "exit");
        assert.deepStrictEqual(seen.exits, [native.code]);
        assert.ok(seen.outBytes.equals(native.out), "the report is the native program's");
        assert.strictEqual(seen.errText, node.err, "the failure report is the node form's");
        assert.strictEqual(seen.readsDuringWait, 0, "no read while one waits");
        const end = data.indexOf(0x1a);
        if ((end < 0 ? data.length : end) > piece) assert.ok(seen.waits > 0, "the program waited");
      });
    }
  }
  // A piece that cannot be had: the same end as the same read failing at
  // once.
  const data = mixed;
  for (const failAt of [0, 1, 500, 1023, data.length - 150]) {
    await check(`a piece that cannot be had at ${failAt}`, async () => {
      const waited = await runModule(data, { piece: 100, wait: true, failAt });
      const direct = await runModule(data, { piece: 100, wait: false, failAt });
      assert.strictEqual(waited.ended, "exit");
      assert.deepStrictEqual(waited.exits, direct.exits);
      assert.ok(waited.outBytes.equals(direct.outBytes), "the same report as without waiting");
      assert.strictEqual(waited.errText, direct.errText);
      if (failAt > 0)
        assert.match(
          waited.errText,
          /^Exception EInOutError in module soucet\.wasm at [0-9A-F]{8}\.\r\nI\/O error 31\.\r\n/,
        );
    });
  }
  console.log(`waiting-read: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
