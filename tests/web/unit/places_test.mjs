// Where the report's lines are, and which of them a part of the view shows.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
    PAGE_LINES,
    keptPlaces,
    lineAskedFor,
    linesOf,
    measureTail,
    offsetAfter,
    partCount,
    partLines,
    partOf,
    partWithin,
    placeBefore,
} from "../../../web/places.js";

// A report of `count` lines of assorted lengths, CR LF ended, and where
// each line begins.
function report(count) {
    const lines = Array.from({ length: count }, (_, i) => "x".repeat((i * 7) % 13) + i);
    const text = lines.map((l) => l + "\r\n").join("");
    const starts = [];
    let at = 0;
    for (const l of lines) {
        starts.push(at);
        at += l.length + 2;
    }
    return { lines, text, starts };
}

test("the place before a line and the offset after it, as counted from the report itself", () => {
    const { text, starts } = report(100);
    // A place every few lines, unevenly, as batches end.
    const places = [1, 0];
    for (const line of [4, 5, 17, 40, 41, 77, 100]) places.push(line, starts[line - 1]);
    for (let line = 1; line <= 101; line++) {
        const [from, offset] = placeBefore(places, line);
        assert.ok(from <= line && offset === starts[from - 1], `before line ${line}`);
        assert.ok(
            !places.some((p, i) => i % 2 === 0 && p > from && p <= line),
            `the last place before line ${line}`,
        );
        const after = offsetAfter(places, line, text.length);
        const next = places.find((p, i) => i % 2 === 0 && p >= line);
        assert.strictEqual(
            after,
            next === undefined ? text.length : starts[next - 1],
            `after line ${line}`,
        );
    }
});

test("lines read from a place are the report's lines without their ends; the last of a cut report may have none", () => {
    const { lines, text, starts } = report(30);
    const from = 11;
    assert.deepStrictEqual(
        linesOf(text.slice(starts[from - 1], starts[20]), from, 13, 20, 30),
        lines.slice(12, 20).map((l) => ({ text: l, ended: true })),
    );
    // LF ends, and a last line without one.
    assert.deepStrictEqual(linesOf("a\nb\nc", 1, 2, 3, 3), [
        { text: "b", ended: true },
        { text: "c", ended: false },
    ]);
});

test("places beyond what was kept of a report cut short are dropped; its lines and total line are counted", () => {
    assert.deepStrictEqual(keptPlaces([1, 0, 5, 40, 9, 80, 12, 120], 100), [1, 0, 5, 40, 9, 80]);
    assert.deepStrictEqual(keptPlaces([1, 0, 5, 40], 0), [1, 0]);
    // The report's end: the separator, then the total's line.
    const summed = new TextEncoder().encode("   100.00\r\n----------\r\n   121.00\r\n");
    assert.deepStrictEqual(measureTail(10, summed, true), { lines: 12, totalLine: "121.00" });
    assert.deepStrictEqual(measureTail(10, summed, false), { lines: 12, totalLine: null });
    assert.deepStrictEqual(measureTail(1, new TextEncoder().encode("a\r\nb"), false), {
        lines: 2,
        totalLine: null,
    });
    assert.deepStrictEqual(measureTail(1, new Uint8Array(0), false), { lines: 0, totalLine: null });
});

test("the parts of a report and the lines each shows", () => {
    const n = 2 * PAGE_LINES + 3;
    assert.deepStrictEqual([0, 1, PAGE_LINES, PAGE_LINES + 1, n].map(partCount), [1, 1, 1, 2, 3]);
    assert.deepStrictEqual(partLines(2, n), [2 * PAGE_LINES + 1, n]);
    assert.deepStrictEqual(partLines(0, 5), [1, 5]);
    assert.deepStrictEqual(
        [-1, 0, 2, 3].map((p) => partWithin(p, n)),
        [0, 0, 2, 2],
    );
    assert.deepStrictEqual([0, PAGE_LINES - 1, PAGE_LINES].map(partOf), [0, 0, 1]);
});

test("a line asked for by its number is one of the report's, or none", () => {
    const asked = (text) => lineAskedFor(text, 120);
    assert.deepStrictEqual(["1", " 120 ", "007"].map(asked), [1, 120, 7]);
    assert.deepStrictEqual(
        ["0", "121", "", "-3", "1.5", "1e2", "abc"].map(asked),
        new Array(7).fill(null),
    );
    assert.strictEqual(lineAskedFor("1", 0), null);
});
