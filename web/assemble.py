#!/usr/bin/env python3
"""Assembles the one-file page: web/soucet.html with its style, its script
and the worker's code (the program's module followed by worker.js) put inside.

Usage: web/assemble.py CORE_JS OUTPUT_HTML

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


def read(name):
    with open(os.path.join(HERE, name), encoding='utf-8') as f:
        return f.read()


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode('ascii') + "'"


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: assemble.py CORE_JS OUTPUT_HTML')
    core_path, out_path = sys.argv[1:]
    with open(core_path, encoding='utf-8') as f:
        core = f.read()
    if 'createSoucet' not in core:
        sys.exit(f'assemble.py: {core_path} defines no createSoucet')
    worker = WORKER_PROLOGUE + core + '\n;\n' + read('worker.js')
    literal = json.dumps(worker, ensure_ascii=True).replace('<', '\\u003c')
    script = '\nconst WORKER_SOURCE = ' + literal + ';\n' + read('page.js')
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
