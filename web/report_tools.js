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

// Copies the report to the clipboard; resolves to "copied", "tooBig" or
// "failed".  Called within the click: WebKit lets a page write the
// clipboard only then, and not once the page has awaited anything, so the
// clipboard is handed an item at once whose bytes follow (a promise of
// the report's Blob, of type text/plain).  Where there is no such item, the text is read first and written
// as text; where the clipboard API is not there at all (a page not
// served over https), by the older way of a selected text.
export function copyReport(r) {
  if (r.report.size > COPY_MAX) return Promise.resolve("tooBig");
  const clipboard = navigator.clipboard;
  if (clipboard && clipboard.write && typeof ClipboardItem === "function") {
    let item = null;
    try {
      item = new ClipboardItem({ "text/plain": Promise.resolve(r.report) });
    } catch (e) {
      // This engine takes no promise in an item: the text, as below.
    }
    if (item)
      return clipboard.write([item]).then(
        () => "copied",
        () => copyText(r),
      );
  }
  return copyText(r);
}

async function copyText(r) {
  const text = await r.report.text();
  try {
    await navigator.clipboard.writeText(text);
    return "copied";
  } catch (e) {
    // Some browsers allow the clipboard API only on https pages; the
    // older way works from a file as well.
  }
  const area = document.createElement("textarea");
  area.value = text;
  document.body.append(area);
  area.select();
  let ok = false;
  try {
    ok = document.execCommand("copy");
  } catch (e) {
    // refused: not copied
  }
  area.remove();
  return ok ? "copied" : "failed";
}
