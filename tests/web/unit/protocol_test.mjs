// The page's and the worker's protocol: its codes as the program's headers
// give them, and the bad-entry record written and read back by its one
// table of fields.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import {
    BAD_RECORD,
    BAD_RECORD_HEAD,
    FLAG,
    INVALID_NUMBER,
    MAX_TOKEN_BYTES,
    REFUSAL,
    badRecordSize,
    badRecordWriter,
    readBadRecords,
} from "../../../web/protocol.js";

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const header = (name) => fs.readFileSync(path.join(ROOT, "src", name), "utf8");

// `name = value` pairs of a C++ enum's or namespace's body.
function constants(text, opening) {
    const at = text.indexOf(opening);
    assert.ok(at >= 0, `${opening} not found`);
    const body = text.slice(text.indexOf("{", at) + 1, text.indexOf("}", at));
    const found = {};
    for (const [, name, value] of body.replace(/\/\/.*$/gm, "").matchAll(/(\w+)\s*=\s*(\d+)/g))
        found[name] = Number(value);
    return found;
}

test("the refusals, the flags, the code of a token that is no number and a token's most bytes are the program's", () => {
    const refused = header("input/refused_token.h");
    assert.deepStrictEqual({ ...REFUSAL }, constants(refused, "enum class TokenRefusal"));
    assert.deepStrictEqual(
        { ...FLAG },
        constants(header("platform/host_observations.h"), "namespace badEntryFlag"),
    );
    assert.strictEqual(
        INVALID_NUMBER,
        Number(/invalidNumber = (\d+);/.exec(header("base/io_error.h"))[1]),
    );
    assert.strictEqual(MAX_TOKEN_BYTES, Number(/maxTokenBytes = (\d+);/.exec(refused)[1]));
});

// A batch's bad entries as web_host.js gives them: a typed array a field.
function batch(entries) {
    const n = entries.length;
    const bad = {
        count: n,
        line: new Float64Array(n),
        value: new Float64Array(n),
        entry: new Int32Array(n),
        code: new Int32Array(n),
        refusal: new Uint8Array(n),
        position: new Uint8Array(n),
        character: new Uint8Array(n),
        flags: new Uint8Array(n),
        length: new Uint8Array(n),
        bytes: new Uint8Array(MAX_TOKEN_BYTES * n),
    };
    entries.forEach((e, i) => {
        for (const f of BAD_RECORD) if (f.name !== "length") bad[f.name][i] = e[f.name];
        bad.length[i] = e.token.length;
        bad.bytes.set(e.token, MAX_TOKEN_BYTES * i);
    });
    return bad;
}

test("bad entries written as records are read back field for field, token and all", () => {
    const entries = [
        {
            line: 3,
            value: 1.5,
            entry: 2,
            code: 106,
            refusal: 1,
            position: 2,
            character: 44,
            flags: FLAG.hasValue,
            token: [49, 44, 53],
        },
        {
            line: 2 ** 40 + 1,
            value: -0,
            entry: 2147483647,
            code: -31,
            refusal: 0,
            position: 0,
            character: 0,
            flags: FLAG.readFailed,
            token: [],
        },
        {
            line: 9,
            value: -Infinity,
            entry: -1,
            code: 106,
            refusal: 12,
            position: 65,
            character: 0,
            flags: FLAG.mayGoOn,
            token: Array.from({ length: 64 }, (_, i) => 48 + (i % 10)),
        },
        {
            line: 10,
            value: 0,
            entry: 7,
            code: 106,
            refusal: 8,
            position: 3,
            character: 0xe2,
            flags: 0,
            token: [49, 50, 0xe2, 0x82, 0xac],
        },
    ];
    const bad = batch(entries);
    const size = entries.reduce((sum, e, i) => sum + badRecordSize(bad, i), 0);
    assert.strictEqual(size, entries.length * BAD_RECORD_HEAD + 72);
    // After some bytes of other records, as in a buffer of the worker's.
    const bytes = new Uint8Array(5 + size + 7);
    const view = new DataView(bytes.buffer);
    const write = badRecordWriter(bad);
    let at = 5;
    entries.forEach((e, i) => {
        write(bytes, view, at, i);
        at += badRecordSize(bad, i);
    });
    const records = readBadRecords(bytes.subarray(5, at), 1000);
    assert.strictEqual(records.length, entries.length);
    records.forEach((record, i) => {
        const { token, ...fields } = entries[i];
        assert.deepStrictEqual(record, {
            k: 1000 + i,
            ...fields,
            length: token.length,
            token: Uint8Array.from(token),
        });
    });
    assert.ok(Object.is(records[1].value, -0));
});
