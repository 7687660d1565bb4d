// The page's module alone, build-web/soucet-core.js, on a measurement file
// held in memory: a host that does nothing but hand the file over, drop the
// report and, as the page does, take the report in large pieces
// (writeAhead) and the run's batches (observe).  What remains is the
// WebAssembly program's own work: the limit of any page built on it.
//
//   node bench/web_core.js WEB_DIR FILE [WAY]
//
// WAY is "page" (writeAhead and observe, the default) or "blocks" (the host
// API without them: every 128-byte block crosses on its own, nothing is
// observed).  Prints one line: seconds=<from starting the module to its
// exit, compiling the WebAssembly included> entries=<entries observed>
// report_bytes=<bytes written> writes=<write calls> exit=<code>.
"use strict";
const fs = require("fs");
const path = require("path");

const [webDir, file, way = "page"] = process.argv.slice(2);
const createSoucet = require(path.resolve(webDir, "soucet-core.js"));
const data = fs.readFileSync(file);
let position = 0;
let reportBytes = 0;
let writes = 0;
let entries = 0;
let started = 0n;
const host = {
  open() {
    return 3;
  },
  read(handle, dest) {
    if (handle === 0) return 0;
    const count = Math.min(dest.length, data.length - position);
    dest.set(data.subarray(position, position + count));
    position += count;
    return count;
  },
  write(handle, bytes) {
    writes++;
    reportBytes += bytes.length;
    return true;
  },
  close() {
    return true;
  },
  exit(code) {
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    console.log(
      `seconds=${seconds.toFixed(3)} entries=${entries} report_bytes=${reportBytes} ` +
        `writes=${writes} exit=${code}`,
    );
  },
};
if (way === "page") {
  host.writeAhead = () => Infinity;
  host.observe = (batch) => {
    entries = batch.entries;
  };
}
started = process.hrtime.bigint();
createSoucet({
  soucetHost: host,
  print() {},
  printErr() {},
  quit(status, toThrow) {
    throw toThrow;
  },
}).catch(() => {});
