#!/usr/bin/python3
"""Runs soucet.html once in headless Chromium, as a person would: opens it
from file://, picks FILE through its file input, waits for the run to end and
saves the report through its Save button.

Usage: tests/web/run_page.py PAGE FILE OUT_DIR

Leaves in OUT_DIR: saved (the bytes the Save button gave), shown (the report
as read back from the page, each line ended by CR LF), failure (the failure
report shown, if any), and prints one line of facts about the run: the
outcome, the exit code, the seconds from choosing the file to the end of the
run, and the peak resident memory (VmHWM) of Chromium's renderer process, which
runs the page and its worker, and of all Chromium's processes together, in KiB.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pagedriver import Page, lf_to_crlf  # noqa: E402


def chromium_peaks(profile):
    """VmHWM of each process of the browser started with this profile."""
    peaks = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                cmdline = f.read().split(b'\0')
            if not any(profile.encode() in arg for arg in cmdline) and not is_child_of_profile(pid, profile):
                continue
            with open('/proc/%s/status' % pid) as f:
                status = dict(line.split(':', 1) for line in f if ':' in line)
        except OSError:
            continue
        kind = next((a.decode().split('=', 1)[1] for a in cmdline if a.startswith(b'--type=')), 'browser')
        peaks[int(pid)] = (kind, int(status.get('VmHWM', '0 kB').split()[0]))
    return peaks


def is_child_of_profile(pid, profile):
    """Chromium's zygote children do not repeat --user-data-dir; follow their parents."""
    for _ in range(6):
        try:
            with open('/proc/%s/stat' % pid) as f:
                pid = f.read().rsplit(')', 1)[1].split()[1]
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                if profile.encode() in f.read():
                    return True
        except OSError:
            return False
    return False


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    page_path, file_path, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    page = Page(page_path)
    try:
        before = page.finished()
        started = time.monotonic()
        page.pick(file_path)
        page.wait_run(before, timeout=1800)
        seconds = time.monotonic() - started
        shown = page.result()
        peaks = chromium_peaks(page.profile)
        _, saved = page.save(timeout=600)
        with open(os.path.join(out_dir, 'saved'), 'wb') as f:
            f.write(saved)
        with open(os.path.join(out_dir, 'shown'), 'wb') as f:
            f.write(lf_to_crlf(shown['report']))
        if shown['failure'] is not None:
            with open(os.path.join(out_dir, 'failure'), 'wb') as f:
                f.write(shown['failure'].encode('latin-1'))
        renderer = max((kb for kind, kb in peaks.values() if kind == 'renderer'), default=0)
        print(json.dumps({
            'outcome': shown['outcome'], 'complete': shown['complete'], 'code': shown['code'],
            'seconds': round(seconds, 2), 'renderer_peak_kib': renderer,
            'all_processes_peak_kib': sum(kb for _, kb in peaks.values()),
            'processes': sorted(kind for kind, _ in peaks.values()),
        }))
    finally:
        page.close()


if __name__ == '__main__':
    main()
