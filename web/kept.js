// What a finished run kept, read back a part at a time: lines of its
// report, and pages of its bad entries (the worker's records, protocol.js;
// r.badPages holds [offset, line] of the first record of each page of the
// list).
import { LIST_PAGE, readBadRecords } from "./protocol.js";
import { linesOf, offsetAfter, placeBefore } from "./places.js";

// Lines `first` to `last` (from 1) of the report, as {text, ended}.
export async function reportLines(r, first, last) {
  const [from, fromOffset] = placeBefore(r.places, first);
  const text = await r.report
    .slice(fromOffset, offsetAfter(r.places, last + 1, r.report.size))
    .text();
  return linesOf(text, from, first, last, r.lines);
}

// The records of page `q` of the list; a few pages are kept at hand, those
// of the list and of the part of the report shown.
export async function listPage(r, q) {
  if (r.pagesRead.has(q)) return r.pagesRead.get(q);
  const from = r.badPages[2 * q];
  const to = 2 * q + 2 < r.badPages.length ? r.badPages[2 * q + 2] : r.badEntries.size;
  const records = readBadRecords(
    new Uint8Array(await r.badEntries.slice(from, to).arrayBuffer()),
    q * LIST_PAGE,
  );
  if (r.pagesRead.size >= 12) r.pagesRead.delete(r.pagesRead.keys().next().value);
  r.pagesRead.set(q, records);
  return records;
}

// The report lines from `first` to `last` that are bad entries.
export async function badLinesIn(r, first, last) {
  const found = new Set();
  const pages = r.badPages.length / 2;
  let q = 0;
  while (q + 1 < pages && r.badPages[2 * (q + 1) + 1] <= first) q++;
  for (; q < pages && r.badPages[2 * q + 1] <= last; q++) {
    for (const record of await listPage(r, q)) {
      if (record.line >= first && record.line <= last) found.add(record.line);
    }
  }
  return found;
}
