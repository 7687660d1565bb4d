// web/assemble.py: the modules put into the one page in their order, the
// script and style allowed by their hashes, a module of the served site's
// joined after the page's start, and what the assembler refuses to read.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const ASSEMBLE = path.join(ROOT, "web", "assemble.py");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "soucet-assemble-"));
after(() => fs.rmSync(work, { recursive: true, force: true }));

// A stand-in for the program's module.
const core = path.join(work, "core.js");
fs.writeFileSync(
    core,
    "function createSoucet() { return Promise.resolve(); } // </script> inside\n",
);

function assemble(name, ...modules) {
    const out = path.join(work, name);
    const paths = modules.map(([file, text]) => {
        const p = path.join(work, file);
        fs.writeFileSync(p, text);
        return p;
    });
    const done = spawnSync("python3", [ASSEMBLE, core, out, ...paths], { encoding: "utf8" });
    return {
        status: done.status,
        stderr: done.stderr,
        page: done.status === 0 ? fs.readFileSync(out, "utf8") : null,
    };
}

const hash = (text) =>
    "'sha256-" + crypto.createHash("sha256").update(text, "utf8").digest("base64") + "'";
const between = (page, open, close) =>
    page.slice(page.indexOf(open) + open.length, page.indexOf(close));

test("the page's script and style are those the policy allows, the worker's modules inside the script, the same bytes every time", () => {
    const { status, stderr, page } = assemble("plain.html");
    assert.strictEqual(status, 0, stderr);
    const csp = /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(page)[1];
    const script = between(page, "<script>", "</script>");
    assert.ok(csp.includes(`script-src ${hash(script)} 'wasm-unsafe-eval'`), csp);
    assert.ok(csp.includes(`style-src ${hash(between(page, "<style>", "</style>"))}`), csp);
    assert.strictEqual(page.split("<script>").length, 2, "one script element");
    const worker = JSON.parse(/const WORKER_SOURCE = ("(?:[^"\\]|\\.)*");/.exec(script)[1]);
    assert.ok(
        worker.includes("</script> inside") && !script.includes("</script> inside"),
        "the program's code escaped",
    );
    for (const m of ["protocol", "chunker", "series", "worker"])
        assert.ok(worker.includes(`const module_${m} = `), m);
    assert.ok(!worker.includes("module_start"));
    const page2 = script.slice(script.indexOf(";\n", script.indexOf("WORKER_SOURCE")));
    for (const m of ["protocol", "texts", "chart", "run", "report_view", "start"])
        assert.ok(page2.includes(`const module_${m} = `), m);
    assert.strictEqual(assemble("again.html").page, page);
});

test("a module of the site joins the page after its start, with what the start exports", () => {
    const site =
        'import { page } from "./start.js";\nexport const ready = () => page.isRunning();\n';
    const { status, stderr, page } = assemble("site.html", ["site.js", site]);
    assert.strictEqual(status, 0, stderr);
    const script = between(page, "<script>", "</script>");
    assert.ok(script.indexOf("const module_site = ") > script.indexOf("const module_start = "));
    assert.match(
        script,
        /const module_site = \(\(\) => \{\n"use strict";\nconst \{ page \} = module_start;\n/,
    );
});

test("what the assembler refuses: a call upward, a name not exported, a form it does not read", () => {
    for (const [what, text, said] of [
        ["an import of a module after it", 'import { x } from "./later.js";\n', /not before it/],
        ["a name not exported", 'import { nothing } from "./protocol.js";\n', /does not export/],
        ["export let", "export let changing = 1;\n", /cannot read/],
        ["a default export", "export default 1;\n", /cannot read/],
        ["an import of everything", 'import * as all from "./protocol.js";\n', /cannot read/],
    ]) {
        const { status, stderr } = assemble("refused.html", ["bad.js", text]);
        assert.notStrictEqual(status, 0, what);
        assert.match(stderr, said, what);
    }
});
