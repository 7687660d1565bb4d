#!/usr/bin/env python3
"""Makes the site: a folder to copy to any static web server, whose
index.html is the page, with what makes it an app that works with no
network: a web app manifest in each of the page's languages, a service
worker and the icons.

Usage: web/site/build.py SITE_PAGE_HTML VERSION OUT_DIR

SITE_PAGE_HTML is the one-file page assembled with the site's module
(web/assemble.py ... web/site.js).  The site's index.html is that page with
the site's own head (the version, the apple-touch-icon, the standalone
settings) and style added, and its policy widened by exactly what they
need: the style's hash, the service worker from the site ('self' in
worker-src) and the manifest ('self' in manifest-src, its icons in
img-src).  Still no connection of any kind.

The icons are PNGs kept in web/site/icons, made once from the page's own
icon by web/site/make_icons.py (a rasterizer's output differs between its
versions; committed, they are the same bytes in every build).  The SVG is
taken from the page itself, and the build stops if the PNGs were made from
another.

Every output is a function of the inputs: the same page and version give
the same bytes.
"""
import base64
import hashlib
import json
import os
import re
import shutil
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.join(HERE, 'icons')

# The page's blue, and its background.
THEME = '#23395d'
BACKGROUND = '#fafafa'
SHARE_ACTION = 'share'
PNG_ICONS = [
    # name, size, purpose
    ('icon-192.png', 192, 'any'),
    ('icon-512.png', 512, 'any'),
    ('icon-512-maskable.png', 512, 'maskable'),
]
APPLE_ICON = 'apple-touch-icon.png'

NAMES = {
    'cs': {
        'name': 'Součet naměřených hodnot',
        'short_name': 'Součet',
        'description': 'Sečte sloupec naměřených hodnot přesně jako konzolový program soucet. '
                       'Soubor zůstává v zařízení.',
    },
    'en': {
        'name': 'Total of measured values',
        'short_name': 'Total',
        'description': 'Totals a column of measured values exactly as the console program soucet does. '
                       'The file stays on the device.',
    },
}


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def sha256_source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode('ascii') + "'"


def page_icon(page):
    """The page's own icon, the SVG of its data: URL."""
    m = re.search(r'<link rel="icon" href="data:image/svg\+xml,([^"]*)">', page)
    if not m:
        sys.exit('build.py: the page has no inline SVG icon')
    return urllib.parse.unquote(m.group(1))


def widened_policy(policy, style_hash):
    directives = {}
    for part in policy.split(';'):
        words = part.split()
        if words:
            directives[words[0]] = words[1:]
    for need in ('script-src', 'style-src', 'worker-src', 'img-src', 'connect-src'):
        if need not in directives:
            sys.exit(f'build.py: the page\'s policy has no {need}')
    if directives['connect-src'] != ["'none'"]:
        sys.exit('build.py: the page\'s policy allows connections')
    directives['style-src'].append(style_hash)
    directives['worker-src'].append("'self'")
    directives['img-src'].append("'self'")
    directives['manifest-src'] = ["'self'"]
    return '; '.join(' '.join([name] + values) for name, values in directives.items())


def manifest(lang):
    icons = [{'src': name, 'sizes': f'{size}x{size}', 'type': 'image/png', 'purpose': purpose}
             for name, size, purpose in PNG_ICONS]
    icons.append({'src': 'icon.svg', 'sizes': 'any', 'type': 'image/svg+xml', 'purpose': 'any'})
    m = {
        'lang': lang,
        'dir': 'ltr',
        **NAMES[lang],
        'start_url': './',
        'scope': './',
        'display': 'standalone',
        'background_color': BACKGROUND,
        'theme_color': THEME,
        'icons': icons,
        # "Open with" on ChromeOS, Windows, macOS and Linux: the file comes
        # to the page's launchQueue, in the window already open.
        'file_handlers': [{'action': './', 'accept': {'text/plain': ['.txt']}}],
        'launch_handler': {'client_mode': ['focus-existing', 'auto']},
        # Share on Android and ChromeOS: the service worker takes the POST.
        'share_target': {
            'action': SHARE_ACTION,
            'method': 'POST',
            'enctype': 'multipart/form-data',
            'params': {'files': [{'name': 'file', 'accept': ['text/plain', 'text/csv', '.txt', '.csv']}]},
        },
    }
    return json.dumps(m, ensure_ascii=False, indent=2) + '\n'


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: build.py PAGE_HTML VERSION OUT_DIR')
    page_path, version, out = sys.argv[1:]
    if not re.fullmatch(r'[0-9A-Za-z.+-]+', version):
        sys.exit(f'build.py: {version!r} is no version')
    page = read(page_path)

    svg = page_icon(page)
    svg_digest = hashlib.sha256(svg.encode('utf-8')).hexdigest()
    made_from = read(os.path.join(ICONS, 'made-from.sha256')).split()[0]
    if made_from != svg_digest:
        sys.exit('build.py: the icons in web/site/icons were made from another SVG than the page\'s: '
                 'run web/site/make_icons.py')

    if 'soucetSite' not in page:
        sys.exit(f'build.py: {page_path} is a page without the site\'s module (web/site.js)')
    style = '\n' + read(os.path.join(HERE, 'site.css'))
    m = re.search(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">', page)
    if not m or page.count('</head>') != 1 or page.count('</body>') != 1:
        sys.exit('build.py: the page has not one policy, one head and one body')
    policy = widened_policy(m.group(1), sha256_source(style))
    head = '\n'.join([
        f'<meta name="soucet-version" content="{version}">',
        f'<meta name="theme-color" content="{THEME}">',
        '<meta name="mobile-web-app-capable" content="yes">',
        '<meta name="apple-mobile-web-app-capable" content="yes">',
        f'<meta name="apple-mobile-web-app-title" content="{NAMES["cs"]["short_name"]}">',
        '<meta name="apple-mobile-web-app-status-bar-style" content="default">',
        f'<link rel="apple-touch-icon" href="{APPLE_ICON}">',
        f'<style>{style}</style>',
        '',
    ])
    # Split at the markers before anything goes in, so that no text inside
    # the scripts is ever taken for one.
    before_policy, after_policy = page[:m.start(1)], page[m.end(1):]
    top, rest = after_policy.split('</head>')
    body, tail = rest.rsplit('</body>', 1)
    index = before_policy + policy + top + head + '</head>' + body + '</body>' + tail

    files = {
        'index.html': index.encode('utf-8'),
        'manifest-cs.webmanifest': manifest('cs').encode('utf-8'),
        'manifest-en.webmanifest': manifest('en').encode('utf-8'),
        'icon.svg': svg.encode('utf-8'),
    }
    for name in [n for n, _, _ in PNG_ICONS] + [APPLE_ICON]:
        with open(os.path.join(ICONS, name), 'rb') as f:
            files[name] = f.read()
    digests = {name: hashlib.sha256(data).hexdigest() for name, data in sorted(files.items())}
    cache = f'soucet-site-{version}-' + hashlib.sha256(json.dumps(digests).encode('ascii')).hexdigest()[:12]
    worker = read(os.path.join(HERE, 'sw.js'))
    for marker, value in (('@VERSION@', version), ('@CACHE@', cache), ('@SHARE_ACTION@', SHARE_ACTION),
                          ('"@FILES@"', json.dumps(digests, indent=2))):
        if worker.count(marker) != 1:
            sys.exit(f'build.py: {marker} must appear once in sw.js')
        worker = worker.replace(marker, value)
    files['sw.js'] = worker.encode('utf-8')

    tmp = out.rstrip('/') + '.tmp'
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    for name, data in files.items():
        with open(os.path.join(tmp, name), 'wb') as f:
            f.write(data)
    shutil.rmtree(out, ignore_errors=True)
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
