// Runs soucet.html once in a browser, as a person would: opens it (from
// file://, or the URL given), picks FILE through its file input, waits for
// the run to end and saves the report through its Save button.
//
//   node tests/web/run_page.js [--engine chromium|firefox|webkit] PAGE FILE OUT_DIR
//
// Leaves in OUT_DIR: saved (the bytes the Save button gave), shown (the
// report as read back from the page, each line ended by CR LF), failure (the
// failure report shown, if any), and prints one line of facts about the run
// as JSON: the outcome, the exit code, the seconds from choosing the file to
// the end of the run (polled every 20 ms), the processor time (user +
// system) the browser's processes took in them, the largest sum of the
// proportional set sizes (Pss, shared pages divided among their sharers) of
// all of the browser's processes, sampled every 200 ms, with the same sum
// for the page before the file was chosen, and the peak resident set
// (VmHWM) of the browser's largest process, all in KiB.
"use strict";
const fs = require("fs");
const path = require("path");
const { Session } = require("./browsers");

// The processes below `root`, `root` among them, by their parents in /proc.
function processTree(root) {
  const parents = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "latin1");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch (e) {
      // ended meanwhile
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  return [...tree];
}

function field(pid, file, name) {
  try {
    const line = fs
      .readFileSync(`/proc/${pid}/${file}`, "latin1")
      .split("\n")
      .find((l) => l.startsWith(name + ":"));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch (e) {
    return 0;
  }
}

function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "latin1");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch (e) {
      // ended meanwhile
    }
  }
  return ticks / 100; // USER_HZ, 100 on Linux
}

const pss = (pids) => pids.reduce((sum, pid) => sum + field(pid, "smaps_rollup", "Pss"), 0);

async function main() {
  const args = process.argv.slice(2);
  let engine = "chromium";
  if (args[0] === "--engine") {
    engine = args[1];
    args.splice(0, 2);
  }
  if (args.length !== 3) {
    console.error(
      "usage: node tests/web/run_page.js [--engine chromium|firefox|webkit] PAGE FILE OUT_DIR",
    );
    process.exit(2);
  }
  const [page, file, outDir] = args;
  fs.mkdirSync(outDir, { recursive: true });
  const session = await Session.launch(engine);
  try {
    await session.goto(page.includes("://") ? page : "file://" + path.resolve(page));
    await session.js(() => new Promise((resolve) => setTimeout(resolve, 500)));
    const pids = processTree(session.rootPid());
    const idle = pss(pids);
    const finished = () => Number(document.body.dataset.finished || 0);
    const before = await session.js(finished);
    const cpuBefore = cpuSeconds(pids);
    const started = process.hrtime.bigint();
    await session.pick("#file", path.resolve(file));
    let peak = idle,
      lastSample = 0;
    for (;;) {
      if ((await session.js(finished)) > before) break;
      const now = Date.now();
      if (now - lastSample >= 200) {
        peak = Math.max(peak, pss(processTree(session.rootPid())));
        lastSample = now;
      }
      if (Number(process.hrtime.bigint() - started) > 1800e9)
        throw new Error("the run took more than 30 minutes");
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const all = processTree(session.rootPid());
    const cpu = cpuSeconds(all) - cpuBefore;
    peak = Math.max(peak, pss(all));
    const largest = Math.max(...all.map((pid) => field(pid, "status", "VmHWM")));
    const shown = await session.js(() => ({
      report: document.getElementById("report").textContent,
      outcome: document.getElementById("verdict").dataset.outcome,
      complete: document.getElementById("verdict").dataset.complete === "true",
      code: document.getElementById("exitLine").dataset.code,
      failure: document.getElementById("failure").hidden
        ? null
        : document.getElementById("failureText").textContent,
    }));
    const [, saved] = await session.saveBy("#save", 600000);
    fs.writeFileSync(path.join(outDir, "saved"), saved);
    fs.writeFileSync(
      path.join(outDir, "shown"),
      Buffer.from(shown.report.replace(/\n/g, "\r\n"), "latin1"),
    );
    if (shown.failure !== null)
      fs.writeFileSync(path.join(outDir, "failure"), Buffer.from(shown.failure, "latin1"));
    console.log(
      JSON.stringify({
        engine,
        outcome: shown.outcome,
        complete: shown.complete,
        code: shown.code,
        seconds: Number(seconds.toFixed(2)),
        cpu_seconds: Number(cpu.toFixed(2)),
        idle_pss_kib: idle,
        peak_pss_kib: peak,
        largest_process_peak_kib: largest,
        processes: all.length,
      }),
    );
  } finally {
    await session.close();
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
