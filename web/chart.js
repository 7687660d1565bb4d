// The chart of the accepted values, entry by entry, drawn from the series
// the worker reduced (series.js): a column for every `width` entries, from
// the smallest to the largest of their values (a bar from zero where a
// column is one entry), a mark above it where one was infinite and below
// it where one was bad.  chartLayout is its arithmetic; drawChart paints it.
import { num } from "./texts.js";

const COLOURS = { values: "#2f5fa8", inf: "#c77800", bad: "#b00020", ink: "#444", axis: "#999" };
const RIGHT = 10;
const TOP = 14;
const BAD_BAND = 14;
const BOTTOM = 22 + BAD_BAND;

// The axis's label of a value.
export const chartLabel = (v) => (Math.abs(v) >= 1e7 ? v.toExponential(3) : v.toFixed(2));

// The values' range: the smallest and largest, zero within it.
export function chartRange(series) {
  let lo = 0;
  let hi = 0;
  for (let c = 0; c < series.used; c++) {
    if (series.min[c] < lo) lo = series.min[c];
    if (series.max[c] > hi) hi = series.max[c];
  }
  return lo === hi ? [lo - 1, hi + 1] : [lo, hi];
}

// Where everything goes on a chart of width by height CSS pixels, for
// `entries` entries; `measure(text)` is the width of a label.  Each
// column's bar is on whole pixels: rectangles of a fraction of a pixel's
// height are blended, and a straight run of values shows steps of blur.
export function chartLayout(series, entries, width, height, measure) {
  const [lo, hi] = chartRange(series);
  // The axis takes the room its longest label needs.
  const left =
    Math.ceil(Math.max(measure(chartLabel(hi)), measure(chartLabel(lo)), measure("0.00"))) + 12;
  const w = width - left - RIGHT;
  const h = height - TOP - BOTTOM;
  const y = (v) => TOP + h - ((v - lo) / (hi - lo)) * h;
  const span = Math.max(entries, 1);
  const columns = [];
  for (let c = 0; c < series.used; c++) {
    const x0 = left + ((c * series.width) / span) * w;
    const x1 = left + (Math.min(span, (c + 1) * series.width) / span) * w;
    const column = { x: x0, width: Math.max(1, x1 - x0 - (x1 - x0 > 4 ? 1 : 0)), bar: null };
    if (series.min[c] <= series.max[c]) {
      const single = series.width === 1;
      const ya = Math.round(y(single ? Math.max(0, series.max[c]) : series.max[c]));
      const yb = Math.round(y(single ? Math.min(0, series.min[c]) : series.min[c]));
      column.bar = { top: ya - 1, height: Math.max(2, yb - ya + 2) };
    }
    column.infinite = series.infinite[c] > 0;
    column.bad = series.bad[c] > 0;
    columns.push(column);
  }
  const zeroLabelled = lo < 0 && hi > 0 && y(0) - y(hi) > 14 && y(lo) - y(0) > 14;
  return { lo, hi, left, w, h, top: TOP, y, zeroY: Math.round(y(0)) + 0.5, zeroLabelled, columns };
}

// Draws the chart of what the run told (`known`) on the canvas, at the
// screen's resolution; an empty chart where there is nothing to draw.
export function drawChart(canvas, known) {
  const series = known && known.series;
  const ratio = window.devicePixelRatio || 1;
  const cssW = canvas.clientWidth || 960;
  const cssH = canvas.clientHeight || 240;
  canvas.width = Math.round(cssW * ratio);
  canvas.height = Math.round(cssH * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, cssW, cssH);
  if (!series || series.used === 0) return;
  g.font = "12px sans-serif";
  const at = chartLayout(series, known.entries, cssW, cssH, (text) => g.measureText(text).width);
  g.fillStyle = COLOURS.ink;
  g.textAlign = "right";
  g.textBaseline = "middle";
  g.fillText(chartLabel(at.hi), at.left - 6, at.y(at.hi));
  g.fillText(chartLabel(at.lo), at.left - 6, at.y(at.lo));
  if (at.zeroLabelled) g.fillText("0.00", at.left - 6, at.y(0));
  g.strokeStyle = COLOURS.axis;
  g.beginPath();
  g.moveTo(at.left, at.zeroY);
  g.lineTo(at.left + at.w, at.zeroY);
  g.stroke();
  for (const column of at.columns) {
    if (column.bar) {
      g.fillStyle = COLOURS.values;
      g.fillRect(column.x, column.bar.top, column.width, column.bar.height);
    }
    if (column.infinite) {
      g.fillStyle = COLOURS.inf;
      g.fillRect(column.x, at.top - 8, column.width, 6);
    }
    if (column.bad) {
      g.fillStyle = COLOURS.bad;
      g.fillRect(column.x, at.top + at.h + 6, column.width, BAD_BAND - 4);
    }
  }
  g.textAlign = "left";
  g.textBaseline = "alphabetic";
  g.fillStyle = COLOURS.ink;
  g.fillText("1", at.left, cssH - 2);
  g.textAlign = "right";
  g.fillText(num(known.entries), at.left + at.w, cssH - 2);
}
