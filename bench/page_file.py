#!/usr/bin/env python3
"""Writes the page's benchmark file: two-decimal values, one a line with CR LF,
a bad entry ("abc") every 1009th line, until at least MB million bytes.  The
same seed every time, so the same file for the same size.

Usage: bench/page_file.py PATH MB
"""
import random
import sys

path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(100)
with open(path, 'wb') as f:
    size, n = 0, 0
    while size < mb * 1000 * 1000:
        chunk = []
        for _ in range(10000):
            n += 1
            line = b'abc\r\n' if n % 1009 == 0 else b'%d.%02d\r\n' % (rng.randint(-99999, 99999), rng.randint(0, 99))
            chunk.append(line)
        data = b''.join(chunk)
        f.write(data)
        size += len(data)
