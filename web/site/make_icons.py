#!/usr/bin/env python3
"""Makes the site's PNG icons from the page's own SVG icon, once: run it
again when the page's icon changes (web/site/build.py stops until then).

Usage: web/site/make_icons.py PAGE_HTML

Chromium draws them (headless, the same engine the page is tested in):
  icon-192.png, icon-512.png  the icon as the page has it, its rounded
                              corners transparent;
  icon-512-maskable.png       the same on a full square, for a system that
                              cuts its own shape: the sigma stays within the
                              central circle of 40 % of the size that every
                              such shape keeps;
  apple-touch-icon.png        180 px, the full square too (iOS rounds the
                              corners itself and would fill transparent
                              ones with black).
The PNGs are committed: a rasterizer's output differs between its versions,
and so the build needs none and gives the same bytes everywhere.
made-from.sha256 records the SVG they were made from.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from build import page_icon  # noqa: E402


def draw(chromium, svg, size, out):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, 'icon.svg')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(svg)
        subprocess.run([chromium, '--headless', '--disable-gpu', '--no-sandbox', '--hide-scrollbars',
                        '--force-device-scale-factor=1', '--default-background-color=00000000',
                        f'--window-size={size},{size}', f'--user-data-dir={work}/profile',
                        f'--screenshot={out}', 'file://' + source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_icons.py PAGE_HTML')
    with open(sys.argv[1], encoding='utf-8') as f:
        svg = page_icon(f.read())
    if " rx='6'" not in svg:
        sys.exit('make_icons.py: the icon\'s square has no rounded corners of 6 to take off')
    square = svg.replace(" rx='6'", '')
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not chromium:
        sys.exit('make_icons.py: needs chromium')
    icons = os.path.join(HERE, 'icons')
    for name, size, source in (('icon-192.png', 192, svg), ('icon-512.png', 512, svg),
                               ('icon-512-maskable.png', 512, square), ('apple-touch-icon.png', 180, square)):
        draw(chromium, source, size, os.path.join(icons, name))
    with open(os.path.join(icons, 'made-from.sha256'), 'w', encoding='ascii') as f:
        f.write(hashlib.sha256(svg.encode('utf-8')).hexdigest() + '  the page\'s icon (web/assemble.py)\n')


if __name__ == '__main__':
    main()
