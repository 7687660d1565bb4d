#!/usr/bin/python3
"""The page in a real browser: soucet.html opened from file:// in headless
Chromium, files picked through its own file input, and what it shows and
saves compared byte for byte with the native program's output on the same
file.

Usage: tests/web/test_page.py PAGE NATIVE_PROGRAM SCREENSHOT_DIR [NODE_FORM]

NODE_FORM, when given, is the node command-line form of the same WebAssembly
program: its failure report is the page's, byte for byte (the native one
names another module and address).
"""
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pagedriver import Page, lf_to_crlf  # noqa: E402

PAGE, NATIVE, SHOTS = sys.argv[1:4]
NODE_FORM = sys.argv[4] if len(sys.argv) > 4 and shutil.which("node") and os.path.exists(sys.argv[4]) else None
with open(os.path.join(os.path.dirname(__file__), '..', '..', 'examples', 'mereni.txt'), 'rb') as f:
    EXAMPLE = f.read()
PAGE_LINES = 10000
BIG_MB = 24


def run_in_dir(command, data):
    """command run in a fresh directory holding `data` as mereni.txt, its
    standard input /dev/null; (stdout, stderr, exit code)."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, 'mereni.txt'), 'wb') as f:
            f.write(data)
        with open(os.devnull, 'rb') as devnull:
            p = subprocess.run(command, cwd=d, stdin=devnull, capture_output=True, timeout=600)
        return p.stdout, p.stderr, p.returncode


def native(data):
    return run_in_dir([os.path.abspath(NATIVE)], data)


def mask_place(failure_report):
    """A failure report with its module name and address made neutral: the
    WebAssembly program is another module than the native one."""
    return re.sub(rb'in module \S+ at [0-9A-F]{8}\.', b'in module M at A.', failure_report)


def big_file(mb, seed):
    """Values of every kind the report shows, and a bad entry every 1009th
    entry, so that there are more bad entries than the page lists."""
    rng = random.Random(seed)
    words = [b'abc', b'1,5', b'5abc', b'--1', b'1e', b'.']
    lines = []
    size = 0
    n = 0
    while size < mb << 20:
        n += 1
        if n % 1009 == 0:
            line = rng.choice(words)
        else:
            line = b'%d.%02d' % (rng.randint(-99999, 99999), rng.randint(0, 99))
        lines.append(line)
        size += len(line) + 2
    return b'\r\n'.join(lines) + b'\r\n'


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='soucet-page-test-')
        cls.page = Page(PAGE)

    @classmethod
    def tearDownClass(cls):
        # The policy test's refused connection is the one error expected.
        errors = [e for e in cls.page.console_errors() if '127.0.0.1:9' not in e['message']]
        cls.page.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)
        if errors:
            raise AssertionError('the browser console has errors: %r' % errors)

    def write(self, name, data):
        path = os.path.join(self.tmp, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def assert_like_native(self, shown, saved_name, saved, data):
        out, err, code = native(data)
        self.assertEqual(lf_to_crlf(shown['report']), out, 'the report read back from the page')
        self.assertEqual(saved, out, 'the saved report')
        self.assertEqual(saved_name, 'vystup.txt')
        self.assertEqual(shown['code'], str(code))
        self.assertTrue(shown['complete'])
        self.assertEqual(shown['reportState'], 'complete')
        if err:
            self.assertIsNotNone(shown['failure'], 'a failure report is shown apart')
            page_err = shown['failure'].encode('latin-1')
            self.assertEqual(mask_place(page_err), mask_place(err))
            self.assertNotIn(err.decode('latin-1'), shown['report'])
            if NODE_FORM:
                _, node_err, node_code = run_in_dir(['node', os.path.abspath(NODE_FORM)], data)
                self.assertEqual(page_err, node_err)
                self.assertEqual(node_code, code)
        else:
            self.assertIsNone(shown['failure'])
        # Every bad-entry line, and nothing else, is highlighted.
        want_bad = ['L%d' % i for i, line in enumerate(out.split(b'\r\n'))
                    if b' --- Chybny udaj na radce ' in line]
        self.assertEqual(shown['badLines'], want_bad)

    def test_files_small(self):
        """Small files of each kind: the page's report and its saved bytes are
        the native program's."""
        rng = random.Random(20)
        cases = [
            ('typical, under another name', 'moje mereni (kopie).dat', EXAMPLE),
            ('bad entries', 'spatne.txt',
             b'1.5\r\n\r\nabc\r\n5abc\r\n1,5\r\n5 abc\r\n\xef\xbb\xbf2\r\n-.5\r\n\r\n'),
            ('overflow: a failure report', 'pretekla.txt', b'1\r\n2\r\n1e400\r\n3\r\n'),
            ('no final line end', 'bez-konce.txt', b'1.25\r\n2.5\r\n3.125'),
            ('a Ctrl-Z', 'ctrlz.txt', b'1\r\n2\r\n\x1a3\r\n4\r\n'),
            ('0 bytes', 'prazdny.txt', b''),
            ('LF line ends and a Unicode name', 'měření ž.txt', b'7\n8.005\n-0.004\n'),
            ('a binary file', 'obrazek.bin', bytes(rng.randrange(256) for _ in range(20000))),
        ]
        for what, name, data in cases:
            with self.subTest(what):
                shown = self.page.run(self.write(name, data))
                saved_name, saved = self.page.save()
                self.assert_like_native(shown, saved_name, saved, data)
        # The last one is the binary file: any report, shown whole and exact;
        # the screenshot is of a run with a bad entry.
        self.page.run(self.write('priklad.txt', EXAMPLE))
        self.page.screenshot(os.path.join(SHOTS, 'soucet-page.png'))

    def test_big_file_progress_paging_and_bad_entries(self):
        """A file of more than 20 MB: the progress bar moves before the report
        is complete; the report is saved whole; it is shown a part at a time,
        each part exact, and every bad-entry line can be reached."""
        data = big_file(BIG_MB, 1)
        path = self.write('velky.txt', data)
        out, _, code = native(data)
        native_lines = out.split(b'\r\n')[:-1]
        # Watch the progress bar from inside the page: every value it takes and
        # whether the report was complete at that moment.
        self.page.js('''
            window.progressSeen = [];
            const p = document.getElementById('progress');
            new MutationObserver(() => window.progressSeen.push(
                [Number(p.value), Number(p.max), document.body.dataset.run]))
              .observe(p, {attributes: true});''')
        shown = self.page.run(path)
        seen = self.page.js('return window.progressSeen')
        moving = {v for v, m, state in seen if 0 < v < m and m == len(data) and state == 'running'}
        self.assertGreaterEqual(len(moving), 2, 'the progress bar moved during the run: %r' % seen)
        self.assertTrue(shown['complete'])
        self.assertEqual(shown['code'], str(code))
        self.assertTrue(shown['paged'])
        name, saved = self.page.save()
        self.assertEqual(name, 'vystup.txt')
        self.assertEqual(hashlib.sha256(saved).hexdigest(), hashlib.sha256(out).hexdigest())
        first = b'\r\n'.join(native_lines[:PAGE_LINES]) + b'\r\n'
        self.assertEqual(lf_to_crlf(shown['report']), first)
        note = re.sub(r'\s', '', self.page.el('pageNote').text)
        self.assertIn('%d' % len(native_lines), note)

        self.page.el('pageLast').click()
        last_start = (len(native_lines) - 1) // PAGE_LINES * PAGE_LINES
        want = b'\r\n'.join(native_lines[last_start:]) + b'\r\n'
        self.page.wait(lambda: lf_to_crlf(self.page.result()['report']) == want, 30, 'the last part')

        bad = [i for i, line in enumerate(native_lines) if b' --- Chybny udaj na radce ' in line]
        self.assertGreater(len(bad), 1000, 'more bad entries than the page lists')
        # From no bad entry chosen, Previous goes to the last one, beyond the
        # list; the list's last item, then Next, to the first beyond the list.
        self.page.el('badPrev').click()
        self.page.wait(lambda: self.page.js(
            "const t = document.querySelector('#report .target'); return t && t.id") == 'L%d' % bad[-1],
            30, 'the last bad entry')
        self.assertEqual(self.page.js("return document.querySelector('#report .target').textContent"),
                         native_lines[bad[-1]].decode() + '\n')
        self.page.driver.find_elements('css selector', '#badList a')[999].click()
        self.page.wait(lambda: self.page.js(
            "const t = document.querySelector('#report .target'); return t && t.id") == 'L%d' % bad[999],
            30, 'the 1000th bad entry from the list')
        self.page.el('badNext').click()
        self.page.wait(lambda: self.page.js(
            "const t = document.querySelector('#report .target'); return t && t.id") == 'L%d' % bad[1000],
            30, 'the 1001st bad entry by Next')

    def wait_progress(self):
        self.page.wait(lambda: self.page.js(
            "const p = document.getElementById('progress'); return p.hasAttribute('value') && p.value > 0"),
            60, 'the run to be under way')

    def test_cancel_marks_the_report_partial(self):
        data = big_file(48, 2)
        out, _, _ = native(data)
        before = self.page.pick(self.write('zruseny.txt', data))
        self.wait_progress()
        self.page.el('cancel').click()
        self.page.wait_run(before)
        shown = self.page.result()
        self.assertEqual(shown['outcome'], 'cancelled')
        self.assertFalse(shown['complete'])
        self.assertEqual(shown['reportState'], 'partial')
        self.assertEqual(shown['code'], '')
        self.assertTrue(self.page.el('reportState').text)
        name, saved = self.page.save()
        self.assertEqual(name, 'vystup-neuplny.txt')
        self.assertLess(len(saved), len(out))
        self.assertEqual(saved, out[:len(saved)], 'the partial report is a beginning of the report')

    def test_file_changed_during_the_run(self):
        data = big_file(48, 3)
        path = self.write('meneny.txt', data)
        before = self.page.pick(path)
        self.wait_progress()
        # The same size, other bytes at the end: only the time of change tells.
        with open(path, 'r+b') as f:
            f.seek(len(data) - 1000)
            f.write(b'9' * 998 + b'\r\n')
        self.page.wait_run(before)
        shown = self.page.result()
        self.assertEqual(shown['outcome'], 'fault')
        self.assertFalse(shown['complete'])
        self.assertEqual(shown['reportState'], 'partial')
        self.assertEqual(self.page.js("return document.getElementById('verdict').className"), 'verdict bad')

    def test_second_file_while_running_then_deleted(self):
        """A file chosen during a run waits and the run goes on to its end; a
        file deleted after it was chosen is not presented as read."""
        data = big_file(BIG_MB, 4)
        out, _, _ = native(data)
        gone = self.write('smazany.txt', b'1\r\n2\r\n')
        before = self.page.pick(self.write('prvni.txt', data))
        self.wait_progress()
        self.page.el('file').send_keys(gone)
        self.assertFalse(self.page.el('pending').get_attribute('hidden'))
        self.assertIn('smazany.txt', self.page.el('pendingText').text)
        os.remove(gone)
        self.page.wait_run(before)
        shown = self.page.result()
        self.assertTrue(shown['complete'])
        _, saved = self.page.save()
        self.assertEqual(hashlib.sha256(saved).hexdigest(), hashlib.sha256(out).hexdigest())
        before = self.page.finished()
        self.page.el('runPending').click()
        self.page.wait_run(before)
        shown = self.page.result()
        self.assertEqual(shown['outcome'], 'fault')
        self.assertFalse(shown['complete'])
        self.assertIn('smazany.txt', shown['verdict'])

    def test_drop_and_language(self):
        """A file dropped on the page is run like a chosen one; the English
        words replace the Czech ones and the report stays as it is."""
        data = b'10\r\nx\r\n2.5\r\n'
        before = self.page.finished()
        self.page.js('''
            const dt = new DataTransfer();
            dt.items.add(new File([new Uint8Array(arguments[0])], 'dropped.csv'));
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true}));''',
                     list(data))
        self.page.wait_run(before)
        shown = self.page.result()
        out, _, _ = native(data)
        self.assertEqual(lf_to_crlf(shown['report']), out)
        self.assertIn('dropped.csv', self.page.el('exitLine').text)
        self.assertEqual(self.page.el('lang').text, 'English')
        self.page.el('lang').click()
        self.assertEqual(self.page.js('return document.documentElement.lang'), 'en')
        self.assertEqual(self.page.driver.find_element('css selector', 'h1').text, 'Total of measured values')
        self.assertEqual(self.page.el('verdict').text, 'The report is complete.')
        self.assertEqual(lf_to_crlf(self.page.result()['report']), out)
        self.page.el('lang').click()
        self.assertEqual(self.page.el('verdict').text, 'Výstup je úplný.')

    def test_copy_gives_the_exact_report(self):
        """Copy hands the clipboard the report's exact text, CR LF and all
        (the clipboard itself is the browser's: it is watched, not read)."""
        data = b'1.5\r\nx\r\n2\r\n'
        self.page.run(self.write('kopie.txt', data))
        self.page.js('''
            window.copiedText = null;
            navigator.clipboard.writeText = (text) => { window.copiedText = text; return Promise.resolve(); };''')
        self.page.el('copy').click()
        self.page.wait(lambda: self.page.js('return window.copiedText !== null'), 10, 'the copy')
        out, _, _ = native(data)
        self.assertEqual(self.page.js('return window.copiedText').encode('latin-1'), out)
        self.assertTrue(self.page.el('toolNote').text)

    def test_from_a_static_server(self):
        """The same page served over HTTP by a plain static server works the same."""
        root = tempfile.mkdtemp(prefix='soucet-served-')
        shutil.copy(PAGE, os.path.join(root, 'soucet.html'))
        server = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '--bind', '127.0.0.1', '0'],
                                  cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        served = None
        try:
            port = re.search(r'port (\d+)', server.stdout.readline()).group(1)
            served = Page('http://127.0.0.1:%s/soucet.html' % port)
            shown = served.run(self.write('served.txt', EXAMPLE))
            name, saved = served.save()
            self.assert_like_native(shown, name, saved, EXAMPLE)
        finally:
            if served:
                served.close()
            server.terminate()
            server.wait()
            server.stdout.close()
            shutil.rmtree(root, ignore_errors=True)

    def test_policy_forbids_connections(self):
        """The page's policy: nothing may be fetched, and the page works under it."""
        csp = self.page.js(
            "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content")
        self.assertIn("default-src 'none'", csp)
        self.assertIn("connect-src 'none'", csp)
        violated = self.page.driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            document.addEventListener('securitypolicyviolation', (e) => done(e.effectiveDirective), {once: true});
            fetch('http://127.0.0.1:9/').catch(() => {});''')
        self.assertEqual(violated, 'connect-src')


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
