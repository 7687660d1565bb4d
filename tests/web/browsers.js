// The three browser engines the page is tested in, driven the same way: a
// Session opens a page, runs script in it, picks files through the page's
// own file input, clicks, presses keys, sizes the viewport, and finds what
// the page saved.
//
//   chromium  Debian's Chromium, headless, over the DevTools protocol
//             (npm's puppeteer-core)
//   firefox   Debian's Firefox ESR, headless, over WebDriver BiDi
//             (puppeteer-core: Debian has no geckodriver)
//   webkit    WebKitGTK's MiniBrowser (Safari's engine) through Debian's
//             WebKitWebDriver, in an X server of its own (Xvfb; without
//             it, on the display DISPLAY names)
//
// Where a browser is found: on PATH (chromium, firefox-esr or firefox,
// WebKitWebDriver), MiniBrowser beside WebKitGTK's library, unless
// SOUCET_CHROMIUM, SOUCET_FIREFOX or SOUCET_MINIBROWSER say otherwise.
"use strict";
const childProcess = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");

const ENGINES = ["chromium", "firefox", "webkit"];

function onPath(...names) {
  for (const name of names) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

function miniBrowser() {
  if (process.env.SOUCET_MINIBROWSER) return process.env.SOUCET_MINIBROWSER;
  for (const lib of ["/usr/lib", "/usr/lib64", "/usr/local/lib"]) {
    let dirs = [];
    try {
      dirs = fs.readdirSync(lib);
    } catch (e) {
      continue;
    }
    for (const sub of [""].concat(dirs.map((d) => d + "/"))) {
      for (const version of ["webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"]) {
        const candidate = path.join(lib, sub, version, "MiniBrowser");
        if (fs.existsSync(candidate)) return candidate;
      }
    }
  }
  return null;
}

// What an engine needs, and what is missing of it (an empty list when it
// can run here).
function missing(engine) {
  if (engine === "chromium") {
    return process.env.SOUCET_CHROMIUM || onPath("chromium", "chromium-browser")
      ? []
      : ["chromium"];
  }
  if (engine === "firefox") {
    return process.env.SOUCET_FIREFOX || onPath("firefox-esr", "firefox") ? [] : ["firefox-esr"];
  }
  if (engine === "webkit") {
    const lack = [];
    if (!onPath("WebKitWebDriver")) lack.push("webkit2gtk-driver");
    if (!miniBrowser()) lack.push("libwebkit2gtk-4.1-0 (MiniBrowser)");
    if (!process.env.DISPLAY && !onPath("Xvfb")) lack.push("xvfb");
    return lack;
  }
  return ["an engine named " + engine];
}

const asRoot = typeof process.getuid === "function" && process.getuid() === 0;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Files in `dir` (not its folders and not half-done downloads), once none
// has changed size for a moment.
async function settledFiles(dir, timeoutMs) {
  const end = Date.now() + timeoutMs;
  let last = "";
  for (;;) {
    // A download may be renamed while it is looked at; while one is still
    // going, its part file is there (Firefox's beside an empty file of the
    // final name).
    const sizes = [];
    let going = false;
    for (const name of fs.readdirSync(dir)) {
      if (/\.(crdownload|part|download|wkdownload)$/.test(name)) going = true;
      if (name.startsWith(".") || going) continue;
      try {
        const info = fs.statSync(path.join(dir, name));
        if (info.isFile()) sizes.push([name, info.size]);
      } catch (e) {
        // gone meanwhile
      }
    }
    const now = JSON.stringify(sizes);
    if (sizes.length > 0 && !going && now === last) return sizes.map(([name]) => name);
    if (Date.now() > end) throw new Error(`no download in ${dir} after ${timeoutMs} ms`);
    last = now;
    await sleep(200);
  }
}

// Gathers what the page reports as wrong (uncaught errors, refused
// resources, console.error) from inside the page, wherever a browser gives
// no other way to see it; installed before the page's own script where the
// browser allows.
function pageWatch() {
  if (window.soucetSeen) return;
  const seen = (window.soucetSeen = []);
  window.addEventListener("error", (e) => seen.push("error: " + (e.message || e.type)));
  window.addEventListener("unhandledrejection", (e) =>
    seen.push("unhandled rejection: " + e.reason),
  );
  document.addEventListener("securitypolicyviolation", (e) =>
    seen.push(`refused by the policy (${e.effectiveDirective}): ${e.blockedURI}`),
  );
  const original = console.error;
  console.error = function (...args) {
    seen.push("console.error: " + args.join(" "));
    return original.apply(this, args);
  };
}

class Session {
  constructor(engine) {
    this.engine = engine;
    this.errors = []; // what the browser itself reported as errors
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), `soucet-${engine}-`));
    this.downloads = path.join(this.profile, "downloads");
    fs.mkdirSync(this.downloads);
  }

  // `language`: the one the browser tells pages its user reads (the page
  // follows it), Czech unless said.
  static async launch(engine, { language = "cs" } = {}) {
    const lack = missing(engine);
    if (lack.length) throw new Error(`${engine}: not installed: ${lack.join(", ")}`);
    const session =
      engine === "webkit" ? new WebKitSession("webkit") : new PuppeteerSession(engine);
    session.language = language;
    try {
      await session.start();
    } catch (e) {
      await session.close().catch(() => {});
      throw e;
    }
    return session;
  }

  // The page's errors seen from inside it, with the browser's own.
  async allErrors() {
    let inside = [];
    try {
      inside = await this.js(() => (window.soucetSeen || []).slice());
    } catch (e) {
      inside = ["the page could not be asked: " + e.message];
    }
    return this.errors.concat(inside);
  }

  clearErrors() {
    this.errors = [];
    return this.js(() => {
      if (window.soucetSeen) window.soucetSeen.length = 0;
    });
  }

  // Clicks `selector` and returns the file the page saved: [name, bytes].
  async saveBy(selector, timeoutMs = 120000) {
    for (const name of fs.readdirSync(this.downloads)) {
      const full = path.join(this.downloads, name);
      if (!name.startsWith(".") && fs.statSync(full).isFile()) fs.rmSync(full);
    }
    await this.click(selector);
    const names = await settledFiles(this.downloads, timeoutMs);
    if (names.length !== 1) throw new Error("more than one download: " + names.join(", "));
    return [names[0], fs.readFileSync(path.join(this.downloads, names[0]))];
  }

  async close() {
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class PuppeteerSession extends Session {
  async start() {
    const puppeteer = require("puppeteer-core");
    let options;
    if (this.engine === "chromium") {
      // Without the background networking flags Chromium keeps trying to
      // reach Google's hosts; as root it starts only without its sandbox.
      const args = [
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-dev-shm-usage",
        "--user-data-dir=" + path.join(this.profile, "profile"),
        "--lang=" + this.language,
        "--accept-lang=" + this.language,
      ];
      if (asRoot) args.push("--no-sandbox");
      options = {
        browser: "chrome",
        headless: true,
        args,
        pipe: true,
        executablePath: process.env.SOUCET_CHROMIUM || onPath("chromium", "chromium-browser"),
      };
    } else {
      options = {
        browser: "firefox",
        headless: true,
        protocol: "webDriverBiDi",
        executablePath: process.env.SOUCET_FIREFOX || onPath("firefox-esr", "firefox"),
        userDataDir: path.join(this.profile, "profile"),
        extraPrefsFirefox: {
          // Nothing of its own over the network while it is tested.
          "app.update.enabled": false,
          "browser.safebrowsing.malware.enabled": false,
          "browser.safebrowsing.phishing.enabled": false,
          "network.captive-portal-service.enabled": false,
          "network.connectivity-service.enabled": false,
          // A download opens no panel: it would take the page's focus, and
          // Enter on a button of a page without it would do nothing.
          "browser.download.alwaysOpenPanel": false,
          "intl.accept_languages": this.language,
        },
      };
    }
    // The page is kept as a person's browser keeps it: storage on disk.  A
    // context made apart is a private one in Chromium (what the page keeps
    // on disk stays in memory there), so Chromium uses its own profile's;
    // in Firefox such a context is a container of the profile, and the one
    // where downloads can be sent elsewhere.
    const downloadBehavior = { policy: "allow", downloadPath: this.downloads };
    this.browser = await puppeteer.launch({
      ...options,
      defaultViewport: { width: 1280, height: 1000 },
      ...(this.engine === "chromium" ? { downloadBehavior } : {}),
    });
    if (this.engine === "chromium") {
      this.context = this.browser.defaultBrowserContext();
      this.page = (await this.context.pages())[0] || (await this.context.newPage());
    } else {
      this.context = await this.browser.createBrowserContext({ downloadBehavior });
      this.page = await this.context.newPage();
    }
    await this.page.setViewport({ width: 1280, height: 1000 });
    this.page.on("pageerror", (e) => this.errors.push("page error: " + (e.message || e)));
    this.page.on("console", (m) => {
      if (m.type() === "error") this.errors.push("console: " + m.text());
    });
    if (this.engine === "chromium") {
      // What Chromium itself logs for the page: refused resources among it.
      const cdp = await this.page.createCDPSession();
      cdp.on("Log.entryAdded", ({ entry }) => {
        if (entry.level === "error")
          this.errors.push(`browser (${entry.source}): ${entry.text} ${entry.url || ""}`);
      });
      await cdp.send("Log.enable");
    }
    await this.page.evaluateOnNewDocument(pageWatch);
  }

  // The process all of the browser's processes descend from.
  rootPid() {
    return this.browser.process().pid;
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: "load" });
    await this.js(pageWatch);
  }

  js(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  // Runs a whole script (a library's source) in the page.
  async inject(source) {
    await this.page.evaluate(source);
  }

  async pick(selector, file) {
    const input = await this.page.$(selector);
    await input.uploadFile(file);
    await input.dispose();
  }

  async click(selector) {
    await this.page.click(selector);
  }

  async press(key, times = 1) {
    for (let i = 0; i < times; i++) await this.page.keyboard.press(key);
  }

  async viewport(width, height) {
    await this.page.setViewport({ width, height });
  }

  // The page at `url` in a viewport of width by height.
  async openSized(url, width, height) {
    await this.viewport(width, height);
    await this.goto(url);
  }

  async screenshot(file) {
    await this.page.screenshot({ path: file });
  }

  async close() {
    try {
      if (this.browser) await this.browser.close();
    } finally {
      await super.close();
    }
  }
}

// WebDriver's names for the keys the tests press.
const WEBDRIVER_KEYS = {
  Tab: "\uE004",
  Enter: "\uE007",
  Escape: "\uE00C",
  Space: " ",
  PageUp: "\uE00E",
  PageDown: "\uE00F",
  End: "\uE010",
  Home: "\uE011",
  ArrowLeft: "\uE012",
  ArrowUp: "\uE013",
  ArrowRight: "\uE014",
  ArrowDown: "\uE015",
};

// WebKitGTK leaves off by default what Safari has on: the storage manager
// (navigator.storage and its estimate), which decides where the page keeps a
// report.  On here, so that the page takes Safari's way.
const SAFARI_FEATURES = ["--features=+StorageAPI,+StorageAPIEstimate"];

class WebKitSession extends Session {
  async start() {
    // WebKitGTK takes the user's language from the locale: one of the
    // profile's own is made for it (a system may have none but C, which
    // names no language), where the locales' sources are there.
    const env = { ...process.env, HOME: this.profile, LANGUAGE: this.language };
    const locale = { cs: "cs_CZ", en: "en_US" }[this.language];
    const locales = path.join(this.profile, "locale");
    if (locale && onPath("localedef")) {
      // Its status is 1 for mere warnings: what it made is looked at.
      fs.mkdirSync(locales);
      const made = path.join(locales, locale + ".UTF-8");
      childProcess.spawnSync("localedef", ["-i", locale, "-f", "UTF-8", made], { stdio: "ignore" });
      if (fs.existsSync(path.join(made, "LC_CTYPE")))
        Object.assign(env, { LOCPATH: locales, LC_ALL: locale + ".UTF-8" });
    }
    // MiniBrowser saves downloads in the home folder.
    this.downloads = this.profile;
    // An X server of its own, so that no window opens on the desktop.
    if (onPath("Xvfb")) {
      this.xvfb = childProcess.spawn(
        "Xvfb",
        ["-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
        { stdio: ["ignore", "ignore", "pipe", "pipe"] },
      );
      const display = await new Promise((resolve, reject) => {
        let text = "";
        this.xvfb.stdio[3].on("data", (b) => {
          text += b;
          if (text.includes("\n")) resolve(text.trim());
        });
        this.xvfb.on("exit", (code) => reject(new Error("Xvfb ended: " + code)));
      });
      env.DISPLAY = ":" + display;
    }
    // The X display the browser is on: its clipboard is this display's.
    this.display = env.DISPLAY;
    const port = await freePort();
    this.driver = childProcess.spawn("WebKitWebDriver", ["--port=" + port], {
      stdio: ["ignore", "ignore", "pipe"],
      env,
    });
    this.driverLog = "";
    this.driver.stderr.on("data", (b) => {
      this.driverLog += b;
    });
    this.base = `http://127.0.0.1:${port}`;
    const end = Date.now() + 20000;
    for (;;) {
      try {
        await this.call("GET", "/status");
        break;
      } catch (e) {
        if (Date.now() > end) throw new Error("WebKitWebDriver did not start: " + this.driverLog);
        await sleep(100);
      }
    }
    const created = await this.call("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: miniBrowser(),
            args: ["--automation", ...SAFARI_FEATURES],
          },
        },
      },
    });
    this.id = created.sessionId;
    await this.call("POST", `/session/${this.id}/timeouts`, { script: 600000 });
    await this.viewport(1280, 1000);
  }

  async call(method, where, body) {
    const response = await fetch(this.base + where, {
      method,
      headers: { "content-type": "application/json" },
      body: body ? JSON.stringify(body) : undefined,
    });
    const answer = await response.json();
    if (!response.ok || (answer.value && answer.value.error)) {
      const v = answer.value || {};
      throw new Error(`WebDriver ${method} ${where}: ${v.error}: ${v.message}`);
    }
    return answer.value;
  }

  in(where, body, method = "POST") {
    return this.call(method, `/session/${this.id}${where}`, body);
  }

  // MiniBrowser and its web and network processes run below the driver.
  rootPid() {
    return this.driver.pid;
  }

  async goto(url) {
    this.frame = null;
    await this.in("/url", { url });
    await this.js(pageWatch);
  }

  // WebDriver awaits a promise the script returns.
  js(fn, ...args) {
    return this.in("/execute/sync", { script: `return (${fn}).apply(null, arguments);`, args });
  }

  async inject(source) {
    await this.in("/execute/sync", { script: source + "\n;return true;", args: [] });
  }

  async element(selector) {
    const found = await this.in("/element", { using: "css selector", value: selector });
    return Object.values(found)[0];
  }

  async pick(selector, file) {
    await this.in(`/element/${await this.element(selector)}/value`, { text: file });
  }

  async click(selector) {
    await this.in(`/element/${await this.element(selector)}/click`, {});
  }

  async press(key, times = 1) {
    const value = WEBDRIVER_KEYS[key] || key;
    const actions = [];
    for (let i = 0; i < times; i++)
      actions.push({ type: "keyDown", value }, { type: "keyUp", value });
    await this.in("/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.in("/actions", undefined, "DELETE");
  }

  // The window is sized so that the page's viewport is width by height.
  async viewport(width, height) {
    await this.in("/frame", { id: null });
    let w = width,
      h = height;
    for (let attempt = 0; attempt < 3; attempt++) {
      await this.in("/window/rect", { width: w, height: h });
      const [iw, ih] = await this.js(() => [window.innerWidth, window.innerHeight]);
      if (iw === width && ih === height) return;
      w += width - iw;
      h += height - ih;
    }
    const [iw, ih] = await this.js(() => [window.innerWidth, window.innerHeight]);
    if (iw !== width || ih !== height)
      throw new Error(`the viewport is ${iw}x${ih}, not ${width}x${height}`);
  }

  // MiniBrowser's window keeps room for its toolbar and will not be made
  // narrower than about 450 pixels of page: a narrower viewport is a frame
  // of that size (`frameUrl`, a page holding the page in a frame with the
  // id page, sized by its w and h parameters), and the session works inside
  // it.
  async openSized(url, width, height, frameUrl) {
    try {
      await this.viewport(width, height);
      await this.goto(url);
      return;
    } catch (e) {
      if (!frameUrl) throw e;
    }
    await this.viewport(1280, 1000);
    this.frame = null;
    await this.in("/url", { url: `${frameUrl}?w=${width}&h=${height}` });
    const end = Date.now() + 20000;
    while (!(await this.js(() => !!document.getElementById("page")))) {
      if (Date.now() > end) throw new Error("the frame did not come");
      await sleep(50);
    }
    this.frame = { "element-6066-11e4-a52e-4f735466cecf": await this.element("#page") };
    await this.in("/frame", { id: this.frame });
    for (;;) {
      if (
        await this.js(() => document.readyState === "complete" && !!document.getElementById("file"))
      )
        break;
      if (Date.now() > end) throw new Error("the framed page did not load");
      await sleep(50);
    }
    await this.js(pageWatch);
  }

  // Of the page: inside a frame, of the frame alone, not of the window
  // around it.
  async screenshot(file) {
    let image;
    if (this.frame) {
      image = await this.in(`/element/${await this.element("html")}/screenshot`, undefined, "GET");
    } else {
      image = await this.in("/screenshot", undefined, "GET");
    }
    fs.writeFileSync(file, Buffer.from(image, "base64"));
  }

  async close() {
    try {
      if (this.id) await this.in("", undefined, "DELETE").catch(() => {});
    } finally {
      if (this.driver) this.driver.kill();
      if (this.xvfb) this.xvfb.kill();
      await super.close();
    }
  }
}

module.exports = { ENGINES, Session, missing };
