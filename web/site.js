// The served site's part of the page (make web-site assembles the site's
// page with it, last; the page from disk has none of it): the service worker that keeps the site for use with no network, the
// app's manifest in the page's language, a new version taken over between
// runs, files opened with the installed app (launchQueue) or shared to it,
// and, in the installed app, Save through the system's share sheet where the
// browser has one (an installed app on iOS hands a download to a preview
// with no way back).  It uses the page only through its interface.
import { page } from "./start.js";

{
  // The site's version, which web/site/build.py puts in the site's page.
  const VERSION = (document.querySelector('meta[name="soucet-version"]') || {}).content || "";

  const TEXT = {
    cs: {
      app: "Součet",
      ready: (v) =>
        `Je připravena nová verze stránky (${v}). Použije se, až stránku znovu otevřete.`,
      readyLoad: "Načíst ji teď",
      sharedGone:
        "Sdílený soubor už tu není (aplikace mezitím skončila). Sdílejte ho prosím znovu.",
      sharedNone: "Se sdílením nepřišel žádný soubor.",
      launchFailed: (why) => `Soubor se nepodařilo otevřít (${why}). Vyberte ho tlačítkem.`,
      kept: "Stránka je uložená v tomto prohlížeči a funguje i bez připojení; ze svého serveru si bere jen své nové verze.",
    },
    en: {
      app: "Total",
      ready: (v) =>
        `A new version of the page is ready (${v}). It is used when you open the page again.`,
      readyLoad: "Load it now",
      sharedGone:
        "The shared file is no longer here (the app was closed meanwhile). Please share it again.",
      sharedNone: "No file came with what was shared.",
      launchFailed: (why) => `The file could not be opened (${why}). Choose it with the button.`,
      kept: "The page is kept in this browser and works offline too; from its server it takes only its own new versions.",
    },
  };
  const lang = () => (page.language() === "en" ? "en" : "cs");
  const t = (key, ...args) => {
    const v = TEXT[lang()][key];
    return typeof v === "function" ? v(...args) : v;
  };

  // ---- What the site says ---------------------------------------------------
  // One line of the site's own above the page's: [key, ...args], with a
  // button where there is something to do.
  let note = null;
  let noteAction = null;
  const noteBox = document.createElement("p");
  noteBox.id = "siteNote";
  noteBox.hidden = true;
  const noteText = document.createElement("span");
  const noteButton = document.createElement("button");
  noteButton.type = "button";
  noteButton.id = "siteNoteAction";
  noteBox.append(noteText, " ", noteButton);
  document.querySelector("main").prepend(noteBox);
  noteButton.addEventListener("click", () => {
    if (noteAction) noteAction.run();
  });

  function say(key, args = [], action = null) {
    note = [key, ...args];
    noteAction = action;
    renderNote();
    page.announce(noteText.textContent);
  }

  // Under the page's word on privacy, once the site is kept for use offline.
  const kept = document.createElement("p");
  kept.id = "siteKept";
  kept.className = "quiet intro";
  kept.hidden = true;
  const privacy = document.querySelector('#pick [data-t="privacy"]');
  if (privacy) privacy.after(kept);

  function renderNote() {
    kept.textContent = t("kept");
    noteBox.hidden = !note;
    if (!note) return;
    noteText.textContent = t(...note);
    noteButton.hidden = !noteAction;
    if (noteAction) noteButton.textContent = t(noteAction.label);
  }

  // ---- The manifest, in the page's language -----------------------------------
  // Only a served page has one: from disk the browser could not read it.
  const served = location.protocol === "https:" || location.protocol === "http:";
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  const appTitle = document.querySelector('meta[name="apple-mobile-web-app-title"]');
  // (The page sets its language at every render: only a change is one.)
  function followLanguage() {
    const href = `manifest-${lang()}.webmanifest`;
    if (manifest.getAttribute("href") !== href) manifest.setAttribute("href", href);
    if (appTitle && appTitle.content !== t("app")) appTitle.content = t("app");
    renderNote();
  }
  followLanguage();
  if (served) document.head.append(manifest);
  new MutationObserver(followLanguage).observe(document.documentElement, {
    attributes: true,
    attributeFilter: ["lang"],
  });

  // ---- The service worker -------------------------------------------------------
  // Between runs only: when no run is going, or once the one going has ended.
  const betweenRuns = (go) => {
    if (!page.isRunning()) go();
    else {
      let done = false;
      page.onIdle(() => {
        if (!done && !page.isRunning()) {
          done = true;
          go();
        }
      });
    }
  };

  const ask = (worker, message) =>
    new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      worker.postMessage(message, [channel.port2]);
    });

  // A new version's worker, installed and waiting: it takes over between
  // runs, and the page says that the new version is ready.
  function waiting(worker) {
    betweenRuns(() => {
      if (worker.state === "installed") worker.postMessage({ t: "take-over" });
    });
  }

  async function watch(registration) {
    if (registration.waiting && registration.active) waiting(registration.waiting);
    registration.addEventListener("updatefound", () => {
      const worker = registration.installing;
      if (!worker) return;
      worker.addEventListener("statechange", () => {
        if (worker.state === "installed" && registration.active) waiting(worker);
      });
    });
    // A run's end is a good time to look for a new version.
    page.onIdle(() => {
      registration.update().catch(() => {});
    });
  }

  const sw = served && navigator.serviceWorker;
  if (sw) {
    let controlled = !!sw.controller;
    sw.addEventListener("controllerchange", async () => {
      // The first worker taking this page is no news; a new version is.
      if (!controlled) {
        controlled = true;
        return;
      }
      const { version } = await ask(sw.controller, { t: "version" });
      say("ready", [version], {
        label: "readyLoad",
        run: () => betweenRuns(() => location.reload()),
      });
    });
    sw.ready
      .then(() => {
        kept.hidden = false;
      })
      .catch(() => {});
    sw.register("sw.js", { scope: "./", updateViaCache: "none" })
      .then(watch)
      .catch(() => {
        // No worker (the browser's storage off, say): the page works as from
        // disk, with the network.
      });
  }

  // ---- A file shared to the app ---------------------------------------------------
  // The worker received it (sw.js) and sent the page here with its number.
  const query = new URLSearchParams(location.search);
  if (sw && query.has("shared")) {
    const id = query.get("shared");
    history.replaceState(null, "", "./");
    (async () => {
      const worker = sw.controller || (await sw.ready).active;
      const { found, file } = await ask(worker, { t: "shared", id });
      if (file) page.runFile(file);
      else say(found ? "sharedNone" : "sharedGone");
    })().catch(() => say("sharedGone"));
  }

  // ---- A file opened with the installed app ---------------------------------------
  if (self.launchQueue) {
    self.launchQueue.setConsumer(async (params) => {
      const handle = params.files && params.files[0];
      if (!handle) return;
      try {
        page.runFile(await handle.getFile());
      } catch (e) {
        say("launchFailed", [String((e && e.message) || e)]);
      }
    });
  }

  // ---- Save in the installed app ---------------------------------------------------
  const installed = () =>
    matchMedia("(display-mode: standalone)").matches || navigator.standalone === true;
  page.setSaver(({ report, name, download }) => {
    if (!installed() || !navigator.share || !navigator.canShare) return false;
    const file = new File([report], name, { type: "text/plain" });
    if (!navigator.canShare({ files: [file] })) return false;
    navigator.share({ files: [file] }).catch((e) => {
      // Closed without choosing: nothing to do.  Refused: the download.
      if (!e || e.name !== "AbortError") download();
    });
    return true;
  });

  self.soucetSite = Object.freeze({ version: VERSION });
}
