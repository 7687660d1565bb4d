#!/usr/bin/env python3
"""Makes the Debian changelog from CHANGELOG.md.

Usage: packaging/debian-changelog.py --maintainer 'NAME <ADDRESS>' CHANGELOG.md [OUTPUT]

Each "## VERSION — YYYY-MM-DD HH:MM UTC" section becomes one entry, its
"- " items the entry's "  * " items, rewrapped at 76 columns with Markdown's
backquotes taken out, each signed by the maintainer given (the Debian
package's, packaging/release.cmake).
Fails on a section or an item it cannot read, so that the changelog never
goes out short of an entry.
"""
import datetime
import re
import sys
import textwrap

HEADING = re.compile(r'^## (\S+) — (\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}) UTC$')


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
    args = sys.argv[1:]
    if len(args) not in (3, 4) or args[0] != '--maintainer' or not args[1]:
        sys.exit("usage: debian-changelog.py --maintainer 'NAME <ADDRESS>' CHANGELOG.md [OUTPUT]")
    who = args[1]
    with open(args[2], encoding='utf-8') as f:
        text = f.read()
    out = '\n'.join(entry(v, w, items, who) for v, w, items in sections(text))
    if len(args) == 4:
        with open(args[3], 'w', encoding='utf-8') as f:
            f.write(out)
    else:
        sys.stdout.write(out)


if __name__ == '__main__':
    main()
