#!/usr/bin/python3
"""Runs soucet.html once in headless Chromium, as a person would: opens it
from file://, picks FILE through its file input, waits for the run to end and
saves the report through its Save button.

Usage: tests/web/run_page.py PAGE FILE OUT_DIR

Leaves in OUT_DIR: saved (the bytes the Save button gave), shown (the report
as read back from the page, each line ended by CR LF), failure (the failure
report shown, if any), and prints one line of facts about the run: the
outcome, the exit code, the seconds from choosing the file to the end of the
run, the processor time the renderer processes took in them (the page, its
worker and the program), the peak resident memory (VmHWM) of Chromium's renderer process, which
runs the page and its worker, and the largest proportional set size (Pss,
sampled every second) of all of that browser's processes together,
in KiB.
"""
import json
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pagedriver import Page, lf_to_crlf  # noqa: E402


def chromium_processes(profile):
    """{pid: kind} of the browser started with this profile, its children included."""
    found = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                cmdline = f.read()
        except OSError:
            continue
        if profile.encode() in cmdline or is_child_of_profile(pid, profile):
            # Chromium's children rewrite their command line as one string.
            m = re.search(rb'--type=([a-z-]+)', cmdline)
            found[int(pid)] = m.group(1).decode() if m else 'browser'
    return found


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


def kib(pid, name, field):
    """A field in KiB from /proc/PID/NAME (status: VmHWM; smaps_rollup: Pss)."""
    try:
        with open('/proc/%d/%s' % (pid, name)) as f:
            for line in f:
                if line.startswith(field + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pids):
    """User and system time so far of these processes, in seconds."""
    total = 0
    for pid in pids:
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf('SC_CLK_TCK')


class MemoryWatch:
    """Samples the proportional set size (Pss: shared pages divided among
    the processes sharing them) of all of the browser's processes together;
    the renderer's own peak comes from its VmHWM at the end."""

    def __init__(self, profile):
        self.profile = profile
        self.processes = chromium_processes(profile)
        self.peak_total = 0

    def sample(self):
        total = sum(kib(pid, 'smaps_rollup', 'Pss') for pid in self.processes)
        self.peak_total = max(self.peak_total, total)

    def renderer_peak(self):
        return max((kib(pid, 'status', 'VmHWM') for pid, kind in self.processes.items()
                    if kind == 'renderer'), default=0)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    page_path, file_path, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    page = Page(page_path)
    try:
        watch = MemoryWatch(page.profile)
        renderers = [pid for pid, kind in watch.processes.items() if kind == 'renderer']
        cpu_before = cpu_seconds(renderers)
        before = page.finished()
        started = time.monotonic()
        page.pick(file_path)
        last = 0
        while page.finished() == before:
            if time.monotonic() - started > 1800:
                raise TimeoutError('the run took more than 30 minutes')
            if time.monotonic() - last > 1.0:
                watch.sample()
                last = time.monotonic()
            time.sleep(0.02)
        seconds = time.monotonic() - started
        cpu = cpu_seconds(renderers) - cpu_before
        watch.sample()
        shown = page.result()
        renderer = watch.renderer_peak()
        _, saved = page.save(timeout=600)
        with open(os.path.join(out_dir, 'saved'), 'wb') as f:
            f.write(saved)
        with open(os.path.join(out_dir, 'shown'), 'wb') as f:
            f.write(lf_to_crlf(shown['report']))
        if shown['failure'] is not None:
            with open(os.path.join(out_dir, 'failure'), 'wb') as f:
                f.write(shown['failure'].encode('latin-1'))
        print(json.dumps({
            'outcome': shown['outcome'], 'complete': shown['complete'], 'code': shown['code'],
            'seconds': round(seconds, 2), 'renderer_cpu_seconds': round(cpu, 2),
            'renderer_peak_kib': renderer,
            'all_processes_peak_pss_kib': watch.peak_total,
            'processes': sorted(watch.processes.values()),
        }))
    finally:
        page.close()


if __name__ == '__main__':
    main()
