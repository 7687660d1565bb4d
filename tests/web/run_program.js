// A program run once on a measurement file, as the web tests compare with:
// in a fresh directory holding `data` as mereni.txt, standard input
// /dev/null, its standard output as bytes and its standard error as text.
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

function runProgram(command, args, data) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "soucet-web-"));
  try {
    fs.writeFileSync(path.join(dir, "mereni.txt"), data);
    const result = childProcess.spawnSync(command, args, {
      cwd: dir,
      stdio: ["ignore", "pipe", "pipe"],
      maxBuffer: 1 << 30,
    });
    return { out: result.stdout, err: result.stderr.toString("latin1"), code: result.status };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { runProgram };
