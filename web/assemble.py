#!/usr/bin/env python3
"""Assembles the one-file page: web/soucet.html with its style, its script
and the worker's code (the program's module followed by worker.js) put inside.

Usage: web/assemble.py CORE_JS OUTPUT_HTML [MODULE...]

The page's script and the worker's are ES modules of web/, put one after
another in the order of PAGE_MODULES and WORKER_MODULES (each MODULE named
after them joins the page's, last: the served site's own).  A module may
import only from a module before it in its list: calls go one way, down the
list.  Each becomes a function of its own that returns what it exports; an
import becomes a constant taken from what the module before returned.  So
a module is written as for any ES module loader, and the node tests import
the pure ones as they are.  What a module may say of imports and exports is
kept to forms this script is sure to read right: `import { a, b as c } from
"./m.js";`, and `export` before `const`, `function`, `async function` or
`class` (no `export let`: an importer here keeps the value it was given).

The worker starts from a Blob URL made of a string in the page's script; the
string is written with every '<' escaped, so that nothing in the program's
code can end the script element.  The Content-Security-Policy allows exactly
this script and this style, by their hashes, the page's own inline icon, and
no connection of any kind.
"""
import base64
import hashlib
import json
import os
import re
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))

# The worker has no use for the network.  Without fetch the module decodes
# the WebAssembly it carries at once, instead of first trying to fetch it as
# a data: URL, which the policy refuses (and the console would show).  Where
# the property cannot be redefined the module still runs: the refused fetch
# falls back on decoding it.
WORKER_PROLOGUE = "try { Object.defineProperty(self, 'fetch', { value: undefined }); } catch (e) { /* only noisier */ }\n"


# The page's icon, inline, so that no browser asks a server for one: a white
# sigma on the page's blue.
ICON_SVG = ("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
            "<rect width='32' height='32' rx='6' fill='#23395d'/>"
            "<path d='M23 8H9l8 8-8 8h14' fill='none' stroke='#fff' stroke-width='3' stroke-linejoin='round'/>"
            "</svg>")
ICON = 'data:image/svg+xml,' + urllib.parse.quote(ICON_SVG, safe=" =:/'")


# The worker's modules, then the page's, each list in the order its modules
# may call one another: a module calls only those before it.
WORKER_MODULES = ['protocol.js', 'chunker.js', 'series.js', 'worker.js']
PAGE_MODULES = ['protocol.js', 'texts.js', 'reasons.js', 'chart.js', 'places.js', 'chunker.js', 'spool.js',
                'kept.js', 'run.js', 'report_view.js', 'report_tools.js', 'start.js']


def read(name):
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        return f.read()


IMPORT = re.compile(r'^import\s*\{([^}]*)\}\s*from\s*"\./([\w.-]+\.js)";[ \t]*$', re.M)
EXPORT = re.compile(r'^export (?:const|function|async function|class) ([A-Za-z_$][\w$]*)', re.M)
NAME = re.compile(r'^[A-Za-z_$][\w$]*$')


def module_var(name):
    return 'module_' + re.sub(r'\W', '_', os.path.basename(name)[:-3])


def bundle(paths):
    """The modules at `paths` (in web/, or elsewhere) as one script."""
    done = {}
    out = []
    for path in paths:
        name = os.path.basename(path)
        with open(os.path.join(HERE, path), encoding='utf-8') as f:
            source = f.read()
        taken = []
        for names, source_name in IMPORT.findall(source):
            if source_name not in done:
                sys.exit(f'assemble.py: {name} imports {source_name}, which is not before it in its list')
            pairs = []
            for item in filter(None, (i.strip() for i in names.split(','))):
                parts = item.split()
                if len(parts) == 3 and parts[1] == 'as' and NAME.match(parts[0]) and NAME.match(parts[2]):
                    pairs.append(f'{parts[0]}: {parts[2]}')
                elif len(parts) == 1 and NAME.match(parts[0]):
                    pairs.append(parts[0])
                else:
                    sys.exit(f'assemble.py: {name}: cannot read the import of {item!r}')
                if parts[0] not in done[source_name]:
                    sys.exit(f'assemble.py: {name} imports {parts[0]}, which {source_name} does not export')
            taken.append(f'const {{ {", ".join(pairs)} }} = {module_var(source_name)};')
        body = IMPORT.sub('', source)
        exports = EXPORT.findall(body)
        body = EXPORT.sub(lambda m: m.group(0)[len('export '):], body)
        for line in body.split('\n'):
            if re.match(r'\s*(import|export)\b', line):
                sys.exit(f'assemble.py: {name}: cannot read {line.strip()!r}')
        done[name] = set(exports)
        out.append(f'// ---- {name}\nconst {module_var(name)} = (() => {{\n"use strict";\n' + '\n'.join(taken) + '\n'
                   + body.strip('\n') + f'\nreturn {{ {", ".join(exports)} }};\n}})();\n')
    return '\n'.join(out)


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode('ascii') + "'"


def main():
    if len(sys.argv) < 3:
        sys.exit('usage: assemble.py CORE_JS OUTPUT_HTML [MODULE...]')
    core_path, out_path = sys.argv[1:3]
    extra = [os.path.relpath(os.path.abspath(m), HERE) for m in sys.argv[3:]]
    with open(core_path, encoding='utf-8') as f:
        core = f.read()
    if 'createSoucet' not in core:
        sys.exit(f'assemble.py: {core_path} defines no createSoucet')
    worker = WORKER_PROLOGUE + core + '\n;\n' + bundle(WORKER_MODULES)
    literal = json.dumps(worker, ensure_ascii=True).replace('<', '\\u003c')
    script = '\n"use strict";\nconst WORKER_SOURCE = ' + literal + ';\n' + bundle(PAGE_MODULES + extra)
    style = '\n' + read('page.css')
    csp = '; '.join([
        "default-src 'none'",
        f"script-src {sha256(script)} 'wasm-unsafe-eval'",
        f"style-src {sha256(style)}",
        'worker-src blob:',
        "connect-src 'none'",
        # The icon only.
        "img-src data:",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read('soucet.html')
    for marker in ('@CSP@', '@ICON@', '@STYLE@', '@SCRIPT@'):
        if page.count(marker) != 1:
            sys.exit(f'assemble.py: {marker} must appear once in soucet.html')
    # The style and script go in last, so that no marker-like text inside
    # them is ever replaced.
    head, rest = page.split('@STYLE@')
    middle, tail = rest.split('@SCRIPT@')
    page = head.replace('@CSP@', csp).replace('@ICON@', ICON) + style + middle + script + tail
    tmp = out_path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
        f.write(page)
    os.replace(tmp, out_path)


if __name__ == '__main__':
    main()
