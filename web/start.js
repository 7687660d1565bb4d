// The page's start: what the page is doing (the run going or last done, a
// file waiting for it, a one-off remark), the words of the run's section,
// and the wiring of the page's controls to the run and the view.  It also
// gives the page's interface for the served site's own module (site.js,
// put in only where the page is a site): `page`, below.
import { LANGUAGES, language, setLanguage, t } from "./texts.js";
import { cancelRun, disposeRun, picked, startRun } from "./run.js";
import { prepareCaches } from "./spool.js";
import {
  badListClick,
  badListKey,
  goToAskedLine,
  hideResult,
  redrawChart,
  renderResultText,
  showResult,
  showRun,
  stepBad,
  stepPart,
} from "./report_view.js";
import { copyReport, downloadReport, prepareCopy, reportFileName } from "./report_tools.js";

const $ = (id) => document.getElementById(id);

let run = null; // the current or last run
let pendingFile = null; // chosen while a run was going
let notice = null; // [key, ...args] of a one-off remark
let finishedRuns = 0; // shown on the body for whoever watches the page
const idle = []; // called when a run has ended
const languageChanged = []; // called when the language has changed
let saver = null; // the site's way to save a report, if it has one

const busy = () => !!run && run.state !== "done";

// A file chosen (through the file input, dropped, or handed over by the
// site): run now, or once the run going has ended, when asked to.
function choose(file) {
  if (!file) return;
  const chosen = picked(file);
  if (busy()) {
    pendingFile = chosen;
    render();
    return;
  }
  start(chosen);
}

function start(chosen) {
  pendingFile = null;
  if (run) disposeRun(run);
  run = startRun(chosen, { progress: showProgress, ending, done });
  showRun(run);
  $("toolNote").textContent = "";
  document.body.dataset.run = "running";
  render();
  announce(t("announceStart", run.name));
}

function ending() {
  $("cancel").disabled = true;
}

async function done(r) {
  if (r !== run) return;
  render();
  prepareCopy(r);
  if (!(await showResult(r)) || r !== run) return;
  document.body.dataset.run = "done";
  document.body.dataset.finished = String(++finishedRuns);
  announce($("verdict").textContent);
  // Where the run was followed from (Cancel, the file's choice) has gone or
  // has done its part: the verdict is where to go on from.
  const at = document.activeElement;
  if (!at || at === document.body || at === $("file") || $("run").contains(at))
    $("verdict").focus();
  tell(idle);
}

// Calls each of the callbacks; the page goes on whatever one does.
function tell(callbacks, ...args) {
  for (const callback of callbacks) {
    try {
      callback(...args);
    } catch (e) {
      // not the page's
    }
  }
}

function announce(text) {
  $("announce").textContent = text;
}

function showProgress(r) {
  const s = r.known;
  const p = $("progress");
  p.max = Math.max(1, r.size);
  p.value = s.delivered;
  $("status").textContent = t(
    "running",
    r.name,
    Math.floor((100 * s.delivered) / Math.max(1, r.size)),
  );
}

function render() {
  document.documentElement.lang = language();
  $("lang").textContent = t("otherLang");
  $("lang").lang = LANGUAGES.find((l) => l !== language());
  for (const el of document.querySelectorAll("[data-t]")) el.textContent = t(el.dataset.t);
  for (const el of document.querySelectorAll("[data-t-label]"))
    el.setAttribute("aria-label", t(el.dataset.tLabel));
  const running = !!run && run.state === "running";
  $("run").hidden = !run && !pendingFile;
  $("runBar").hidden = !busy();
  $("cancel").disabled = !running;
  if (busy()) {
    if (run.known) showProgress(run);
    else {
      $("progress").removeAttribute("value");
      $("status").textContent = t("starting", run.name);
    }
  } else {
    $("status").textContent = "";
  }
  $("pending").hidden = !pendingFile;
  if (pendingFile) {
    $("pendingText").textContent = t(busy() ? "pending" : "pendingReady", pendingFile.name) + " ";
    $("runPending").disabled = busy();
  }
  $("notice").hidden = !notice;
  if (notice) $("notice").textContent = t(...notice);
  if (run && run.state === "done") renderResultText(run);
  else hideResult();
}

function save() {
  const r = run;
  if (!r || r.state !== "done") return;
  const download = () => downloadReport(r);
  if (saver) {
    try {
      if (saver({ report: r.report, name: reportFileName(r), complete: r.complete, download }))
        return;
    } catch (e) {
      // The site's way failed at once: the download.
    }
  }
  download();
}

function copy() {
  const r = run;
  if (!r || r.state !== "done") return;
  copyReport(r).then((how) => {
    if (r === run)
      $("toolNote").textContent = t(
        { copied: "copied", tooBig: "copyTooBig" }[how] || "copyFailed",
      );
  });
}

// ---- Wiring -----------------------------------------------------------------
$("file").addEventListener("change", (e) => {
  const file = e.target.files[0];
  notice = null;
  choose(file);
  e.target.value = "";
});
let dragDepth = 0;
document.addEventListener("dragenter", (e) => {
  e.preventDefault();
  dragDepth++;
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove("dragging");
  }
});
document.addEventListener("dragover", (e) => {
  e.preventDefault();
  e.dataTransfer.dropEffect = "copy";
});
document.addEventListener("drop", (e) => {
  e.preventDefault();
  dragDepth = 0;
  document.body.classList.remove("dragging");
  const files = e.dataTransfer.files;
  if (!files || files.length === 0) return;
  notice = files.length > 1 ? ["dropMany", files[0].name] : null;
  choose(files[0]);
  render();
});
$("cancel").addEventListener("click", () => cancelRun(run));
$("runPending").addEventListener("click", () => {
  if (pendingFile && !busy()) start(pendingFile);
});
$("save").addEventListener("click", save);
$("copy").addEventListener("click", copy);
$("badList").addEventListener("click", (e) => badListClick(run, e));
$("badList").addEventListener("keydown", badListKey);
$("badNext").addEventListener("click", () => stepBad(run, 1));
$("badPrev").addEventListener("click", () => stepBad(run, -1));
$("pageFirst").addEventListener("click", () => stepPart(run, "first"));
$("pagePrev").addEventListener("click", () => stepPart(run, "prev"));
$("pageNext").addEventListener("click", () => stepPart(run, "next"));
$("pageLast").addEventListener("click", () => stepPart(run, "last"));
$("lineGo").addEventListener("click", () => goToAskedLine(run, $("lineInput").value));
$("lineInput").addEventListener("keydown", (e) => {
  if (e.key !== "Enter") return;
  e.preventDefault();
  goToAskedLine(run, $("lineInput").value);
});
$("lang").addEventListener("click", () => {
  setLanguage(LANGUAGES.find((l) => l !== language()));
  render();
  tell(languageChanged, language());
});
window.addEventListener("resize", () => redrawChart(run));
// A page closed takes its run's cache along (a page opened later deletes it
// otherwise); one kept for going back to keeps it.
window.addEventListener("pagehide", (e) => {
  if (run && !e.persisted) disposeRun(run);
});
// The page speaks the language the browser says its user reads, of its
// two; Czech where it names neither (Slovak readers read Czech).
function preferredLanguage() {
  for (const tag of navigator.languages || [navigator.language || ""]) {
    const primary = String(tag).toLowerCase().split("-")[0];
    if (primary === "cs" || primary === "sk") return "cs";
    if (primary === "en") return "en";
  }
  return "cs";
}
setLanguage(preferredLanguage());
prepareCaches();
render();

// ---- The page's interface for the site ----------------------------------------
// What the served site's own module may ask of the page; nothing of the
// site is in the page's modules.
export const page = Object.freeze({
  // Runs a File (or a Blob with a name) as if chosen through the file
  // input: at once, or waiting while a run is going.
  runFile(file) {
    notice = null;
    choose(file);
  },
  // Whether a run is going (or its report is being put together).
  isRunning: busy,
  // `callback()` whenever a run has ended (its verdict shown), cancelled
  // ones too.
  onIdle(callback) {
    idle.push(callback);
  },
  // Says `text` in the page's live region (screen readers hear it).
  announce,
  // The page's language now ("cs" or "en"), and `callback(language)`
  // whenever the user changes it.
  language,
  onLanguage(callback) {
    languageChanged.push(callback);
  },
  // `save({report, name, complete, download})` is asked first when the user
  // saves a report, within the click: true when it has taken care of it (a
  // share sheet offered, say), false to have the page download it.
  // `download()` is the page's own way, for a save that fails later.
  setSaver(fn) {
    saver = fn;
  },
});
