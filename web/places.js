// Where the report's lines are, and which of them a part of the view
// shows.  The program tells where its batches leave the report: `places`
// holds [line, offset] pairs, line `line` (1 the first) beginning at byte
// `offset`, every few thousand lines, in order.

// The most report lines on screen at once: a part of the report.
export const PAGE_LINES = 10000;

// The places within a report of `size` bytes (those beyond the bytes kept,
// of a run cut short, do not count), from the same array, shortened.
export function keptPlaces(places, size) {
  let k = places.length - 2;
  while (k > 0 && places[k + 1] > size) k -= 2;
  places.length = k + 2;
  return places;
}

// What the bytes from the last place to the report's end (`tail`, from
// line `line` on) say: the report's number of lines, and its total line
// (the text of the line before the last) where the run summed up.
export function measureTail(line, tail, summedUp) {
  let ends = 0;
  let last = -1;
  for (let at = tail.indexOf(10); at >= 0; at = tail.indexOf(10, at + 1)) {
    ends++;
    last = at;
  }
  const lines = line - 1 + ends + (last + 1 < tail.length ? 1 : 0);
  let totalLine = null;
  if (summedUp && last > 0) {
    const before = tail.lastIndexOf(10, last - 1);
    totalLine = new TextDecoder().decode(tail.subarray(before + 1, last)).trim();
  }
  return { lines, totalLine };
}

// The place at or before line `line` (the largest place not after it), as
// [line, offset].
export function placeBefore(places, line) {
  let lo = 0;
  let hi = places.length / 2 - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (places[2 * mid] <= line) lo = mid;
    else hi = mid - 1;
  }
  return [places[2 * lo], places[2 * lo + 1]];
}

// The offset where line `line` begins, or a later one, or `size` (the end).
export function offsetAfter(places, line, size) {
  let lo = 0;
  let hi = places.length / 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (places[2 * mid] < line) lo = mid + 1;
    else hi = mid;
  }
  return lo < places.length / 2 ? places[2 * lo + 1] : size;
}

// Lines `first` to `last` of `text`, the report's bytes from the beginning
// of line `from`, as {text, ended} without their line ends (CR LF or LF);
// the report has `lines` lines, and the last line of one cut short may
// have no end.
export function linesOf(text, from, first, last, lines) {
  const shown = text.split("\n").slice(first - from, last - from + 1);
  return shown.map((line, i) => ({
    text: line.endsWith("\r") ? line.slice(0, -1) : line,
    ended: first + i < lines || text.endsWith("\n"),
  }));
}

// The parts of a report of `lines` lines (one at least).
export const partCount = (lines) => Math.max(1, Math.ceil(lines / PAGE_LINES));

// Part `p`, kept within the parts there are.
export const partWithin = (p, lines) => Math.max(0, Math.min(p, partCount(lines) - 1));

// The part that shows line `index` (from 0).
export const partOf = (index) => Math.floor(index / PAGE_LINES);

// The lines (from 1) part `p` shows: [first, last].
export const partLines = (p, lines) => [p * PAGE_LINES + 1, Math.min(lines, (p + 1) * PAGE_LINES)];

// The line number (from 1) a text asks for, or null where it names no line
// of a report of `lines` lines (not a whole number, 0, beyond the end).
export function lineAskedFor(text, lines) {
  const s = String(text).trim();
  if (!/^\d+$/.test(s)) return null;
  const n = Number(s);
  return n >= 1 && n <= lines ? n : null;
}
