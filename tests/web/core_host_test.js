// The page's module, build-web/soucet-core.js, run under node with a host of
// this test's own, as a page's worker runs it: the measurement file handed
// over in the program's 128-byte requests, the report taken from its writes,
// the end from the host's exit call.
//
//   node tests/web/core_host_test.js NATIVE_PROGRAM WEB_BUILD_DIR
//
// Files a person may choose are checked against the native program's bytes
// and exit code (its failure report also against the node form's, address
// and all: both carry the same soucet.wasm).  A host that fails, throws or
// answers nonsense must come out as the program's own I/O error codes, never
// as a JavaScript exception escaping the module.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [nativeProgram, webDir] = process.argv.slice(2).map(p => path.resolve(p));
const createSoucet = require(path.join(webDir, 'soucet-core.js'));
const nodeForm = path.join(webDir, 'soucet.js');
// Under node each instance of the module listens for the process's uncaught
// exceptions; a run of many instances is no leak.
process.setMaxListeners(0);

const reportOfFailure = /^Exception EInOutError in module soucet\.wasm at [0-9A-F]{8}\.\r\nI\/O error 31\.\r\n\r\n$/;
const missingFile = 'Soubor mereni.txt neexistuje\r\n';

// One run of the module on `data` (a Buffer), the host's answers changed by
// `overrides`.  Resolves with what the host saw.
function runModule(data, overrides = {}) {
  const seen = {out: [], err: [], reads: [], exits: [], callsAfterExit: 0, delivered: 0};
  const note = () => { if (seen.exits.length > 0) seen.callsAfterExit++; };
  const host = {
    open(name) { note(); seen.opened = name; return 3; },
    read(handle, dest) {
      note();
      if (handle === 0) return 0;  // the pause ends at once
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
    close() { note(); return true; },
    exit(code) { note(); seen.exits.push(code); },
  };
  for (const [name, override] of Object.entries(overrides)) {
    const original = host[name];
    host[name] = function(...args) { note(); return override.call({original, seen}, ...args); };
  }
  // A worker's emscripten ends a run by throwing out of main; under node it
  // would set the process's exit code instead.
  const quit = (status, toThrow) => { throw toThrow; };
  return createSoucet({soucetHost: host, print() {}, printErr() {}, quit})
      .then(() => 'resolved', error => 'rejected: ' + error)
      .then(settled => {
        seen.settled = settled;
        seen.outBytes = Buffer.concat(seen.out);
        seen.errText = Buffer.concat(seen.err).toString('latin1');
        return seen;
      });
}

// A program run in a fresh directory holding `data` as mereni.txt.
function runProgram(command, args, data) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'soucet-web-'));
  try {
    fs.writeFileSync(path.join(dir, 'mereni.txt'), data);
    const result = childProcess.spawnSync(command, args, {cwd: dir, stdio: ['ignore', 'pipe', 'pipe']});
    return {out: result.stdout, err: result.stderr.toString('latin1'), code: result.status};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

function checkContract(seen) {
  assert.deepStrictEqual(seen.exits.length, 1, 'exit is called once');
  assert.strictEqual(seen.callsAfterExit, 0, 'no host call after exit');
  assert.ok(seen.reads.every(size => size > 0 && size <= 128), 'reads of at most 128 bytes: ' + seen.reads);
  assert.ok(seen.out.every(block => block.length > 0 && block.length <= 128), 'writes of at most 128 bytes');
}

// Seeded bytes of every value, for a binary file.
function binaryBytes(count) {
  const bytes = Buffer.alloc(count);
  let x = 12345;
  for (let i = 0; i < count; i++) {
    x = (x * 16807) % 2147483647;
    bytes[i] = x & 0xFF;
  }
  return bytes;
}

function mixedLines(count) {
  const tokens = ['12.5', '-7.25', 'abc', '1e5', '0.125', '', '  3 4', '1,5', '99999999.999', '-0.005'];
  let text = '';
  for (let i = 0; i < count; i++) text += tokens[(i * 7) % tokens.length] + (i % 3 ? '\r\n' : '\n');
  return Buffer.from(text);
}

// Files as a person may choose them: the module's report, exit code and
// failure report must be the native program's.
const files = [
  ['the typical file', '12.5\r\n7.25\r\nabc\r\n3\r\n-1.75\r\n'],
  ['a file of 0 bytes', ''],
  ['no final line end', '1.5\r\n2.25'],
  ['a Ctrl-Z ending the data', '1.5\r\n\x1a 2.5\r\n'],
  ['a binary file', binaryBytes(5000)],
  ['many lines, the report in many blocks', mixedLines(3000)],
  ['an overflow', '1\r\n2\r\n1e400\r\n'],
  ['opposite infinities', '1e9999\r\n-1e9999\r\n'],
];

// Hosts that fail: what the program must make of each.
const failingHosts = [
  ['a missing file', {open() { return -2; }}, seen => {
    assert.strictEqual(seen.outBytes.toString('latin1'), missingFile);
    assert.strictEqual(seen.errText, '');
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  ['a file the host may not read', {open() { return -5; }}, seen => {
    assert.strictEqual(seen.outBytes.toString('latin1'), missingFile);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  ['an open that throws', {open() { throw new Error('gone'); }}, seen => {
    assert.strictEqual(seen.outBytes.toString('latin1'), missingFile);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  ['a handle below 3', {open() { return 1; }}, seen => {
    assert.strictEqual(seen.outBytes.toString('latin1'), missingFile);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  // The first read fails: the end-of-file test is guarded.
  ['a read fault', {read(handle, dest) { return handle === 0 ? 0 : -31; }}, seen => {
    assert.strictEqual(seen.outBytes.length, 0);
    assert.match(seen.errText, reportOfFailure);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  ['a read that throws', {read(handle) { if (handle === 0) return 0; throw new Error('changed'); }}, seen => {
    assert.match(seen.errText, reportOfFailure);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  ['a read answering more than asked', {read(handle, dest) { return handle === 0 ? 0 : dest.length + 1; }},
   seen => {
     assert.match(seen.errText, reportOfFailure);
     assert.deepStrictEqual(seen.exits, [1]);
   }],
  ['a read answering no number', {read(handle) { return handle === 0 ? 0 : 'x'; }}, seen => {
    assert.match(seen.errText, reportOfFailure);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
  // The file changes after two whole lines: what was read stays reported,
  // and the run ends in a failure report, not in a total.
  ['a read fault after two lines', {
    read(handle, dest) {
      if (handle === 0) return 0;
      if (this.seen.delivered === 0) return this.original(handle, dest);
      return -31;
    },
  }, seen => {
    assert.strictEqual(seen.outBytes.toString('latin1'), '    1.00\r\n    2.00\r\n');
    assert.match(seen.errText, reportOfFailure);
    assert.deepStrictEqual(seen.exits, [1]);
  }, '1\r\n2\r\n'],
  ['a refused report', {write(handle, bytes) { return handle === 1 ? false : this.original(handle, bytes); }},
   seen => {
     assert.match(seen.errText, reportOfFailure);
     assert.deepStrictEqual(seen.exits, [1]);
   }],
  ['a write that throws', {write(handle, bytes) {
    if (handle === 1) throw new Error('full');
    return this.original(handle, bytes);
  }}, seen => {
    assert.match(seen.errText, reportOfFailure);
    assert.deepStrictEqual(seen.exits, [1]);
  }],
];

// The WebAssembly of a single-file build, from its embedded base64.
function embeddedWasm(script) {
  const found = fs.readFileSync(script, 'latin1').match(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]{100,})/);
  assert.ok(found, 'no embedded WebAssembly in ' + script);
  return Buffer.from(found[1], 'base64');
}

(async () => {
  let passed = 0;
  let failed = 0;
  const check = async (name, body) => {
    try {
      await body();
      passed++;
    } catch (error) {
      failed++;
      console.log('FAILED   ' + name + ': ' + error.message);
    }
  };

  await check('the node form and the module carry soucet.wasm', () => {
    const wasm = fs.readFileSync(path.join(webDir, 'soucet.wasm'));
    assert.ok(embeddedWasm(nodeForm).equals(wasm), 'soucet.js');
    assert.ok(embeddedWasm(path.join(webDir, 'soucet-core.js')).equals(wasm), 'soucet-core.js');
  });

  for (const [name, text] of files) {
    await check(name, async () => {
      const data = Buffer.isBuffer(text) ? text : Buffer.from(text, 'latin1');
      const seen = await runModule(data);
      checkContract(seen);
      assert.strictEqual(seen.opened, 'mereni.txt');
      if (!data.includes(0x1A)) {
        assert.strictEqual(seen.delivered, data.length, 'every byte read');  // else up to the Ctrl-Z
      }
      const native = runProgram(nativeProgram, [], data);
      assert.ok(seen.outBytes.equals(native.out), 'report differs from the native one');
      assert.deepStrictEqual(seen.exits, [native.code]);
      const mask = text => text.replace(/ in module \S+ at [0-9A-F]{8}\./, ' in module M at A.');
      assert.strictEqual(mask(seen.errText), mask(native.err));
      if (native.err !== '') {
        assert.strictEqual(seen.errText, runProgram(process.execPath, [nodeForm], data).err,
                           'the failure report differs from the node form\'s');
      }
    });
  }

  for (const [name, overrides, expect, text] of failingHosts) {
    await check(name, async () => {
      const seen = await runModule(Buffer.from(text ?? '1\r\n2\r\n'), overrides);
      checkContract(seen);
      expect(seen);
    });
  }

  console.log(`core-host: ${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
})();
