#!/usr/bin/env python3
"""Makes the Debian changelog from CHANGELOG.md.

Usage: packaging/debian-changelog.py CHANGELOG.md [OUTPUT]

Each "## VERSION — YYYY-MM-DD HH:MM UTC" section becomes one entry, its
"- " items the entry's "  * " items, rewrapped at 76 columns with Markdown's
backquotes taken out; the maintainer is packaging/debian/control.in's.
Fails on a section or an item it cannot read, so that the changelog never
goes out short of an entry.
"""
import datetime
import os
import re
import sys
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
HEADING = re.compile(r'^## (\S+) — (\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}) UTC$')


def maintainer():
    with open(os.path.join(HERE, 'debian', 'control.in'), encoding='utf-8') as f:
        for line in f:
            if line.startswith('Maintainer: '):
                return line[len('Maintainer: '):].strip()
    sys.exit('debian-changelog.py: no Maintainer in packaging/debian/control.in')


def sections(text):
    """[(version, datetime, [item text, ...])] in the file's order."""
    result = []
    item = None
    for number, line in enumerate(text.splitlines(), 1):
        m = HEADING.match(line)
        if m:
            when = datetime.datetime.strptime(m.group(2) + ' ' + m.group(3), '%Y-%m-%d %H:%M')
            result.append((m.group(1), when.replace(tzinfo=datetime.timezone.utc), []))
            item = None
        elif line.startswith('## '):
            sys.exit(f'debian-changelog.py: line {number}: a version heading must read '
                     f'"## VERSION — YYYY-MM-DD HH:MM UTC"')
        elif not result:
            continue  # the file's title and introduction
        elif line.startswith('- '):
            result[-1][2].append(line[2:].strip())
            item = result[-1][2]
        elif line.startswith('  ') and item is not None and line.strip():
            item[-1] += ' ' + line.strip()
        elif line.strip():
            sys.exit(f'debian-changelog.py: line {number}: not an item of a version')
        else:
            item = None
    for version, _, items in result:
        if not items:
            sys.exit(f'debian-changelog.py: version {version} has no items')
    if not result:
        sys.exit('debian-changelog.py: no version in the changelog')
    return result


def entry(version, when, items, who):
    lines = [f'soucet ({version}) unstable; urgency=medium', '']
    for text in items:
        text = text.replace('`', '')
        lines += textwrap.wrap(text, width=76, initial_indent='  * ', subsequent_indent='    ',
                               break_on_hyphens=False)
    lines += ['', f' -- {who}  {when.strftime("%a, %d %b %Y %H:%M:%S +0000")}', '']
    return '\n'.join(lines)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit('usage: debian-changelog.py CHANGELOG.md [OUTPUT]')
    with open(sys.argv[1], encoding='utf-8') as f:
        text = f.read()
    who = maintainer()
    out = '\n'.join(entry(v, w, items, who) for v, w, items in sections(text))
    if len(sys.argv) == 3:
        with open(sys.argv[2], 'w', encoding='utf-8') as f:
            f.write(out)
    else:
        sys.stdout.write(out)


if __name__ == '__main__':
    main()
