// The chart's series as the worker reduces it, and the chart's arithmetic.
import assert from "node:assert/strict";
import { test } from "node:test";
import { BUCKETS, Series } from "../../../web/series.js";
import { chartLabel, chartLayout, chartRange } from "../../../web/chart.js";

// Each column's figures straight from the values, for a column width.
function direct(values, width) {
    const columns = [];
    values.forEach((v, i) => {
        const c = Math.floor(i / width);
        columns[c] ||= { min: Infinity, max: -Infinity, values: 0, infinite: 0, bad: 0 };
        const col = columns[c];
        if (Number.isNaN(v)) col.bad++;
        else {
            col.values++;
            if (!Number.isFinite(v)) col.infinite++;
            else {
                col.min = Math.min(col.min, v);
                col.max = Math.max(col.max, v);
            }
        }
    });
    return columns;
}

const asColumns = (s) =>
    Array.from({ length: s.used }, (_, c) => ({
        min: s.min[c],
        max: s.max[c],
        values: s.values[c],
        infinite: s.infinite[c],
        bad: s.bad[c],
    }));

test("the series, taken in batches of any size, is each column's figures over the entries it covers", () => {
    let seed = 3;
    const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
    for (const count of [1, 5, BUCKETS, BUCKETS + 1, 5000]) {
        const values = Array.from({ length: count }, (_, i) =>
            i % 97 === 5
                ? NaN
                : i % 131 === 7
                  ? i % 2
                      ? Infinity
                      : -Infinity
                  : Math.round((random() - 0.5) * 2e5) / 100,
        );
        const s = new Series();
        for (let first = 0; first < count;) {
            const n = Math.min(count - first, 1 + Math.floor(random() * 700));
            s.add(first, Float64Array.from(values.slice(first, first + n)));
            first += n;
        }
        const width = count <= BUCKETS ? 1 : 2 ** Math.ceil(Math.log2(count / BUCKETS));
        assert.strictEqual(s.width, width, `${count} entries`);
        assert.strictEqual(s.used, Math.ceil(count / width));
        assert.deepStrictEqual(asColumns(s.snapshot()), direct(values, width), `${count} entries`);
    }
});

const seriesOf = (values) => {
    const s = new Series();
    s.add(0, Float64Array.from(values));
    return s.snapshot();
};

test("the chart's range holds zero and every finite value, and is never empty", () => {
    assert.deepStrictEqual(chartRange(seriesOf([3, 5, Infinity])), [0, 5]);
    assert.deepStrictEqual(chartRange(seriesOf([-2, -7])), [-7, 0]);
    assert.deepStrictEqual(chartRange(seriesOf([0, 0, NaN])), [-1, 1]);
    assert.deepStrictEqual(
        ["1.00", "-12345.68", "1.235e+7"],
        [1, -12345.678, 12345678].map(chartLabel),
    );
});

test("bars lie on whole pixels, one entry's from zero, within the chart; marks where a column had an infinite or bad entry", () => {
    const measure = (text) => 7 * text.length;
    const values = [2.5, -1, 0.3333, 7, NaN, Infinity, 4];
    const at = chartLayout(seriesOf(values), values.length, 700, 240, measure);
    assert.strictEqual(at.left, 7 * "-1.00".length + 12);
    assert.strictEqual(at.columns.length, values.length);
    const zero = Math.round(at.y(0));
    at.columns.forEach((c, i) => {
        assert.ok(c.x >= at.left && c.x + c.width <= at.left + at.w + 1e-9, `column ${i} within`);
        assert.strictEqual(c.bad, Number.isNaN(values[i]), `column ${i} bad`);
        assert.strictEqual(c.infinite, values[i] === Infinity, `column ${i} infinite`);
        if (!Number.isFinite(values[i])) {
            assert.strictEqual(c.bar, null);
            return;
        }
        assert.ok(
            Number.isInteger(c.bar.top) && Number.isInteger(c.bar.height),
            `column ${i} on whole pixels`,
        );
        const [top, bottom] = [c.bar.top + 1, c.bar.top + c.bar.height - 1];
        assert.strictEqual(values[i] > 0 ? bottom : top, zero, `column ${i} from zero`);
        assert.strictEqual(
            values[i] > 0 ? top : bottom,
            Math.round(at.y(values[i])),
            `column ${i} to its value`,
        );
    });
    // Columns of many entries span from their smallest value to their largest.
    const many = Array.from({ length: 3000 }, (_, i) => (i % 2 ? 10 : 5));
    const wide = chartLayout(seriesOf(many), many.length, 700, 240, measure);
    for (const c of wide.columns) {
        assert.strictEqual(c.bar.top + 1, Math.round(wide.y(10)));
        assert.strictEqual(c.bar.top + c.bar.height - 1, Math.round(wide.y(5)));
    }
});
