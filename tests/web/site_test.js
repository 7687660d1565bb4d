// The site (make web-site) in real browsers, served on 127.0.0.1 (a secure
// context, as https is) by a static server of the test's own: its service
// worker, the page with the server stopped, a new version taking over
// between runs, and in Chromium the app as installed (its installability,
// a file opened with it, a file shared to it, Save in it).  Every report is
// compared byte for byte with the native program's.
//
//   node tests/web/site_test.js SITE_DIR SITE_PAGE DISK_PAGE NATIVE_PROGRAM OUT_DIR
//
// SITE_PAGE is the one-file page the site was made from: the test makes a
// next version of the site from it (web/site/build.py).  DISK_PAGE is the
// page of the web zip, for what it shows where no script runs.  OUT_DIR receives a
// screenshot of the page as the installed app shows it.  The engines are
// those SOUCET_PAGE_ENGINES names, as for tests/web/page_test.js.
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { describe, test, before, after, beforeEach, afterEach } = require("node:test");
const { ENGINES, Session } = require("./browsers");
const { runProgram } = require("./run_program");
const { slowReads } = require("./in_page");

const [SITE, PAGE, DISK_PAGE, NATIVE, OUT_DIR] = process.argv
  .slice(2)
  .map((p) => p && path.resolve(p));
if (!OUT_DIR) {
  console.error(
    "usage: node tests/web/site_test.js SITE_DIR SITE_PAGE DISK_PAGE NATIVE_PROGRAM OUT_DIR",
  );
  process.exit(2);
}
const engines = (process.env.SOUCET_PAGE_ENGINES || ENGINES.join(",")).split(",").filter(Boolean);
const ROOT = path.join(__dirname, "..", "..");
const EXAMPLE = fs.readFileSync(path.join(ROOT, "examples", "mereni.txt"));
const VERSION = fs
  .readFileSync(path.join(SITE, "sw.js"), "utf8")
  .match(/const VERSION = "([^"]*)"/)[1];
const NEXT_VERSION = VERSION + "-next";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "soucet-site-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));
const next = path.join(work, "site-next");
childProcess.execFileSync(path.join(ROOT, "web", "site", "build.py"), [PAGE, NEXT_VERSION, next], {
  stdio: "inherit",
});
const files = path.join(work, "files");
fs.mkdirSync(files);
const writeFile = (name, data) => {
  const file = path.join(files, name);
  fs.writeFileSync(file, data);
  return file;
};
// The site's files that its worker keeps: all but the worker itself.
const siteFiles = fs
  .readdirSync(SITE)
  .filter((name) => name !== "sw.js")
  .sort();

const native = (data) => runProgram(NATIVE, [], data);
const asConsoleBytes = (shown) => Buffer.from(shown.replace(/\n/g, "\r\n"), "latin1");

// A file of `mb` MiB of values, a bad entry every 1009th.
function bigFile(mb) {
  const lines = [];
  let size = 0;
  for (let n = 1; size < mb << 20; n++) {
    const line =
      n % 1009 === 0
        ? "abc"
        : `${((n * 7919) % 199999) - 99999}.${String(n % 100).padStart(2, "0")}`;
    lines.push(line);
    size += line.length + 2;
  }
  return Buffer.from(lines.join("\r\n") + "\r\n");
}

const smallFiles = [
  ["mereni.txt", EXAMPLE],
  ["spatne.txt", Buffer.from("1.5\r\n\r\nabc\r\n1,5\r\n\xef\xbb\xbf2\r\n-.5\r\n", "latin1")],
  ["pretekla.txt", Buffer.from("1\r\n2\r\n1e400\r\n3\r\n")],
];

// A test page beside the site, as another app would send a share: a form
// posting the file to the manifest's share_target.
const SHARE_FORM = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body>
<form method="post" action="share" enctype="multipart/form-data"><input type="file" name="file" id="file"></form>
</body></html>`;

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// A plain static server of the site's folder (`root`, which can be changed:
// a new version published) on one port, which can be stopped and started
// again; it stops itself after a while, whatever happens to the test.
function siteServer(root) {
  const server = { root, asked: [], port: 0 };
  const handle = (req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    server.asked.push(req.method + " " + name);
    if (name === "/share-form.html") {
      res.writeHead(200, { "content-type": TYPES[".html"] });
      res.end(SHARE_FORM);
      return;
    }
    const file = path.join(server.root, name.endsWith("/") ? name + "index.html" : name);
    if (req.method !== "GET" || !file.startsWith(server.root + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found");
      return;
    }
    res.writeHead(200, { "content-type": TYPES[path.extname(file)] || "application/octet-stream" });
    res.end(fs.readFileSync(file));
  };
  server.start = () =>
    new Promise((resolve) => {
      server.http = http.createServer(handle);
      server.http.listen(server.port, "127.0.0.1", () => {
        server.port = server.http.address().port;
        resolve();
      });
    });
  server.stop = () =>
    new Promise((resolve) => {
      if (!server.http) return resolve();
      server.http.close(() => resolve());
      server.http.closeAllConnections();
      server.http = null;
    });
  server.url = () => `http://127.0.0.1:${server.port}/`;
  const limit = setTimeout(() => server.stop(), 30 * 60 * 1000);
  limit.unref();
  return server;
}

// ---- In the page ----------------------------------------------------------
const finished = () => Number(document.body.dataset.finished || 0);

function shown() {
  const $ = (id) => document.getElementById(id);
  return {
    report: $("report").textContent,
    complete: $("verdict").dataset.complete === "true",
    code: $("exitLine").dataset.code,
    failure: $("failure").hidden ? null : $("failureText").textContent,
    name: $("exitLine").textContent,
    paged: !$("pageNav").hidden,
  };
}

// What the test asks the page, put in it as window.tested: the version of
// the worker controlling the page and its cache's name; the site's caches
// and what each holds, by the names in the site's folder.
function testedInPage() {
  const controllerVersion = () => {
    const worker = navigator.serviceWorker.controller;
    if (!worker) return Promise.resolve(null);
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      worker.postMessage({ t: "version" }, [channel.port2]);
    });
  };
  const siteCaches = async () => {
    const found = {};
    for (const name of await caches.keys()) {
      if (!name.startsWith("soucet-site-")) continue;
      const cache = await caches.open(name);
      const scope = new URL("./", location.href).href;
      found[name] = (await cache.keys())
        .map((r) => (r.url.startsWith(scope) ? r.url.slice(scope.length) : r.url))
        .sort();
    }
    return found;
  };
  window.tested = { controllerVersion, siteCaches };
}
const controllerVersion = () => window.tested.controllerVersion();
const siteCaches = () => window.tested.siteCaches();

async function waitFor(session, fn, what, timeoutMs, ...args) {
  const end = Date.now() + timeoutMs;
  let failed = null;
  for (;;) {
    let value;
    try {
      value = await session.js(fn, ...args);
      failed = null;
    } catch (e) {
      // The page being replaced (a reload): asked again.
      value = null;
      failed = e;
    }
    if (value) return value;
    if (Date.now() > end)
      throw new Error(`waited ${timeoutMs} ms for ${what}` + (failed ? ": " + failed.message : ""));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function open(session, url) {
  await session.goto(url);
  await waitFor(
    session,
    () => !!window.soucetSite && !!document.getElementById("file"),
    "the page",
    30000,
  );
  await session.js(testedInPage);
}

// Picks the file in the page, waits for its run, and checks its report
// shown (and saved, when `save`) against the native program's.
async function runLikeNative(session, name, data, { save = false } = {}) {
  await session.js(slowReads, 0);
  const before = await session.js(finished);
  await session.pick("#file", writeFile(name, data));
  await waitFor(
    session,
    (n) => Number(document.body.dataset.finished || 0) > n,
    `the run on ${name}`,
    120000,
    before,
  );
  await checkShown(session, name, data);
  if (save) {
    const [saved, bytes] = await session.saveBy("#save");
    assert.strictEqual(saved, "vystup.txt");
    assert.ok(bytes.equals(native(data).out), `${name}: the saved report is the native program's`);
  }
}

async function checkShown(session, name, data) {
  const want = native(data);
  const result = await session.js(shown);
  assert.ok(result.name.includes(name), `${name}: ${result.name}`);
  // A long report is shown in parts: the first part is its beginning.
  const report = asConsoleBytes(result.report);
  assert.ok(
    result.paged
      ? report.length > 0 && report.equals(want.out.subarray(0, report.length))
      : report.equals(want.out),
    `${name}: the report shown is the native program's`,
  );
  assert.strictEqual(result.code, String(want.code), name);
  assert.ok(result.complete, name);
  assert.strictEqual(result.failure === null, want.err.length === 0, name);
}

const controlled = (session) =>
  waitFor(
    session,
    () => !!navigator.serviceWorker && !!navigator.serviceWorker.controller,
    "a service worker to control the page",
    30000,
  );

// ---- The cases ------------------------------------------------------------
for (const engine of engines) {
  describe(`${engine}, the site served on 127.0.0.1`, () => {
    const ctx = {};
    before(async () => {
      ctx.server = siteServer(SITE);
      await ctx.server.start();
      ctx.session = await Session.launch(engine);
    });
    beforeEach(async () => {
      await ctx.session.viewport(1280, 1000);
    });
    afterEach(async () => {
      assert.deepStrictEqual(
        await ctx.session.allErrors(),
        [],
        "no error in the page or the browser's console",
      );
    });
    after(async () => {
      if (ctx.session) await ctx.session.close();
      if (ctx.server) {
        await ctx.server.stop();
        // Only the site's own files were asked for (and the share's form).
        const known = new Set([
          ...fs.readdirSync(SITE),
          ...fs.readdirSync(next),
          "",
          "share-form.html",
        ]);
        const others = [...new Set(ctx.server.asked)].filter(
          (a) => !known.has(a.replace(/^GET \//, "")),
        );
        assert.deepStrictEqual(others, [], "what the browser asked the server for");
      }
    });

    test("a service worker controls the page and keeps the site in a cache of its version, nothing of a run", async () => {
      await open(ctx.session, ctx.server.url());
      await ctx.session.clearErrors();
      await controlled(ctx.session);
      assert.strictEqual(await ctx.session.js(() => window.soucetSite.version), VERSION);
      await waitFor(
        ctx.session,
        () =>
          !document.getElementById("siteKept").hidden &&
          document.getElementById("siteKept").textContent.includes("bez připojení"),
        "the page to say it works offline",
        10000,
      );
      const { version, cache } = await ctx.session.js(controllerVersion);
      assert.strictEqual(version, VERSION);
      assert.ok(cache.startsWith(`soucet-site-${VERSION}-`), cache);
      await runLikeNative(ctx.session, "mereni.txt", EXAMPLE);
      assert.deepStrictEqual(await ctx.session.js(siteCaches), { [cache]: siteFiles });
      // The policy names no other place than the page's own.
      const policy = await ctx.session.js(
        () => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
      );
      for (const part of policy.split(";")) {
        const [name, ...values] = part.trim().split(/\s+/);
        for (const v of values) {
          assert.match(
            v,
            /^('none'|'self'|'wasm-unsafe-eval'|'sha256-[A-Za-z0-9+/=]+'|data:|blob:)$/,
            `${name} ${v}`,
          );
        }
      }
      assert.match(policy, /connect-src 'none'/);
    });

    test("with the server stopped, the reloaded page runs files with the console program's exact bytes", async () => {
      await open(ctx.session, ctx.server.url());
      await controlled(ctx.session);
      await ctx.server.stop();
      try {
        await open(ctx.session, ctx.server.url());
        await ctx.session.clearErrors();
        for (const [name, data] of smallFiles)
          await runLikeNative(ctx.session, name, data, { save: true });
        await ctx.session.screenshot(path.join(OUT_DIR, `soucet-site-${engine}-offline.png`));
      } finally {
        await ctx.server.start();
      }
    });

    test("a cache the browser evicted: the page comes from the network again, and is kept again", async () => {
      await open(ctx.session, ctx.server.url());
      await controlled(ctx.session);
      await ctx.session.js(async () => {
        for (const name of await caches.keys())
          if (name.startsWith("soucet-site-")) await caches.delete(name);
      });
      await open(ctx.session, ctx.server.url());
      await waitFor(
        ctx.session,
        (want) =>
          window.tested.siteCaches().then((c) => Object.values(c).some((l) => l.length === want)),
        "the site kept again",
        30000,
        siteFiles.length,
      );
      await ctx.server.stop();
      try {
        await open(ctx.session, ctx.server.url());
        await ctx.session.clearErrors();
        await runLikeNative(ctx.session, "mereni.txt", EXAMPLE);
      } finally {
        await ctx.server.start();
      }
    });

    test("the site's page opened from disk: no manifest, no worker, no error, and it runs", async () => {
      await open(ctx.session, "file://" + path.join(SITE, "index.html"));
      assert.strictEqual(
        await ctx.session.js(() => document.querySelectorAll('link[rel="manifest"]').length),
        0,
      );
      await runLikeNative(ctx.session, "mereni.txt", EXAMPLE);
    });

    test("a browser whose user reads English opens the page in English, with the English manifest", async () => {
      const english = await Session.launch(engine, { language: "en" });
      try {
        await open(english, ctx.server.url());
        assert.strictEqual(await english.js(() => document.documentElement.lang), "en");
        assert.strictEqual(
          await english.js(() => document.querySelector("h1").textContent),
          "Total of measured values",
        );
        assert.ok(
          await english.js(() =>
            document.querySelector('link[rel="manifest"]').href.endsWith("-en.webmanifest"),
          ),
        );
        assert.strictEqual(
          await english.js(
            () => document.querySelector('meta[name="apple-mobile-web-app-title"]').content,
          ),
          "Total",
        );
        assert.deepStrictEqual(await english.allErrors(), []);
      } finally {
        await english.close();
      }
    });

    if (engine === "chromium") chromiumCases(ctx);

    // Last: it leaves the next version published.
    test("a new version's worker waits for the run going to end, then takes over; the page says so", async () => {
      const s = ctx.session;
      await open(s, ctx.server.url());
      await controlled(s);
      await s.clearErrors();
      const data = bigFile(24);
      await s.js(slowReads, 250);
      const before = await s.js(finished);
      await s.pick("#file", writeFile("dlouhy.txt", data));
      await waitFor(
        s,
        () =>
          document.body.dataset.run === "running" && document.getElementById("progress").value > 0,
        "the run to be under way",
        60000,
      );
      ctx.server.root = next;
      await s.js(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await waitFor(
        s,
        () => navigator.serviceWorker.getRegistration().then((r) => !!r.waiting),
        "the next version installed",
        60000,
      );
      assert.ok(
        await s.js(() => document.body.dataset.run === "running"),
        "the run still going while the next version waits",
      );
      await new Promise((resolve) => setTimeout(resolve, 1000));
      assert.strictEqual(
        (await s.js(controllerVersion)).version,
        VERSION,
        "the old version still in control",
      );
      assert.ok(await s.js(() => document.getElementById("siteNote").hidden), "nothing said yet");
      await waitFor(
        s,
        (n) => Number(document.body.dataset.finished || 0) > n,
        "the long run",
        300000,
        before,
      );
      await checkShown(s, "dlouhy.txt", data);
      await waitFor(
        s,
        (v) => window.tested.controllerVersion().then((c) => !!c && c.version === v),
        "the next version in control",
        30000,
        NEXT_VERSION,
      );
      const note = await waitFor(
        s,
        () =>
          !document.getElementById("siteNote").hidden &&
          document.getElementById("siteNote").textContent,
        "the page to say so",
        30000,
      );
      assert.ok(note.includes(NEXT_VERSION), note);
      const [, saved] = await s.saveBy("#save");
      assert.ok(
        saved.equals(native(data).out),
        "the long run's report, saved after the new version took over",
      );
      await s.screenshot(path.join(OUT_DIR, `soucet-site-${engine}-new-version.png`));
      await s.click("#siteNoteAction");
      await waitFor(
        s,
        (v) => window.soucetSite && window.soucetSite.version === v,
        "the next version's page",
        30000,
        NEXT_VERSION,
      );
      await s.js(testedInPage);
      await runLikeNative(s, "mereni.txt", EXAMPLE);
      const { cache } = await s.js(controllerVersion);
      assert.deepStrictEqual(
        Object.keys(await s.js(siteCaches)),
        [cache],
        "the old version's cache deleted",
      );
    });
  });
}

// What only Chromium can show: the app as installed.
function chromiumCases(ctx) {
  const cdp = async () => {
    if (!ctx.cdp) ctx.cdp = await ctx.session.page.createCDPSession();
    return ctx.cdp;
  };

  test("Chromium: no installability errors; the manifest follows the page's language", async () => {
    await open(ctx.session, ctx.server.url());
    await controlled(ctx.session);
    const c = await cdp();
    const { installabilityErrors } = await c.send("Page.getInstallabilityErrors");
    assert.deepStrictEqual(installabilityErrors, []);
    const name = async () => JSON.parse((await c.send("Page.getAppManifest")).data).name;
    assert.strictEqual(await name(), "Součet naměřených hodnot");
    await ctx.session.click("#lang");
    await waitFor(
      ctx.session,
      () => document.querySelector('link[rel="manifest"]').href.endsWith("-en.webmanifest"),
      "the English manifest",
      5000,
    );
    assert.strictEqual(await name(), "Total of measured values");
    assert.deepStrictEqual((await c.send("Page.getInstallabilityErrors")).installabilityErrors, []);
  });

  test("Chromium: a file opened with the installed app (launchQueue) gives the exact report", async () => {
    const url = ctx.server.url();
    await open(ctx.session, url);
    await controlled(ctx.session);
    const browser = await ctx.session.browser.target().createCDPSession();
    await browser.send("PWA.install", { manifestId: url, installUrlOrBundleUrl: url });
    const data = Buffer.from("12.5\r\n1,5\r\n-3\r\n");
    const file = writeFile("otevreny.txt", data);
    const { targetIds } = await browser.send("PWA.launchFilesInApp", {
      manifestId: url,
      files: [file],
    });
    assert.strictEqual(targetIds.length, 1);
    // The launch goes to the app's window already open (launch_handler:
    // focus-existing); headless, that is the page's tab.
    const end = Date.now() + 60000;
    let app = null;
    while (!app) {
      for (const p of await ctx.session.browser.pages()) {
        if (
          await p
            .evaluate(
              () =>
                document.getElementById("exitLine") &&
                document.getElementById("exitLine").textContent,
            )
            .catch(() => "")
            .then((t) => (t || "").includes("otevreny.txt"))
        )
          app = p;
      }
      if (Date.now() > end) throw new Error("no page ran the launched file");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await checkShown({ js: (fn, ...args) => app.evaluate(fn, ...args) }, "otevreny.txt", data);
    await browser.send("PWA.uninstall", { manifestId: url });
  });

  test("Chromium: a file shared to the app (share_target) gives the exact report, and stays out of every cache", async () => {
    const s = ctx.session;
    await open(s, ctx.server.url());
    await controlled(s);
    // As the system sends a share: a form's POST to the share_target.
    await s.goto(ctx.server.url() + "share-form.html");
    const data = Buffer.from("7\r\n8.005\r\nx\r\n-0.004\r\n");
    await s.pick("#file", writeFile("sdileny.txt", data));
    await s.page.evaluate(() => document.querySelector("form").submit());
    await waitFor(
      s,
      () => !!window.soucetSite && Number(document.body.dataset.finished || 0) > 0,
      "the shared file's run",
      60000,
    );
    assert.strictEqual(
      await s.js(() => location.search),
      "",
      "the share's number is gone from the address",
    );
    await checkShown(s, "sdileny.txt", data);
    await s.js(testedInPage);
    assert.deepStrictEqual(Object.values(await s.js(siteCaches)), [siteFiles]);
    assert.ok(
      ctx.server.asked.every((a) => !a.startsWith("POST")),
      "the share never reached the server",
    );
  });

  test("Chromium: in the installed app, Save hands the report to the share sheet; where that is refused, it downloads", async () => {
    const s = ctx.session;
    {
      await open(s, ctx.server.url());
      const data = Buffer.from("1.5\r\nx\r\n2\r\n");
      await runLikeNative(s, "ulozit.txt", data);
      // Chromium emulates no display mode: the page is told it is the
      // installed app, and given a share sheet that keeps what it gets.
      await s.js(() => {
        const matchMedia = window.matchMedia.bind(window);
        window.matchMedia = (q) =>
          q === "(display-mode: standalone)" ? { matches: true } : matchMedia(q);
        window.sharedFiles = [];
        navigator.canShare = (d) => !!(d && d.files && d.files.length);
        navigator.share = async (d) => {
          window.sharedFiles.push({
            name: d.files[0].name,
            type: d.files[0].type,
            bytes: Array.from(new Uint8Array(await d.files[0].arrayBuffer())),
          });
        };
      });
      for (const name of fs.readdirSync(s.downloads))
        fs.rmSync(path.join(s.downloads, name), { recursive: true, force: true });
      await s.click("#save");
      const [shared] = await waitFor(
        s,
        () => window.sharedFiles.length && window.sharedFiles,
        "the share",
        10000,
      );
      assert.strictEqual(shared.name, "vystup.txt");
      assert.strictEqual(shared.type, "text/plain");
      assert.ok(
        Buffer.from(shared.bytes).equals(native(data).out),
        "the shared report is the native program's",
      );
      assert.deepStrictEqual(
        fs.readdirSync(s.downloads).filter((n) => !n.startsWith(".")),
        [],
        "no download",
      );
      await s.js(() => {
        navigator.share = () => Promise.reject(new DOMException("no", "NotAllowedError"));
      });
      const [name, saved] = await s.saveBy("#save");
      assert.strictEqual(name, "vystup.txt");
      assert.ok(saved.equals(native(data).out));
    }
  });

  test("Chromium: where no script runs (a file preview), the page says in both languages what to do instead", async () => {
    const s = ctx.session;
    await s.page.setJavaScriptEnabled(false);
    try {
      for (const page of [DISK_PAGE, path.join(SITE, "index.html")]) {
        await s.page.goto("file://" + page);
        const seen = await s.page.evaluate(() => ({
          text: Array.from(document.querySelectorAll(".noscript"), (el) => [el.lang, el.innerText]),
          main: getComputedStyle(document.querySelector("main")).display,
        }));
        assert.deepStrictEqual(
          seen.text.map(([lang]) => lang),
          ["cs", "en"],
        );
        assert.match(seen.text[0][1], /JavaScript.*Safari.*Přidat na plochu/s);
        assert.match(seen.text[1][1], /JavaScript.*Safari.*Add to Home Screen/s);
        assert.strictEqual(seen.main, "none", "no controls that would do nothing");
      }
      await s.screenshot(path.join(OUT_DIR, "soucet-page-chromium-noscript.png"));
    } finally {
      await s.page.setJavaScriptEnabled(true);
    }
  });
}
