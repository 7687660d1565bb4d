// Writes out the WebAssembly a single-file emscripten build carries as
// base64, so that a failure report's address can be looked up in it
// (llvm-objdump -d soucet.wasm).
//
//   node cmake/extract-wasm.js BUILD.js OUTPUT.wasm
"use strict";
const fs = require("fs");
const [script, output] = process.argv.slice(2);
const found = fs
  .readFileSync(script, "latin1")
  .match(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]{100,})/);
if (!found) {
  console.error(`${script}: no embedded WebAssembly`);
  process.exit(1);
}
fs.writeFileSync(output, Buffer.from(found[1], "base64"));
