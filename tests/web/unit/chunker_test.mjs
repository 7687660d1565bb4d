// The one chunker of the report's staging, its spool and the bad entries'
// buffers.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Chunker } from "../../../web/chunker.js";

// A chunker of `size` whose passed buffers are kept, copied, and handed
// back at once unless `keep`.
function watched(size, keep = false) {
    const passed = [];
    const c = new Chunker(size, (buf, n) => {
        passed.push({ buf, bytes: buf.slice(0, n) });
        if (!keep) c.takeBack(buf);
    });
    return { c, passed };
}

const concat = (parts) => Uint8Array.from(parts.flatMap((p) => [...p.bytes]));

test("bytes added in pieces of any size come out in order, in full buffers but the last", () => {
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    for (const size of [1, 7, 64]) {
        const { c, passed } = watched(size);
        const all = [];
        for (let k = 0; k < 200; k++) {
            const piece = Uint8Array.from({ length: next() % 150 }, () => next() % 256);
            all.push(...piece);
            c.add(piece);
            assert.strictEqual(c.total, all.length);
        }
        c.flush();
        c.flush();
        assert.deepStrictEqual(concat(passed), Uint8Array.from(all), `size ${size}`);
        assert.ok(
            passed.slice(0, -1).every((p) => p.bytes.length === size),
            `size ${size}: full buffers`,
        );
        assert.ok(
            passed.every((p) => p.bytes.length > 0),
            "nothing empty passed on",
        );
    }
});

test("room reserved is never split across buffers; a buffer is passed on when the next does not fit", () => {
    const { c, passed } = watched(10);
    const wrote = [];
    for (const n of [4, 4, 3, 10, 1, 9, 2]) {
        const at = c.reserve(n);
        assert.ok(at + n <= 10);
        c.buf.fill(n, at, at + n);
        wrote.push(...new Array(n).fill(n));
    }
    c.flush();
    assert.deepStrictEqual(
        passed.map((p) => [...p.bytes]),
        [
            [4, 4, 4, 4, 4, 4, 4, 4],
            [3, 3, 3],
            [10, 10, 10, 10, 10, 10, 10, 10, 10, 10],
            [1, 9, 9, 9, 9, 9, 9, 9, 9, 9],
            [2, 2],
        ],
    );
    assert.deepStrictEqual(concat(passed), Uint8Array.from(wrote));
    assert.throws(() => c.reserve(11), RangeError);
});

test("buffers handed back are filled again, those of another size are not taken", () => {
    const { c, passed } = watched(4, true);
    c.add(new Uint8Array(8));
    assert.strictEqual(passed.length, 2);
    assert.notStrictEqual(passed[0].buf, passed[1].buf);
    c.takeBack(passed[0].buf.buffer);
    c.takeBack(new ArrayBuffer(5));
    c.takeBack(new Uint8Array(new ArrayBuffer(8), 0, 4));
    c.add(Uint8Array.of(1, 2, 3, 4, 5));
    assert.strictEqual(passed[2].buf.buffer, passed[0].buf.buffer, "the one handed back");
    assert.deepStrictEqual([...passed[2].bytes], [1, 2, 3, 4]);
    assert.notStrictEqual(c.buf.buffer.byteLength, 5);
    assert.strictEqual(c.buf.length, 4);
});
