// The page in real browsers: soucet.html in Chromium, Firefox and WebKit,
// each opened from disk (file://) and from a plain static web server, files
// picked through the page's own file input, and what it shows and saves
// compared byte for byte with the native program's output on the same file.
//
//   node tests/web/page_test.js PAGE NATIVE_PROGRAM NODE_FORM OUT_DIR
//
// NODE_FORM is the node command-line form of the page's WebAssembly program:
// a failure report the page shows is its failure report, address and all.
// OUT_DIR receives a screenshot of each engine after a run.  The engines are
// chromium, firefox and webkit, or those SOUCET_PAGE_ENGINES names
// (comma-separated).
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const { ENGINES, Session } = require("./browsers");
const { runProgram } = require("./run_program");
const { slowReads } = require("./in_page");

const [PAGE, NATIVE, NODE_FORM, OUT_DIR] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!OUT_DIR) {
  console.error("usage: node tests/web/page_test.js PAGE NATIVE_PROGRAM NODE_FORM OUT_DIR");
  process.exit(2);
}
const engines = (process.env.SOUCET_PAGE_ENGINES || ENGINES.join(",")).split(",").filter(Boolean);
const EXAMPLE = fs.readFileSync(path.join(__dirname, "..", "..", "examples", "mereni.txt"));
const PAGE_LINES = 10000;
const BAD_TEXT = " --- Chybny udaj na radce ";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "soucet-page-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
// The page as built, beside a frame of the test's own (see openIn).
const site = path.join(work, "site");
fs.mkdirSync(site);
fs.copyFileSync(PAGE, path.join(site, "soucet.html"));
// The page with a module of the test's own after it, as the served site
// joins its own: the interface the site is given.
const PROBE = path.join(site, "probe.html");
childProcess.execFileSync("python3", [
  path.join(__dirname, "..", "..", "web", "assemble.py"),
  path.join(path.dirname(NODE_FORM), "soucet-core.js"),
  PROBE,
  path.join(__dirname, "site_probe.mjs"),
]);
fs.writeFileSync(
  path.join(site, "frame.html"),
  `<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,"><style>html, body { margin: 0; } iframe { border: 0; display: block; }</style></head>
<body><script>
const q = new URLSearchParams(location.search);
const f = document.createElement('iframe');
f.id = 'page'; f.src = 'soucet.html'; f.width = q.get('w'); f.height = q.get('h');
document.body.append(f);
</script></body></html>
`,
);
const files = path.join(work, "files");
fs.mkdirSync(files);

function writeFile(name, data) {
  const file = path.join(files, name);
  fs.writeFileSync(file, data);
  return file;
}

const nativeCache = new Map();
function native(data) {
  const key = crypto.createHash("sha256").update(data).digest("hex");
  if (!nativeCache.has(key)) nativeCache.set(key, runProgram(NATIVE, [], data));
  return nativeCache.get(key);
}

// A failure report with its module name and address made neutral: the
// native program is another module than the WebAssembly one.
const maskPlace = (report) => report.replace(/in module \S+ at [0-9A-F]{8}\./, "in module M at A.");

// The page shows each report line ended by LF alone; the console's bytes
// end each with CR LF.
const asConsoleBytes = (shown) => Buffer.from(shown.replace(/\n/g, "\r\n"), "latin1");

// A seeded generator, so that every run of the tests sees the same files.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Values of every kind the report shows, and a bad entry every 1009th
// entry, so that there are more bad entries than the page lists.
function bigFile(mb, seed) {
  const random = generator(seed);
  const words = ["abc", "1,5", "5abc", "--1", "1e", "."];
  const chunks = [];
  let size = 0,
    n = 0;
  while (size < mb << 20) {
    const lines = [];
    for (let i = 0; i < 10000; i++) {
      n++;
      if (n % 1009 === 0) lines.push(words[Math.floor(random() * words.length)]);
      else
        lines.push(
          `${Math.floor(random() * 199999) - 99999}.${String(Math.floor(random() * 100)).padStart(2, "0")}`,
        );
    }
    const chunk = Buffer.from(lines.join("\r\n") + "\r\n");
    chunks.push(chunk);
    size += chunk.length;
  }
  return Buffer.concat(chunks);
}

function seededBytes(count, seed) {
  const random = generator(seed);
  const bytes = Buffer.alloc(count);
  for (let i = 0; i < count; i++) bytes[i] = Math.floor(random() * 256);
  return bytes;
}

// The page served over HTTP by a plain static server: each file of `site`
// as it is; the paths asked for are kept.
function serve() {
  const asked = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    asked.push(name);
    const file = path.join(site, path.normalize(name).replace(/^([/\\])+/, ""));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found");
      return;
    }
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        asked,
        close: () => server.close(),
      });
    }),
  );
}

// ---- Reading the page ---------------------------------------------------
// What the page shows about the last run.
function shown() {
  const $ = (id) => document.getElementById(id);
  const failure = $("failure");
  return {
    report: $("report").textContent,
    reportState: $("report").dataset.state,
    outcome: $("verdict").dataset.outcome,
    complete: $("verdict").dataset.complete === "true",
    verdict: $("verdict").textContent,
    verdictClass: $("verdict").className,
    verdictDetail: $("verdictDetail").hidden ? null : $("verdictDetail").textContent,
    code: $("exitLine").dataset.code,
    failure: failure.hidden ? null : $("failureText").textContent,
    badLines: Array.from(document.querySelectorAll("#report span.bad")).map((s) => s.id),
    paged: !$("pageNav").hidden,
    partialNote: $("reportState").textContent,
  };
}

const finished = () => Number(document.body.dataset.finished || 0);

class PageUnderTest {
  constructor(session) {
    this.s = session;
  }
  js(fn, ...args) {
    return this.s.js(fn, ...args);
  }

  async waitFor(fn, what, timeoutMs = 120000, ...args) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.s.js(fn, ...args);
      if (value) return value;
      if (Date.now() > end) throw new Error(`waited ${timeoutMs} ms for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  // Chooses a file through the page's input; the number of runs finished
  // before it.  The page reads it as fast as it can.
  async pick(file) {
    await this.s.js(slowReads, 0);
    const before = await this.s.js(finished);
    await this.s.pick("#file", file);
    return before;
  }

  // The same, with each piece of the chosen file read `ms` later than it
  // could be: a run that lasts, whatever the engine's speed, for what is
  // looked at or done while it runs.
  async pickSlowly(file, ms = 250) {
    await this.s.js(slowReads, ms);
    const before = await this.s.js(finished);
    await this.s.pick("#file", file);
    return before;
  }

  async waitRun(before, timeoutMs = 600000) {
    try {
      await this.waitFor(
        (n) => Number(document.body.dataset.finished || 0) > n,
        "the run to end",
        timeoutMs,
        before,
      );
    } catch (e) {
      // Where the page stands, for whoever looks into it.
      const state = await this.s
        .js(() => ({
          run: document.body.dataset.run,
          status: document.getElementById("status").textContent,
          progress: document.getElementById("progress").value,
          verdict: document.getElementById("verdict").textContent,
        }))
        .catch((e2) => e2.message);
      throw new Error(`${e.message}: ${JSON.stringify(state)}`, { cause: e });
    }
  }

  async run(file) {
    await this.waitRun(await this.pick(file));
    return this.s.js(shown);
  }

  async waitProgress() {
    await this.waitFor(
      () => {
        const p = document.getElementById("progress");
        return p.hasAttribute("value") && p.value > 0 && document.body.dataset.run === "running";
      },
      "the run to be under way",
      120000,
    );
  }

  save() {
    return this.s.saveBy("#save");
  }
}

// ---- How the page looks and is used ----------------------------------------
// What is cut off or hidden sideways: the page scrolling sideways, a box
// reaching out of the viewport, or a box hiding its content sideways.  The
// report block may scroll its lines sideways; nothing inside it is looked at.
function layoutProblems() {
  const width = document.documentElement.clientWidth;
  const problems = [];
  const name = (el) =>
    el.id
      ? "#" + el.id
      : el.tagName.toLowerCase() +
        (el.className ? "." + el.className : "") +
        (el.textContent ? ` "${el.textContent.trim().slice(0, 30)}"` : "");
  if (document.documentElement.scrollWidth > width) {
    problems.push(
      `the page is ${document.documentElement.scrollWidth} px wide in a viewport of ${width}`,
    );
  }
  const report = document.getElementById("report");
  for (const el of document.body.querySelectorAll("*")) {
    if (report.contains(el) && el !== report) continue;
    if (el.closest(".visually-hidden") || el.id === "file" || el.tagName === "SCRIPT") continue;
    if (el.getClientRects().length === 0 || getComputedStyle(el).visibility === "hidden") continue;
    const r = el.getBoundingClientRect();
    if (r.width > 0 && (r.left < -0.5 || r.right > width + 0.5)) {
      problems.push(`${name(el)} reaches from ${Math.round(r.left)} to ${Math.round(r.right)} px`);
    }
    const overflow = getComputedStyle(el).overflowX;
    if (el !== report && overflow !== "visible" && el.scrollWidth > el.clientWidth + 1) {
      problems.push(
        `${name(el)} hides ${el.scrollWidth - el.clientWidth} px of its content sideways`,
      );
    }
  }
  return problems.slice(0, 20);
}

// Characters of the page's own words outside what every common font has
// (ASCII, Latin-1, Latin Extended-A with the Czech letters, the dashes,
// quotation marks, the ellipsis and the single guillemets): any would be an
// empty box somewhere.  The program's report is ASCII.
function strangeCharacters() {
  const texts = [document.title];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const skip = [document.getElementById("report"), document.getElementById("failureText")];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (
      !skip.some((el) => el.contains(node)) &&
      node.parentElement.tagName !== "SCRIPT" &&
      node.parentElement.tagName !== "STYLE"
    )
      texts.push(node.data);
  }
  for (const el of document.querySelectorAll("[aria-label]"))
    texts.push(el.getAttribute("aria-label"));
  const found = new Set();
  for (const text of texts) {
    for (const c of text) {
      const code = c.codePointAt(0);
      const common =
        code === 10 ||
        (code >= 0x20 && code <= 0x7e) ||
        (code >= 0xa0 && code <= 0x17f) ||
        (code >= 0x2013 && code <= 0x2014) ||
        (code >= 0x2018 && code <= 0x201e) ||
        code === 0x2026 ||
        code === 0x2039 ||
        code === 0x203a;
      if (!common) found.add(`U+${code.toString(16).toUpperCase().padStart(4, "0")} ${c}`);
    }
  }
  return [...found];
}

const AXE = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

// axe-core's findings in the page as it is now, as readable lines.
async function axeViolations(session) {
  if (!(await session.js(() => typeof window.axe !== "undefined"))) await session.inject(AXE);
  return session.js(() =>
    window.axe
      .run(document, { resultTypes: ["violations"] })
      .then((result) =>
        result.violations.map(
          (v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
        ),
      ),
  );
}

// The page's report, shown and saved, is the native program's on `data`.
async function assertLikeNative(page, result, data) {
  const want = native(data);
  assert.ok(
    asConsoleBytes(result.report).equals(want.out),
    "the report shown is the native program's",
  );
  const [name, saved] = await page.save();
  assert.ok(saved.equals(want.out), "the saved report is the native program's");
  assert.strictEqual(name, "vystup.txt");
  assert.strictEqual(result.code, String(want.code));
  assert.ok(result.complete);
  assert.strictEqual(result.reportState, "complete");
  if (want.err.length) {
    assert.notStrictEqual(result.failure, null, "a failure report is shown apart");
    const pageErr = result.failure;
    assert.strictEqual(maskPlace(pageErr), maskPlace(want.err));
    assert.ok(!result.report.includes(pageErr), "the failure report is not in the report");
  } else {
    assert.strictEqual(result.failure, null);
  }
  // Every bad-entry line, and nothing else, is highlighted.
  const wantBad = want.out
    .toString("latin1")
    .split("\r\n")
    .map((line, i) => (line.includes(BAD_TEXT) ? "L" + i : null))
    .filter(Boolean);
  assert.deepStrictEqual(result.badLines, wantBad);
}

// ---- The cases ------------------------------------------------------------
const smallFiles = [
  ["typical, under another name", "moje mereni (kopie).dat", EXAMPLE],
  [
    "bad entries",
    "spatne.txt",
    Buffer.from("1.5\r\n\r\nabc\r\n5abc\r\n1,5\r\n5 abc\r\n\xef\xbb\xbf2\r\n-.5\r\n\r\n", "latin1"),
  ],
  ["overflow: a failure report", "pretekla.txt", Buffer.from("1\r\n2\r\n1e400\r\n3\r\n")],
  ["no final line end", "bez-konce.txt", Buffer.from("1.25\r\n2.5\r\n3.125")],
  ["a Ctrl-Z", "ctrlz.txt", Buffer.from("1\r\n2\r\n\x1a3\r\n4\r\n")],
  ["0 bytes", "prazdny.txt", Buffer.alloc(0)],
  ["LF line ends and a Unicode name", "měření ž.txt", Buffer.from("7\n8.005\n-0.004\n")],
  ["a binary file", "obrazek.bin", seededBytes(20000, 20)],
  ["more than one piece of the file", "dva-kusy.txt", longLines(9000, 6)],
];

// Lines of about 250 bytes, a value and words after it that the program
// skips: a file of several pieces whose report is still shown whole.
function longLines(count, seed) {
  const random = generator(seed);
  const lines = [];
  for (let i = 0; i < count; i++) {
    const value = i % 97 === 0 ? "x" + i : (random() * 2000 - 1000).toFixed(3);
    lines.push(value + " " + "poznamka ".repeat(Math.floor(random() * 40) + 8));
  }
  return Buffer.from(lines.join("\r\n") + "\r\n");
}

// Bad entries and what the list says of them, from the reader's rules: a
// token is no number where its first character that does not fit the number
// syntax stands (its place from 1), or where it ends while more is needed.
// [the token's bytes, its text as shown (a byte-order mark named, bytes
// outside printable ASCII as \xNN), why in Czech, why in English, the
// marked parts of the text].
const explained = [
  [
    "1,5",
    "1,5",
    /^desetinná čárka: program bere jen desetinnou tečku; s tečkou by to bylo 1\.5$/,
    /^a decimal comma: the program takes only a full stop; with a full stop it would be 1\.5$/,
  ],
  ["-0,25", "-0,25", /; s tečkou by to bylo -0\.25$/, /; with a full stop it would be -0\.25$/],
  // 1.5e400 is beyond the doubles: its store would stop the run.
  [
    "1,5e400",
    "1,5e400",
    /^desetinná čárka: .*; s tečkou by bylo číslo příliš velké a program by skončil chybou přetečení$/,
    /^a decimal comma: .*; with a full stop the number would be too large, and the program would stop with an overflow$/,
  ],
  // With a full stop for the comma, 1.234.5 is no number either.
  [
    "1.234,5",
    "1.234,5",
    /^desetinná čárka: program bere jen desetinnou tečku$/,
    /^a decimal comma: the program takes only a full stop$/,
  ],
  [
    "12abc",
    "12abc",
    /^písmeno „a“ na 3\. místě: číslo má jen číslice/,
    /^the letter “a” at position 3: a number has only digits/,
  ],
  ["INF", "INF", /^písmeno „I“ na 1\. místě/, /^the letter “I” at position 1/],
  ["1e5x", "1e5x", /^písmeno „x“ na 4\. místě/, /^the letter “x” at position 4/],
  ["Eur", "Eur", /^písmeno „u“ na 2\. místě/, /^the letter “u” at position 2/],
  [
    "0x10",
    "0x10",
    /^šestnáctkový zápis \(0x…\): program čte jen desítková čísla$/,
    /^a hexadecimal form \(0x…\)/,
  ],
  ["-", "-", /^jen znaménko, bez číslic$/, /^a sign without digits$/],
  ["+", "+", /^jen znaménko, bez číslic$/, /^a sign without digits$/],
  [
    "--5",
    "--5",
    /^dvě znaménka za sebou \(„-“ na 2\. místě\)$/,
    /^two signs in a row \(“-” at position 2\)$/,
  ],
  [
    "1e",
    "1e",
    /^exponent bez číslic: za E musí následovat číslice$/,
    /^an exponent without digits: E must be followed by digits$/,
  ],
  ["1e+", "1e+", /^exponent bez číslic/, /^an exponent without digits/],
  [
    "1.2.3",
    "1.2.3",
    /^druhá desetinná tečka nebo tečka v exponentu \(na 4\. místě\)$/,
    /^a second full stop, or one in the exponent \(at position 4\)$/,
  ],
  [
    "1e5.5",
    "1e5.5",
    /^druhá desetinná tečka nebo tečka v exponentu \(na 4\. místě\)$/,
    /\(at position 4\)$/,
  ],
  [
    "5-",
    "5-",
    /^znaménko „-“ za číslicemi \(na 2\. místě\): znaménko patří jen na začátek nebo hned za E$/,
    /^the sign “-” after digits \(at position 2\)/,
  ],
  [
    "$10",
    "$10",
    /^znak „\$“ na 1\. místě do čísla nepatří$/,
    /^the character “\$” at position 1 does not belong in a number$/,
  ],
  [
    "12:30",
    "12:30",
    /^znak „:“ na 3\. místě do čísla nepatří$/,
    /^the character “:” at position 3/,
  ],
  // Byte 127 is no blank: it is part of the token, and no character of a number.
  [
    "1\x7F",
    "1\\x7F",
    /^znak \\x7F na 2\. místě do čísla nepatří$/,
    /^the character \\x7F at position 2/,
    ["\\x7F"],
  ],
  [
    "12\xE2\x82\xAC",
    "12\\xE2\\x82\\xAC",
    /^bajt \\xE2 na 3\. místě není znak ASCII .*; v UTF-8 je to znak „€“$/,
    /^byte \\xE2 at position 3 is not an ASCII character .*; in UTF-8 it is the character “€”$/,
    ["\\xE2", "\\x82", "\\xAC"],
  ],
  [
    "\xEF\xBB\xBF2",
    "BOM2",
    /^na začátku je značka pořadí bajtů UTF-8 \(BOM, bajty EF BB BF\)/,
    /^the UTF-8 byte-order mark \(BOM/,
    ["BOM"],
  ],
  // The reader takes 64 bytes of a value: these end after the E, more follows.
  [
    "1".repeat(63) + "e5",
    "1".repeat(63) + "e…",
    /^příliš dlouhý údaj: program z hodnoty čte nejvýš 64 bajtů/,
    /^too long: the program reads at most 64 bytes of a value/,
  ],
];

// More lines than the page shows at once, so that it shows them in parts.
const manyLines = Buffer.from(
  Array.from({ length: 12000 }, (_, i) => String(i % 7 ? i : "x")).join("\n") + "\n",
);

// A file that could not be read as chosen: the verdict in the page's own
// words, the same in every engine, whatever the browser said; that only as
// a detail beside it.
function assertFaultVerdict(result, name, what) {
  assert.strictEqual(
    result.verdict,
    `Soubor ${name} nešel přečíst celý: po výběru se změnil nebo byl smazán ` +
      "(nebo to není soubor). Výstup NENÍ úplný a neodpovídá souboru. Vyberte soubor znovu.",
    what,
  );
  assert.match(
    result.verdictDetail || "",
    /^(Technická podrobnost \(hlášení prohlížeče při čtení souboru\): \S|Podrobnost: )/,
    what,
  );
}

function casesFor(engine, way, ctx) {
  const page = () => ctx.page;

  test("small files of each kind: shown and saved as the native program writes them", async () => {
    for (const [what, name, data] of smallFiles) {
      const result = await page().run(writeFile(name, data));
      try {
        await assertLikeNative(page(), result, data);
      } catch (e) {
        throw new Error(`${what}: ${e.message}`, { cause: e });
      }
    }
    await page().run(writeFile("priklad.txt", EXAMPLE));
    await ctx.session.screenshot(path.join(OUT_DIR, `soucet-page-${engine}-${way}.png`));
  });

  // The failure's address is the place of the raising call in the program's
  // sources, the same in every engine and in the node form.
  test("a failure report is the node form's, module name and address and all", async () => {
    for (const text of ["1\r\n2\r\n1e400\r\n", "1e308\r\n1e308\r\n", "1e4932\r\n"]) {
      const data = Buffer.from(text);
      const result = await page().run(writeFile("selhani.txt", data));
      assert.strictEqual(result.failure, runProgram(process.execPath, [NODE_FORM], data).err, text);
    }
  });

  if (engine === "chromium") {
    test("a file of more than 20 MB: progress, the report saved whole and shown in parts, every bad entry reached", async () => {
      const data = bigFile(24, 1);
      const want = native(data);
      const lines = want.out.toString("latin1").split("\r\n").slice(0, -1);
      // Every value the progress bar takes, and whether the run was still going.
      await page().js(() => {
        window.progressSeen = [];
        const p = document.getElementById("progress");
        new MutationObserver(() =>
          window.progressSeen.push([Number(p.value), Number(p.max), document.body.dataset.run]),
        ).observe(p, { attributes: true });
      });
      const result = await page().run(writeFile("velky.txt", data));
      const seen = await page().js(() => window.progressSeen);
      const moving = new Set(
        seen
          .filter(([v, m, state]) => v > 0 && v < m && m === data.length && state === "running")
          .map(([v]) => v),
      );
      assert.ok(
        moving.size >= 2,
        "the progress bar moved during the run: " + JSON.stringify(seen.slice(0, 20)),
      );
      assert.ok(result.complete);
      assert.strictEqual(result.code, String(want.code));
      assert.ok(result.paged);
      const [name, saved] = await page().save();
      assert.strictEqual(name, "vystup.txt");
      assert.ok(saved.equals(want.out), "the saved report is the native program's");
      assert.ok(
        asConsoleBytes(result.report).equals(
          Buffer.from(lines.slice(0, PAGE_LINES).join("\r\n") + "\r\n", "latin1"),
        ),
      );
      const note = (await page().js(() => document.getElementById("pageNote").textContent)).replace(
        /\s/g,
        "",
      );
      assert.ok(note.includes(String(lines.length)), note);

      await ctx.session.click("#pageLast");
      const lastStart = Math.floor((lines.length - 1) / PAGE_LINES) * PAGE_LINES;
      const lastPart = lines.slice(lastStart).join("\r\n") + "\r\n";
      await page().waitFor(
        (want2) => document.getElementById("report").textContent.replace(/\n/g, "\r\n") === want2,
        "the last part",
        30000,
        lastPart,
      );

      const bad = lines.map((line, i) => (line.includes(BAD_TEXT) ? i : -1)).filter((i) => i >= 0);
      assert.ok(bad.length > 1000, "more bad entries than the page lists");
      // The list shows a thousand at a time, the first thousand first, each
      // with its own text and reason.
      const listed = () =>
        Array.from(document.querySelectorAll("#badList a"), (a) => Number(a.dataset.line));
      assert.deepStrictEqual(
        await page().js(listed),
        bad.slice(0, 1000).map((i) => i + 1),
      );
      const target = (what, index) =>
        page().waitFor(
          (id) => {
            const t = document.querySelector("#report .target");
            return t && t.id === id;
          },
          what,
          30000,
          "L" + index,
        );
      // From no bad entry chosen, Previous goes to the last one, its part of
      // the report and its page of the list shown.
      await ctx.session.click("#badPrev");
      await target("the last bad entry", bad[bad.length - 1]);
      assert.strictEqual(
        await page().js(() => document.querySelector("#report .target").textContent),
        lines[bad[bad.length - 1]] + "\n",
      );
      const lastPage = Math.floor((bad.length - 1) / 1000) * 1000;
      assert.deepStrictEqual(
        await page().js(listed),
        bad.slice(lastPage).map((i) => i + 1),
      );
      assert.strictEqual(
        await page().js(() => document.querySelector('#badList a[tabindex="0"]').dataset.k),
        String(bad.length - 1),
      );
      // The first of that page of the list, then Previous: the page before.
      await ctx.session.click("#badList li:nth-child(1) a");
      await target("the first bad entry of the last page of the list", bad[lastPage]);
      await ctx.session.click("#badPrev");
      await target("the bad entry before, by Previous", bad[lastPage - 1]);
      assert.deepStrictEqual(
        await page().js(listed),
        bad.slice(lastPage - 1000, lastPage).map((i) => i + 1),
      );
      await ctx.session.click("#badNext");
      await target("the bad entry after, by Next", bad[lastPage]);
      // A line of its own, gone to: marked, with its text.
      await page().js(() => {
        document.getElementById("lineInput").value = "12345";
      });
      await ctx.session.click("#lineGo");
      await target("line 12345", 12344);
      assert.strictEqual(
        await page().js(() => document.querySelector("#report .target").textContent),
        lines[12344] + "\n",
      );
    });
  }

  test("the report is kept whole where the browser has no room on disk for it, and where the room runs out during the run", async () => {
    // A report of three pieces and more.
    const data = bigFile(16, 11);
    const want = native(data);
    const lastLine = want.out.toString("latin1").split("\r\n").slice(-2, -1)[0];
    const ways = [
      [
        "no room at all: every piece in memory",
        () => {
          window.keptEstimate = navigator.storage && navigator.storage.estimate;
          if (navigator.storage)
            navigator.storage.estimate = () => Promise.resolve({ quota: 0, usage: 0 });
        },
      ],
      [
        "the room run out after the first piece: the rest in memory",
        () => {
          if (!window.Cache) return;
          const put = Cache.prototype.put;
          let puts = 0;
          window.keptPut = put;
          Cache.prototype.put = function (...args) {
            return ++puts > 1
              ? Promise.reject(new DOMException("full", "QuotaExceededError"))
              : put.apply(this, args);
          };
        },
      ],
    ];
    for (const [what, squeeze] of ways) {
      await page().js(squeeze);
      try {
        const result = await page().run(writeFile("misto.txt", data));
        assert.ok(result.complete, what);
        assert.strictEqual(result.code, String(want.code), what);
        const [, saved] = await page().save();
        assert.ok(saved.equals(want.out), `${what}: the saved report is the native program's`);
        // The report's last part is read back from what was kept.
        await ctx.session.click("#pageLast");
        await page().waitFor(
          (line) => document.getElementById("report").textContent.includes(line),
          `${what}: the last part shown`,
          30000,
          lastLine,
        );
      } finally {
        await page().js(() => {
          if (window.keptEstimate) navigator.storage.estimate = window.keptEstimate;
          if (window.keptPut) Cache.prototype.put = window.keptPut;
          window.keptEstimate = window.keptPut = undefined;
        });
      }
    }
  });

  test("a cancelled run is marked incomplete and its report is a beginning of the report", async () => {
    const data = bigFile(24, 2);
    const want = native(data);
    const before = await page().pickSlowly(writeFile("zruseny.txt", data));
    await page().waitProgress();
    await ctx.session.click("#cancel");
    await page().waitRun(before);
    const result = await page().js(shown);
    assert.strictEqual(result.outcome, "cancelled");
    assert.ok(!result.complete);
    assert.strictEqual(result.reportState, "partial");
    assert.strictEqual(result.code, "");
    assert.ok(result.partialNote);
    const [name, saved] = await page().save();
    assert.strictEqual(name, "vystup-neuplny.txt");
    assert.ok(saved.length < want.out.length);
    assert.ok(
      saved.equals(want.out.subarray(0, saved.length)),
      "the partial report is a beginning of the report",
    );
  });

  // Every browser refuses to read on when the file has become shorter than
  // it was when chosen (or answers fewer bytes, which the page checks);
  // Chromium and WebKit also when it keeps its size but was written to.
  // Firefox then reads the bytes as they are now: a page cannot tell.
  // WebKit compares the times of change in whole seconds, so the file is
  // made older first, as a file chosen is.
  const changes = [["cut short", (file, size) => fs.truncateSync(file, size - 5000)]];
  if (engine !== "firefox") {
    changes.push([
      "written to, its size kept",
      (file, size) => {
        const fd = fs.openSync(file, "r+");
        fs.writeSync(fd, Buffer.from("9".repeat(998) + "\r\n"), 0, 1000, size - 1000);
        fs.closeSync(fd);
      },
    ]);
  }
  test(`a file changed during its run is not shown as read (${changes.map((c) => c[0]).join("; ")})`, async () => {
    for (const [what, change] of changes) {
      const data = bigFile(24, 3);
      const file = writeFile("meneny.txt", data);
      const hourAgo = new Date(Date.now() - 3600 * 1000);
      fs.utimesSync(file, hourAgo, hourAgo);
      const before = await page().pickSlowly(file);
      await page().waitProgress();
      change(file, data.length);
      await page().waitRun(before);
      const result = await page().js(shown);
      assert.strictEqual(result.outcome, "fault", what);
      assert.ok(!result.complete, what);
      assert.strictEqual(result.reportState, "partial", what);
      assert.strictEqual(result.verdictClass, "verdict bad", what);
      assertFaultVerdict(result, "meneny.txt", what);
    }
  });

  test("a file chosen during a run waits for it; one deleted after it was chosen is not shown as read", async () => {
    const data = bigFile(24, 4);
    const want = native(data);
    const gone = writeFile("smazany.txt", Buffer.from("1\r\n2\r\n"));
    const before = await page().pickSlowly(writeFile("prvni.txt", data));
    await page().waitProgress();
    await ctx.session.pick("#file", gone);
    assert.ok(await page().js(() => !document.getElementById("pending").hidden));
    assert.ok(
      (await page().js(() => document.getElementById("pendingText").textContent)).includes(
        "smazany.txt",
      ),
    );
    fs.rmSync(gone);
    await page().waitRun(before);
    // The run it waited for has ended: it says so, and it may start.
    const waiting = await page().js(() => document.getElementById("pendingText").textContent);
    assert.match(
      waiting,
      /^Čeká soubor smazany\.txt: předchozí výpočet skončil\. Spustí se, až kliknete na Spustit\./,
    );
    assert.ok(await page().js(() => !document.getElementById("runPending").disabled));
    await ctx.session.click("#lang");
    assert.match(
      await page().js(() => document.getElementById("pendingText").textContent),
      /^smazany\.txt is waiting: the previous run has ended\./,
    );
    await ctx.session.click("#lang");
    let result = await page().js(shown);
    assert.ok(result.complete);
    const [, saved] = await page().save();
    assert.ok(saved.equals(want.out), "the first run's report, whole");
    const next = await page().js(finished);
    await ctx.session.click("#runPending");
    await page().waitRun(next);
    result = await page().js(shown);
    assert.strictEqual(result.outcome, "fault");
    assert.ok(!result.complete);
    assertFaultVerdict(result, "smazany.txt", "deleted");
  });

  // Each bad entry in the list: its own text and why the program did not
  // take it, in each language.
  test("each bad entry is listed with its own text and why it is no number", async () => {
    const data = Buffer.from(explained.map(([token]) => token).join("\r\n") + "\r\n", "latin1");
    await page().run(writeFile("vysvetleni.txt", data));
    const items = () =>
      Array.from(document.querySelectorAll("#badList a"), (a) => ({
        where: a.firstChild.textContent,
        token: a.querySelector(".token") ? a.querySelector(".token").textContent : null,
        marks: Array.from(a.querySelectorAll(".byte"), (b) => b.textContent),
        why: a.lastChild.textContent,
      }));
    for (const [language, where, quote, column] of [
      ["cs", "řádek", ["„", "“"], 2],
      ["en", "line", ["“", "”"], 3],
    ]) {
      if ((await page().js(() => document.documentElement.lang)) !== language)
        await ctx.session.click("#lang");
      const listed = await page().js(items);
      assert.strictEqual(listed.length, explained.length, "every entry bad, every one listed");
      explained.forEach((row, i) => {
        const [token, shown, marks] = [row[0], row[1], row[4] || []];
        const item = listed[i];
        const what = `${language} ${JSON.stringify(token)}: ${JSON.stringify(item)}`;
        assert.strictEqual(
          item.where,
          `${where} ${i + 1} (${language === "cs" ? "údaj" : "entry"} ${i + 1}): `,
          what,
        );
        assert.strictEqual(item.token, quote[0] + shown + quote[1], what);
        assert.deepStrictEqual(item.marks, marks, what);
        assert.match(item.why, row[column], what);
      });
    }
  });

  test("a dropped file runs as a chosen one; the language changes the page's words, not the report", async () => {
    const data = Buffer.from("10\r\nx\r\n2.5\r\n");
    const before = await page().js(finished);
    await page().js((bytes) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], "dropped.csv"));
      document.body.dispatchEvent(
        new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }),
      );
    }, Array.from(data));
    await page().waitRun(before);
    const want = native(data);
    let result = await page().js(shown);
    assert.ok(asConsoleBytes(result.report).equals(want.out));
    assert.ok(
      (await page().js(() => document.getElementById("exitLine").textContent)).includes(
        "dropped.csv",
      ),
    );
    assert.strictEqual(
      await page().js(() => document.getElementById("lang").textContent),
      "English",
    );
    await ctx.session.click("#lang");
    assert.strictEqual(await page().js(() => document.documentElement.lang), "en");
    assert.strictEqual(
      await page().js(() => document.querySelector("h1").textContent),
      "Total of measured values",
    );
    assert.strictEqual(
      await page().js(() => document.getElementById("verdict").textContent),
      "The report is complete.",
    );
    result = await page().js(shown);
    assert.ok(asConsoleBytes(result.report).equals(want.out));
    await ctx.session.click("#lang");
    assert.strictEqual(
      await page().js(() => document.getElementById("verdict").textContent),
      "Výstup je úplný.",
    );
  });

  test("Copy hands the clipboard the exact report, as an item within the click, or as text where there are no items", async () => {
    // The clipboard itself is the browser's: it is watched, not read.
    const data = Buffer.from("1.5\r\nx\r\n2\r\n");
    await page().run(writeFile("kopie.txt", data));
    for (const items of [true, false]) {
      await page().js((withItems) => {
        window.copied = null;
        const writeText = (text) => {
          window.copied = ["text", text];
          return Promise.resolve();
        };
        const write = (list) =>
          list[0]
            .getType("text/plain")
            .then((blob) => blob.text())
            .then((text) => {
              window.copied = ["item", text];
            });
        const value = withItems ? { write, writeText } : { writeText };
        Object.defineProperty(navigator, "clipboard", { configurable: true, value });
        document.getElementById("toolNote").textContent = "";
      }, items);
      await ctx.session.click("#copy");
      await page().waitFor(() => window.copied !== null, "the copy", 10000);
      const [how, copied] = await page().js(() => window.copied);
      const hasItems = await page().js(() => typeof ClipboardItem === "function");
      assert.strictEqual(how, items && hasItems ? "item" : "text");
      assert.ok(Buffer.from(copied, "latin1").equals(native(data).out), how);
      await page().waitFor(
        () => document.getElementById("toolNote").textContent === "Výstup je ve schránce.",
        "the note",
        5000,
      );
    }
  });

  if (engine === "webkit") {
    // WebKit lets a page write the clipboard within a click only: a real
    // click, and the X server's clipboard read back.
    test("Copy puts the report's bytes on the clipboard, by a real click, with the clipboard API and without it", async () => {
      for (const [what, api] of [
        ["with the clipboard API", true],
        ["without it, as on a page over plain http", false],
      ]) {
        if (!api)
          await page().js(() => {
            Object.defineProperty(navigator, "clipboard", { configurable: true, value: undefined });
          });
        const data = Buffer.concat([Buffer.from(`1.5\r\nx\r\n${api ? 2 : 3}\r\n`), EXAMPLE]);
        await page().run(writeFile("schranka.txt", data));
        await page().js(() => {
          document.getElementById("toolNote").textContent = "";
        });
        await ctx.session.click("#copy");
        await page().waitFor(
          () => document.getElementById("toolNote").textContent !== "",
          "the note",
          10000,
        );
        assert.strictEqual(
          await page().js(() => document.getElementById("toolNote").textContent),
          "Výstup je ve schránce.",
          what,
        );
        const clipboard = childProcess.spawnSync(
          "xclip",
          ["-selection", "clipboard", "-out", "-target", "UTF8_STRING"],
          { env: { ...process.env, DISPLAY: ctx.session.display }, timeout: 10000 },
        );
        assert.ok(
          !clipboard.error,
          "xclip (Debian's xclip) reads the clipboard: " +
            (clipboard.error && clipboard.error.message),
        );
        assert.strictEqual(clipboard.status, 0, `${what}: ${clipboard.stderr}`);
        assert.ok(
          clipboard.stdout.equals(native(data).out),
          `${what}: the clipboard holds the report: ${JSON.stringify(clipboard.stdout.toString("latin1").slice(0, 200))}`,
        );
      }
    });
  }

  test("Go to a line acts on Enter; a line outside the report is answered with the lines there are", async () => {
    const want = native(manyLines).out.toString("latin1").split("\r\n").slice(0, -1);
    await page().run(writeFile("radky.txt", manyLines));
    const ask = async (text) => {
      await page().js((value) => {
        const input = document.getElementById("lineInput");
        input.value = value;
        input.focus();
      }, text);
      await ctx.session.press("Enter");
    };
    const note = () =>
      page().js(() => document.getElementById("lineNote").textContent.replace(/\u00A0/g, ""));
    const range = `Výstup má řádky 1–${want.length}; zadejte číslo jednoho z nich.`;
    await ask("0");
    await page().waitFor(
      () => document.getElementById("lineNote").textContent !== "",
      "the range, for line 0",
      5000,
    );
    assert.strictEqual(await note(), range);
    await ask("11000");
    await page().waitFor(
      () => {
        const t = document.querySelector("#report .target");
        return t && t.id === "L10999";
      },
      "line 11000",
      30000,
    );
    assert.strictEqual(
      await page().js(() => document.querySelector("#report .target").textContent),
      want[10999] + "\n",
    );
    assert.strictEqual(await note(), "");
    await ask(String(want.length + 1));
    await page().waitFor(
      () => document.getElementById("lineNote").textContent !== "",
      "the range, beyond the end",
      5000,
    );
    assert.strictEqual(await note(), range);
    await ctx.session.click("#lang");
    assert.strictEqual(
      (await note()).replace(/,/g, ""),
      `The report has lines 1–${want.length}; enter the number of one of them.`,
    );
  });

  if (engine === "chromium" && way === "file") {
    test("the site's interface: a file run as if chosen, or waiting for the run going; told when runs end; Save asked first", async () => {
      await ctx.session.goto("file://" + PROBE);
      const data = Buffer.from("1\r\nx\r\n2.5\r\n");
      const runFile = (bytes, name) =>
        window.soucetPage.runFile(new File([new Uint8Array(bytes)], name));
      let before = await page().js(finished);
      await page().js(() => {
        window.idleCalls = 0;
        window.soucetPage.onIdle(() => window.idleCalls++);
      });
      await page().js(runFile, Array.from(data), "sdileny.txt");
      await page().waitRun(before);
      const result = await page().js(shown);
      assert.ok(asConsoleBytes(result.report).equals(native(data).out));
      assert.ok(
        (await page().js(() => document.getElementById("exitLine").textContent)).includes(
          "sdileny.txt",
        ),
      );
      assert.strictEqual(await page().js(() => window.idleCalls), 1);
      assert.strictEqual(await page().js(() => window.soucetPage.isRunning()), false);
      // Save: the site's way first, given the report; the page's download
      // where it declines.
      await page().js(() =>
        window.soucetPage.setSaver((s) => {
          window.saved = [s.name, s.complete, s.report.size, typeof s.download];
          return true;
        }),
      );
      await ctx.session.click("#save");
      assert.deepStrictEqual(await page().js(() => window.saved), [
        "vystup.txt",
        true,
        native(data).out.length,
        "function",
      ]);
      await page().js(() => window.soucetPage.setSaver(() => false));
      const [, saved] = await page().save();
      assert.ok(saved.equals(native(data).out));
      // A file handed over during a run waits for it, as a chosen one.
      before = await page().pickSlowly(writeFile("rozhrani-velky.txt", bigFile(24, 12)));
      await page().waitProgress();
      assert.strictEqual(await page().js(() => window.soucetPage.isRunning()), true);
      await page().js(runFile, Array.from(data), "druhy.txt");
      assert.match(
        await page().js(() => document.getElementById("pendingText").textContent),
        /^Čeká soubor druhy\.txt: právě běží/,
      );
      await ctx.session.click("#cancel");
      await page().waitRun(before);
      assert.strictEqual(
        await page().js(() => window.idleCalls),
        2,
        "told of the cancelled run too",
      );
      assert.strictEqual(await page().js(() => window.soucetPage.isRunning()), false);
      // Its words in the live region; the language, and its change.
      await page().js(() => window.soucetPage.announce("Je připravena nová verze."));
      assert.strictEqual(
        await page().js(() => document.getElementById("announce").textContent),
        "Je připravena nová verze.",
      );
      await page().js(() => {
        window.soucetPage.onLanguage((l) => {
          window.languageSeen = l;
        });
      });
      assert.strictEqual(await page().js(() => window.soucetPage.language()), "cs");
      await ctx.session.click("#lang");
      assert.strictEqual(await page().js(() => window.languageSeen), "en");
    });
  }

  test("the policy forbids every connection, and the page works under it", async () => {
    const csp = await page().js(
      () => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    );
    assert.ok(csp.includes("default-src 'none'"));
    assert.ok(csp.includes("connect-src 'none'"));
    const violated = await page().js(
      () =>
        new Promise((resolve) => {
          document.addEventListener(
            "securitypolicyviolation",
            (e) => resolve(e.effectiveDirective),
            { once: true },
          );
          fetch("http://127.0.0.1:9/").catch(() => {});
        }),
    );
    assert.strictEqual(violated, "connect-src");
    // The refused connection is the one error expected.
    ctx.expectRefused = true;
  });

  test("a browser that lets the page read no file is said so, with its reason; the program does not run", async () => {
    // As if the browser refused every Blob read of this page.
    await page().js(() => {
      Blob.prototype.arrayBuffer = () =>
        Promise.reject(new DOMException("refused here", "NotReadableError"));
    });
    const result = await page().run(writeFile("odmitnuty.txt", EXAMPLE));
    assert.strictEqual(result.outcome, "refused");
    assert.ok(!result.complete);
    assert.strictEqual(result.report, "");
    assert.strictEqual(result.code, "");
    assert.match(
      result.verdict,
      /nedovolil.*NotReadableError: refused here.*jiném prohlížeči.*webového serveru/,
    );
    assert.ok(
      await page().js(() => document.getElementById("save").closest("[hidden]") !== null),
      "nothing to save",
    );
    await ctx.session.click("#lang");
    assert.match(
      await page().js(() => document.getElementById("verdict").textContent),
      /does not let.*NotReadableError: refused here.*another browser.*web server/,
    );
  });

  test("on phone screens nothing is cut off or hidden sideways; during a run progress and Cancel are on the first screen", async () => {
    const big = writeFile("telefon-velky.txt", bigFile(24, 7));
    const bad = writeFile(
      "telefon-chybne.txt",
      Buffer.from(
        Array.from({ length: 400 }, (_, i) => (i % 3 ? (i * 37.25).toFixed(2) : "chyba" + i)).join(
          "\r\n",
        ) + "\r\n1e9999\r\n",
      ),
    );
    const failing = writeFile(
      "telefon-selhani.txt",
      Buffer.from("1\r\n".repeat(50) + "1e308\r\n1e308\r\n"),
    );
    const parts = writeFile("telefon-casti.txt", manyLines);
    const frameUrl = ctx.url.replace(/soucet\.html$/, "frame.html");
    const look = async (what) => {
      const problems = await page().js(layoutProblems);
      assert.deepStrictEqual(problems, [], what);
    };
    for (const [width, height] of [
      [320, 568],
      [360, 740],
    ]) {
      const at = (what) => `${width}×${height}, ${what}`;
      await ctx.session.openSized(ctx.url, width, height, frameUrl);
      await look(at("before a run"));
      const before = await page().pickSlowly(big);
      await page().waitProgress();
      const firstScreen = await page().js(() =>
        ["progress", "cancel"].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return [
            id,
            r.top >= 0 && r.bottom <= window.innerHeight && r.width > 0,
            Math.round(r.bottom),
            window.innerHeight,
          ];
        }),
      );
      for (const [id, onIt, bottom, screen] of firstScreen)
        assert.ok(onIt, at(`#${id} on the first screen (${bottom} of ${screen})`));
      await look(at("during a run"));
      await ctx.session.click("#cancel");
      await page().waitRun(before);
      await look(at("after a cancel"));
      await page().run(bad);
      await look(at("after a run with bad entries"));
      const columns = await page().js(
        () =>
          new Set(
            Array.from(document.querySelectorAll("#badList li"), (li) =>
              Math.round(li.getBoundingClientRect().left),
            ),
          ).size,
      );
      assert.strictEqual(columns, 1, at("the bad entries in one column"));
      await page().run(failing);
      await look(at("after a failure"));
      await page().run(parts);
      await look(at("after a run shown in parts"));
      await ctx.session.click("#lang");
      await look(at("after a failure, in English"));
    }
    await ctx.session.screenshot(path.join(OUT_DIR, `soucet-page-${engine}-${way}-phone.png`));
  });

  test("axe-core finds nothing before, during and after a run, after a failure and after a cancel, in both languages; every glyph is in common fonts", async () => {
    const check = async (what) => {
      for (const language of ["cs", "en"]) {
        if ((await page().js(() => document.documentElement.lang)) !== language)
          await ctx.session.click("#lang");
        assert.deepStrictEqual(await axeViolations(ctx.session), [], `${what}, ${language}`);
        assert.deepStrictEqual(
          await page().js(strangeCharacters),
          [],
          `${what}, ${language}: characters`,
        );
      }
    };
    await check("before a run");
    const before = await page().pickSlowly(writeFile("axe-velky.txt", bigFile(24, 8)));
    await page().waitProgress();
    await check("during a run");
    await ctx.session.click("#cancel");
    await page().waitRun(before);
    await check("after a cancel");
    const some = Buffer.from(
      Array.from({ length: 300 }, (_, i) => (i % 2 ? "x" : String(i))).join("\r\n") + "\r\n",
    );
    await page().run(writeFile("axe-uplny.txt", some));
    await check("after a complete run");
    await page().run(writeFile("axe-selhani.txt", Buffer.from("1\r\n1e400\r\n")));
    await check("after a failure");
    await page().run(writeFile("axe-casti.txt", manyLines));
    await check("after a run shown in parts");
    // A file chosen during a run, waiting for it.
    const during = await page().pickSlowly(writeFile("axe-velky2.txt", bigFile(24, 10)));
    await page().waitProgress();
    await ctx.session.pick("#file", writeFile("axe-ceka.txt", EXAMPLE));
    await check("with a file waiting");
    await ctx.session.click("#cancel");
    await page().waitRun(during);
  });

  test("from the keyboard: focus after a run and after Cancel, the verdict announced, the bad entries one Tab stop, the report scrolled", async () => {
    const many = Buffer.from(
      Array.from({ length: 3000 }, (_, i) => (i % 2 ? "x" : String(i))).join("\r\n") + "\r\n",
    );
    const want = native(many).out.toString("latin1").split("\r\n");
    const bad = want.map((line, i) => (line.includes(BAD_TEXT) ? i : -1)).filter((i) => i >= 0);
    assert.strictEqual(bad.length, 1500);
    await page().run(writeFile("klavesnice.txt", many));
    const focused = () => {
      const a = document.activeElement;
      return a
        ? a.id || (a.closest("#badList") ? "badList item " + a.dataset.k : a.tagName.toLowerCase())
        : null;
    };
    assert.strictEqual(await page().js(focused), "verdict", "focus on the verdict after the run");
    assert.strictEqual(
      await page().js(() => document.getElementById("announce").textContent),
      await page().js(() => document.getElementById("verdict").textContent),
      "the verdict announced",
    );
    assert.strictEqual(
      await page().js(() => document.getElementById("announce").getAttribute("aria-live")),
      "polite",
    );
    // On from the verdict to the report, once through the list of bad entries.
    const stops = [];
    for (let i = 0; i < 40; i++) {
      await ctx.session.press("Tab");
      stops.push(await page().js(focused));
      if (stops[stops.length - 1] === "report") break;
    }
    assert.strictEqual(
      stops[stops.length - 1],
      "report",
      "the report is reached by Tab: " + stops.join(", "),
    );
    // One item of the list, and not the list itself (which scrolls, and
    // which Firefox would otherwise stop at too).
    assert.deepStrictEqual(
      stops.filter((id) => id.startsWith("badList")),
      ["badList item 0"],
      stops.join(", "),
    );
    // The report scrolls from the keyboard.
    const top = await page().js(() => document.getElementById("report").scrollTop);
    await ctx.session.press("PageDown", 2);
    await page().waitFor(
      (t) => document.getElementById("report").scrollTop > t,
      "the report to scroll",
      5000,
      top,
    );
    // In the list, the arrow keys move and Enter shows the entry's line.
    await page().js(() => document.querySelector('#badList a[tabindex="0"]').focus());
    await ctx.session.press("ArrowDown", 3);
    assert.strictEqual(await page().js(focused), "badList item 3");
    await ctx.session.press("Enter");
    await page().waitFor(
      (id) => {
        const t = document.querySelector("#report .target");
        return t && t.id === id;
      },
      "the fourth bad entry's line",
      10000,
      "L" + bad[3],
    );
    // Cancel from the keyboard: focus on the verdict, which is announced.
    const before = await page().pickSlowly(writeFile("klavesnice-velky.txt", bigFile(24, 9)));
    await page().waitProgress();
    await page().js(() => document.getElementById("cancel").focus());
    await ctx.session.press("Enter");
    await page().waitRun(before);
    assert.strictEqual((await page().js(shown)).outcome, "cancelled");
    assert.strictEqual(await page().js(focused), "verdict", "focus on the verdict after Cancel");
    assert.strictEqual(
      await page().js(() => document.getElementById("announce").textContent),
      await page().js(() => document.getElementById("verdict").textContent),
    );
  });
}

for (const engine of engines) {
  for (const way of ["file", "http"]) {
    describe(`${engine}, the page ${way === "file" ? "opened from disk" : "served over HTTP"}`, () => {
      const ctx = {};
      before(async () => {
        ctx.session = await Session.launch(engine);
        ctx.page = new PageUnderTest(ctx.session);
        if (way === "http") ctx.server = await serve();
        ctx.url =
          way === "http"
            ? ctx.server.url + "soucet.html"
            : "file://" + path.join(site, "soucet.html");
      });
      // Every case starts from the page as it is when opened, and leaves no
      // error in the page or the browser's console.
      beforeEach(async () => {
        await ctx.session.viewport(1280, 1000);
        await ctx.session.goto(ctx.url);
        await ctx.session.clearErrors();
        ctx.expectRefused = false;
      });
      afterEach(async () => {
        const errors = (await ctx.session.allErrors()).filter(
          (e) => !(ctx.expectRefused && /127\.0\.0\.1:9|connect-src/.test(e)),
        );
        assert.deepStrictEqual(errors, [], "no error in the page or the browser's console");
      });
      after(async () => {
        if (ctx.session) await ctx.session.close();
        if (ctx.server) {
          ctx.server.close();
          // Nothing but the page (and the test's frame) is ever asked for:
          // no icon either.
          const others = [...new Set(ctx.server.asked)].filter(
            (p) => p !== "/soucet.html" && p !== "/frame.html",
          );
          assert.deepStrictEqual(others, [], "what the browser asked the server for");
        }
      });
      casesFor(engine, way, ctx);
    });
  }
}
