// The report's view: a finished run's verdict, its failure report, its
// chart, the list of its bad entries and the report itself, a part of
// PAGE_LINES lines at a time, with the bad-entry lines highlighted.  Only
// the lines on screen are text.  Everything here is of the run shown
// (showRun); a run shown no longer is left as it is.
import { LIST_PAGE } from "./protocol.js";
import { num, t } from "./texts.js";
import { reasonOf, tokenParts } from "./reasons.js";
import { drawChart } from "./chart.js";
import { lineAskedFor, partCount, partLines, partOf, partWithin, PAGE_LINES } from "./places.js";
import { badLinesIn, listPage, reportLines } from "./kept.js";

const $ = (id) => document.getElementById(id);

let current = null; // the run shown, or to be shown

// The run whose result the view shows from now on (null: none).
export function showRun(r) {
  current = r;
}

const isShown = (r) => r === current;

// What the program told of the run; nothing before its first word.
function knownOf(r) {
  return (
    r.known || {
      delivered: 0,
      entries: 0,
      badEntries: 0,
      state: "running",
      total: null,
      series: null,
    }
  );
}

// The browser's reason why the file could not be read.
const browserReason = (fault) => (fault.message ? `${fault.name}: ${fault.message}` : fault.name);

// What was found when the file could not be read, a detail beside the
// verdict, which is in the page's own words: browsers give their reasons
// in words of their own (Chromium's "TypeError: network error" for a file
// gone), which would confuse as the verdict.
function faultDetail(fault) {
  if (!fault) return "";
  if (fault.changed) return t("faultChanged");
  if (fault.shorter) return t("faultShorter");
  return t("faultBrowser", browserReason(fault));
}

// The words about a finished run (redone when the language changes).
export function renderResultText(r) {
  const s = knownOf(r);
  const v = $("verdict");
  let verdict;
  if (r.outcome === "fault") verdict = t("verdictFault", r.name);
  else if (r.outcome === "refused") verdict = t("verdictRefused", t("why", browserReason(r.fault)));
  else if (r.outcome === "cancelled")
    verdict = t("verdictCancelled", num(s.delivered), num(r.size));
  else if (r.outcome === "crash") verdict = t("verdictCrash", r.message);
  else if (r.failure.size > 0) verdict = t("verdictFailure");
  else if (s.state === "missing-file") verdict = t("verdictMissing");
  else verdict = t("verdictOk");
  v.textContent = verdict;
  v.className = "verdict " + (r.complete && r.code === 0 ? "ok" : "bad");
  v.dataset.outcome = r.outcome;
  v.dataset.complete = String(r.complete);
  const detail = r.outcome === "fault" ? faultDetail(r.fault) : "";
  $("verdictDetail").textContent = detail;
  $("verdictDetail").hidden = !detail;
  $("exitLine").textContent = t(
    "exitLine",
    r.name,
    num(r.size),
    r.code !== null ? r.code : r.outcome === "refused" ? t("noRun") : t("noExit"),
  );
  $("exitLine").dataset.code = r.code === null ? "" : String(r.code);
  const rs = $("reportState");
  rs.textContent = r.complete ? t("stateComplete") : t("statePartial");
  rs.className = r.complete ? "" : "partial";
  $("badCount").textContent = r.badRecords ? t("badCount", num(r.badRecords)) : t("badNone");
  renderBadMore(r);
  for (const a of $("badList").querySelectorAll("a")) {
    const q = Math.floor(Number(a.dataset.k) / LIST_PAGE);
    const record = r.pagesRead.has(q) && r.pagesRead.get(q)[Number(a.dataset.k) - q * LIST_PAGE];
    if (record) fillBadItem(a, record);
  }
  if (r.badCursor >= 0) showBadWhere(r);
  renderPageNote(r);
  renderLineNote(r);
  $("chartCaption").textContent =
    s.entries === 0 && !s.badEntries
      ? t("chartEmpty")
      : t(
          "chartCaption",
          r.totalLine === null ? t("chartNoTotal") : r.totalLine,
          num(s.entries),
          num(s.badEntries),
          s.series ? num(s.series.width) : 1,
        );
  redrawChart(r);
}

// The chart again, at the width the page now has.
export function redrawChart(r) {
  if (r && r.state === "done") drawChart($("chart"), r.known);
}

function renderPageNote(r) {
  const n = r.lines;
  const paged = n > PAGE_LINES;
  $("pageNav").hidden = !paged;
  if (paged && r.page >= 0) {
    const [a, b] = partLines(r.page, n);
    $("pageNote").textContent = t("pageNote", num(a), num(b), num(n));
  }
}

// Shows the finished run; true once all of it is shown (false: another run
// is shown meanwhile).
export async function showResult(r) {
  $("result").hidden = false;
  $("reportParts").hidden = r.outcome === "refused";
  const failure = r.failure.size > 0;
  $("failure").hidden = !failure;
  if (failure) $("failureText").textContent = await r.failure.text();
  // One Tab stop for the whole list: the arrow keys move in it.
  $("badList").textContent = "";
  $("badNav").hidden = !r.badRecords;
  $("badWhere").textContent = "";
  if (r.badRecords) await showListPage(r, 0);
  if (!isShown(r)) return false;
  renderResultText(r);
  await showPart(r, 0);
  if (!isShown(r)) return false;
  $("report").dataset.state = r.complete ? "complete" : "partial";
  return true;
}

// Hides what the view shows of a run.
export function hideResult() {
  $("result").hidden = true;
  $("failure").hidden = true;
}

// ---- The report, a part at a time ----------------------------------------
// The report's lines of part p: runs of lines as text, a bad-entry line as
// an element of its own (highlighted), where the program wrote one.  Ten
// thousand lines as so many elements cost the browser tens of megabytes.
export async function showPart(r, p) {
  p = partWithin(p, r.lines);
  if (r.page === p) return;
  const [first, last] = partLines(p, r.lines);
  const [lines, bad] = r.lines
    ? await Promise.all([reportLines(r, first, last), badLinesIn(r, first, last)])
    : [[], new Set()];
  if (!isShown(r)) return;
  const pre = $("report");
  pre.textContent = "";
  const numbers = document.createElement("span");
  numbers.id = "lineNumbers";
  numbers.setAttribute("aria-hidden", "true");
  numbers.dataset.numbers = lines.map((line, i) => first + i).join("\n");
  pre.append(numbers);
  r.runs = [];
  let text = "";
  let runFirst = first;
  const endRun = (next) => {
    if (text) {
      const node = document.createTextNode(text);
      pre.append(node);
      r.runs.push({ node, first: runFirst });
    }
    text = "";
    runFirst = next;
  };
  lines.forEach((line, i) => {
    const shown = line.ended ? line.text + "\n" : line.text;
    if (!bad.has(first + i)) {
      text += shown;
      return;
    }
    endRun(first + i + 1);
    const span = document.createElement("span");
    span.textContent = shown;
    span.className = "bad";
    span.id = "L" + (first - 1 + i);
    pre.append(span);
  });
  endRun(0);
  r.page = p;
  renderPageNote(r);
}

// The first, previous, next or last part (`to`: first, prev, next, last).
export function stepPart(r, to) {
  if (!r || r.state !== "done") return;
  const p = { first: 0, prev: r.page - 1, next: r.page + 1, last: partCount(r.lines) - 1 }[to];
  showPart(r, p);
}

// The element of line `index` (from 0) of the part shown: a line inside a
// run of text is made one.
function lineElement(r, index) {
  const found = document.getElementById("L" + index);
  if (found) return found;
  const line = index + 1;
  let k = r.runs.length - 1;
  while (k >= 0 && r.runs[k].first > line) k--;
  if (k < 0) return null;
  const { node, first } = r.runs[k];
  const text = node.data;
  let from = 0;
  for (let n = first; n < line; n++) {
    const end = text.indexOf("\n", from);
    if (end < 0) return null;
    from = end + 1;
  }
  if (from >= text.length) return null;
  const end = text.indexOf("\n", from);
  const rest = node.splitText(from);
  const after = end >= 0 && end + 1 < text.length ? rest.splitText(end + 1 - from) : null;
  const span = document.createElement("span");
  span.id = "L" + index;
  rest.replaceWith(span);
  span.append(rest);
  r.runs.splice(k + 1, 0, ...(after ? [{ node: after, first: line + 1 }] : []));
  return span;
}

// Shows line `index` (from 0) of the report, marked.
async function goToLine(r, index) {
  await showPart(r, partOf(index));
  if (!isShown(r)) return;
  const el = lineElement(r, index);
  if (!el) return;
  for (const old of document.querySelectorAll("#report .target")) old.classList.remove("target");
  el.classList.add("target");
  el.scrollIntoView({ block: "center" });
}

// Goes to the line a text asks for (the go-to-line field's), or says which
// lines there are.
export function goToAskedLine(r, text) {
  if (!r || r.state !== "done") return;
  const n = lineAskedFor(text, r.lines);
  r.lineOutside = n === null;
  renderLineNote(r);
  if (n !== null) goToLine(r, n - 1);
}

function renderLineNote(r) {
  $("lineNote").textContent = r.lineOutside ? t("lineRange", num(r.lines)) : "";
}

// ---- The bad entries --------------------------------------------------------
// One item of the list: where the entry is, its text, why it is bad.
function fillBadItem(a, record) {
  const [open, close] = t("quotes");
  a.textContent = t("badItem", num(record.line), num(record.entry)) + ": ";
  if (record.token.length) {
    const token = document.createElement("span");
    token.className = "token data";
    token.append(open);
    for (const part of tokenParts(record)) {
      if (typeof part === "string") token.append(part);
      else if (part.mark) {
        const b = document.createElement("span");
        b.className = "byte";
        b.textContent = part.mark;
        token.append(b);
      } else {
        const more = document.createElement("span");
        more.textContent = "…";
        more.title = t("overLong");
        token.append(more);
      }
    }
    token.append(close);
    a.append(token, " – ");
  }
  a.append(reasonOf(record));
}

// Shows page q of the list (LIST_PAGE entries).
async function showListPage(r, q) {
  if (r.listPage === q) return;
  const records = await listPage(r, q);
  if (!isShown(r)) return;
  const list = $("badList");
  list.textContent = "";
  for (const record of records) {
    const li = document.createElement("li");
    const a = document.createElement("a");
    a.href = "#L" + (record.line - 1);
    a.tabIndex = -1;
    a.dataset.k = record.k;
    a.dataset.line = record.line;
    fillBadItem(a, record);
    li.append(a);
    list.append(li);
  }
  list.start = q * LIST_PAGE + 1;
  const first = q * LIST_PAGE;
  const chosen = r.badCursor >= first && r.badCursor < first + LIST_PAGE ? r.badCursor - first : 0;
  if (list.children[chosen]) list.children[chosen].firstChild.tabIndex = 0;
  r.listPage = q;
  renderBadMore(r);
}

function renderBadMore(r) {
  const many = r.badRecords > LIST_PAGE;
  $("badMore").hidden = !many;
  if (many && r.listPage >= 0) {
    const a = r.listPage * LIST_PAGE + 1;
    const b = Math.min(r.badRecords, (r.listPage + 1) * LIST_PAGE);
    $("badMore").textContent = t("badMore", num(a), num(b), num(r.badRecords));
  }
}

// Which bad entry is the chosen one, of how many.
function showBadWhere(r) {
  $("badWhere").textContent = t("badWhere", num(r.badCursor + 1), num(r.badRecords));
}

function rove(a) {
  for (const other of $("badList").querySelectorAll('a[tabindex="0"]')) other.tabIndex = -1;
  a.tabIndex = 0;
}

// The bad-entry list: an item chosen (clicked, or Enter) shows its line.
export function badListClick(r, e) {
  const a = e.target.closest("a");
  if (!a || !r || r.state !== "done") return;
  e.preventDefault();
  r.badCursor = Number(a.dataset.k);
  rove(a);
  showBadWhere(r);
  goToLine(r, Number(a.dataset.line) - 1);
}

// The arrow keys, Home, End and the page keys move among the items.
export function badListKey(e) {
  const a = e.target.closest("a");
  if (!a) return;
  const items = $("badList").querySelectorAll("a");
  const k = Number(a.dataset.k) - Number(items[0].dataset.k);
  const last = items.length - 1;
  const to = {
    ArrowDown: k + 1,
    ArrowUp: k - 1,
    Home: 0,
    End: last,
    PageDown: k + 10,
    PageUp: k - 10,
  }[e.key];
  if (to === undefined) return;
  e.preventDefault();
  const next = items[Math.max(0, Math.min(last, to))];
  rove(next);
  next.focus();
}

// Bad entry `delta` after the chosen one (from none: the first, or the
// last), its page of the list shown and its line.
export async function stepBad(r, delta) {
  if (!r || r.state !== "done" || !r.badRecords) return;
  const n = r.badRecords;
  const k = Math.max(
    0,
    Math.min(n - 1, r.badCursor < 0 ? (delta > 0 ? 0 : n - 1) : r.badCursor + delta),
  );
  const q = Math.floor(k / LIST_PAGE);
  const record = (await listPage(r, q))[k - q * LIST_PAGE];
  if (!record || !isShown(r)) return;
  r.badCursor = k;
  await showListPage(r, q);
  const item = $("badList").querySelector(`a[data-k="${k}"]`);
  if (item) rove(item);
  showBadWhere(r);
  await goToLine(r, record.line - 1);
}
