// Saving and copying a finished run's report: the bytes the program wrote,
// whole, whatever part of them the view shows.
const COPY_MAX = 32 << 20; // larger reports are saved, not copied

// The name a report is saved under.
export const reportFileName = (r) => (r.complete ? "vystup.txt" : "vystup-neuplny.txt");

// Saves the report as a download.
export function downloadReport(r) {
  if (!r.saveUrl) r.saveUrl = URL.createObjectURL(r.report);
  const a = document.createElement("a");
  a.href = r.saveUrl;
  a.download = reportFileName(r);
  document.body.append(a);
  a.click();
  a.remove();
}

// A report this small is read as text once its run is done, where the
// clipboard takes no items: it can then be copied within the click too.
const COPY_AT_ONCE = 1 << 20;

const takesItems = () =>
  !!(navigator.clipboard && navigator.clipboard.write && typeof ClipboardItem === "function");

// Readies a finished run's report for Copy (see COPY_AT_ONCE).
export function prepareCopy(r) {
  if (takesItems() || r.report.size > COPY_AT_ONCE) return;
  r.report.text().then(
    (text) => {
      r.copyText = text;
    },
    () => {},
  );
}

// Copies the report to the clipboard; resolves to "copied", "tooBig" or
// "failed".  Called within the click: WebKit lets a page write the
// clipboard only then, and not once the page has awaited anything, so the
// clipboard is handed an item at once whose bytes follow (a promise of the
// report's Blob, of type text/plain).  Where it takes no items, the text is
// written: at once where it was read beforehand (prepareCopy), else once
// read; where the clipboard API is not there at all (a page not served over
// https), by the older way of a selected text.
export function copyReport(r) {
  if (r.report.size > COPY_MAX) return Promise.resolve("tooBig");
  if (takesItems()) {
    let item = null;
    try {
      item = new ClipboardItem({ "text/plain": Promise.resolve(r.report) });
    } catch (e) {
      // This engine takes no promise in an item: the text, as below.
    }
    if (item)
      return navigator.clipboard.write([item]).then(
        () => "copied",
        () => copyText(r),
      );
  }
  if (typeof r.copyText === "string") return copyText(r, r.copyText);
  return r.report.text().then((text) => copyText(r, text));
}

// Writes the text to the clipboard: by the clipboard API, or else by the
// selection's way; without awaiting anything before, where the text is
// given at once.
function copyText(r, text) {
  if (text === undefined) return r.report.text().then((read) => copyText(r, read));
  const said = (ok) => (ok ? "copied" : "failed");
  // A page not served over https has no clipboard API: the older way, at
  // once.
  if (!navigator.clipboard || !navigator.clipboard.writeText)
    return Promise.resolve(said(selectAndCopy(text)));
  // Some browsers allow the clipboard API only on https pages; the older
  // way works from a file as well.
  return navigator.clipboard.writeText(text).then(
    () => "copied",
    () => said(selectAndCopy(text)),
  );
}

// The older way: a copy of a selection, whose text is given as the copy's
// data (a text area's own would have its CR LF made LF).
function selectAndCopy(text) {
  const area = document.createElement("textarea");
  area.value = text;
  document.body.append(area);
  area.select();
  const exact = (e) => {
    e.clipboardData.setData("text/plain", text);
    e.preventDefault();
  };
  document.addEventListener("copy", exact);
  let ok = false;
  try {
    ok = document.execCommand("copy");
  } catch (e) {
    // refused: not copied
  }
  document.removeEventListener("copy", exact);
  area.remove();
  return ok;
}
