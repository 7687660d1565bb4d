// Turns a failure address of the WebAssembly build back into its place in
// the sources: the file and line of the raising call (the address is
// (F << 12) | L, F a 20-bit digest of the file's path from src/ on, L the
// line: see src/platform/failure_site.h).
//
//   node cmake/failure-site.js ADDRESS [SOURCE_DIR]
//
// ADDRESS is the 8 hexadecimal digits of the failure report ("ECF00023");
// SOURCE_DIR the checkout whose build reported it (default: this one).
// Prints "run/totaling_run.h:35: <the line>" for each source file of that
// digest (normally one; should two files share one, the line tells which
// holds a raising call); exits with 1 when none has it.
"use strict";
const fs = require("fs");
const path = require("path");

// The same digest as failureSiteAddress: FNV-1a, folded to 20 bits.
function fileDigest(relative) {
  let digest = 2166136261;
  for (const byte of Buffer.from(relative, "utf8")) {
    digest = Math.imul(digest ^ byte, 16777619) >>> 0;
  }
  return ((digest >>> 20) ^ (digest & 0xfffff)) >>> 0;
}

function sources(dir, relative = "") {
  const found = [];
  for (const entry of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
    const name = relative === "" ? entry.name : relative + "/" + entry.name;
    if (entry.isDirectory()) {
      found.push(...sources(dir, name));
    } else if (/\.(h|cpp|inc)$/.test(entry.name)) {
      found.push(name);
    }
  }
  return found;
}

// Every place an address may stand for: [{file, line, text}].
function placesOf(address, sourceDir) {
  const digest = address >>> 12;
  const line = address & 0xfff;
  const src = path.join(sourceDir, "src");
  return sources(src)
    .filter((file) => fileDigest(file) === digest)
    .map((file) => {
      const lines = fs.readFileSync(path.join(src, file), "utf8").split("\n");
      return { file, line, text: (lines[line - 1] || "").trim() };
    });
}

module.exports = { fileDigest, placesOf };

if (require.main === module) {
  const [addressText, sourceDir = path.join(__dirname, "..")] = process.argv.slice(2);
  if (!/^[0-9A-Fa-f]{1,8}$/.test(addressText || "")) {
    console.error("usage: node cmake/failure-site.js ADDRESS [SOURCE_DIR]");
    process.exit(2);
  }
  const places = placesOf(parseInt(addressText, 16), sourceDir);
  for (const place of places) {
    console.log(`${place.file}:${place.line}: ${place.text}`);
  }
  process.exit(places.length > 0 ? 0 : 1);
}
