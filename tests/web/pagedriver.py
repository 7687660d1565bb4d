"""Drives soucet.html in headless Chromium as a person would: picks a file
through the page's own file input, waits for the run to end, reads the report
back from the page and saves it through the page's Save button.

Debian's python3-selenium and chromium-driver; run with /usr/bin/python3.
"""
import os
import re
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

CHROME_ARGS = [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-dev-shm-usage', '--window-size=1280,1500',
]


class Page:
    """One browser with the page open; close() ends the browser."""

    def __init__(self, page_path):
        """page_path: the page's file, or a URL to load it from."""
        self.profile = tempfile.mkdtemp(prefix='soucet-chromium-')
        self.downloads = tempfile.mkdtemp(prefix='soucet-downloads-')
        options = webdriver.ChromeOptions()
        for arg in CHROME_ARGS:
            options.add_argument(arg)
        options.add_argument('--user-data-dir=' + self.profile)
        options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        driver_path = shutil.which('chromedriver') or '/usr/bin/chromedriver'
        self.driver = webdriver.Chrome(service=Service(executable_path=driver_path), options=options)
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': self.downloads})
        self.url = page_path if '://' in page_path else 'file://' + os.path.abspath(page_path)
        self.open()

    def open(self):
        self.driver.get(self.url)
        self.wait(lambda: self.js("return !!document.getElementById('file')"), 30, 'the page to load')

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
            shutil.rmtree(self.downloads, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def el(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def wait(self, condition, timeout, what):
        end = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > end:
                raise TimeoutError('waited %gs for %s' % (timeout, what))
            time.sleep(0.02)

    def finished(self):
        return int(self.js('return Number(document.body.dataset.finished || 0)'))

    def pick(self, path):
        """Chooses a file through the page's file input; returns the number of
        runs finished before it."""
        before = self.finished()
        self.el('file').send_keys(os.path.abspath(path))
        return before

    def wait_run(self, before, timeout=600):
        self.wait(lambda: self.finished() > before, timeout, 'the run to end')

    def run(self, path, timeout=600):
        self.wait_run(self.pick(path), timeout)
        return self.result()

    def result(self):
        """What the page shows about the last run."""
        return self.js('''
            const $ = (id) => document.getElementById(id);
            const failure = $('failure');
            return {
              report: $('report').textContent,
              reportState: $('report').dataset.state,
              outcome: $('verdict').dataset.outcome,
              complete: $('verdict').dataset.complete === 'true',
              verdict: $('verdict').textContent,
              code: $('exitLine').dataset.code,
              failure: failure.hidden ? null : $('failureText').textContent,
              badLines: Array.from(document.querySelectorAll('#report span.bad')).map((s) => s.id),
              paged: !$('pageNav').hidden,
            };''')

    def save(self, timeout=120):
        """Clicks Save; returns the saved file's name and bytes."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        self.el('save').click()

        def done():
            names = os.listdir(self.downloads)
            return len(names) == 1 and not names[0].endswith('.crdownload') and names[0]
        name = self.wait(done, timeout, 'the download')
        path = os.path.join(self.downloads, name)
        # The download is renamed when it is complete; its size settles then.
        with open(path, 'rb') as f:
            data = f.read()
        return name, data

    def console_errors(self):
        try:
            return [e for e in self.driver.get_log('browser') if e.get('level') == 'SEVERE']
        except WebDriverException:
            return []

    def screenshot(self, path):
        self.driver.save_screenshot(path)


def lf_to_crlf(text):
    """The page shows each report line with LF alone; the console's bytes end
    each with CR LF."""
    return re.sub(r'\n', '\r\n', text).encode('latin-1')
