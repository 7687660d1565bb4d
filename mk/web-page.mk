# The web page and its tests in real browsers.
#
#   make web-page       build-web/soucet.html: one file holding the page, its
#                       worker and the program's module of make web-core
#   make test-web-page  the page's module under node with a host that makes
#                       the program wait for every piece of the file
#                       (tests/web/waiting_read_test.js); then the page in
#                       Chromium, Firefox ESR and WebKitGTK, each opened from
#                       file:// and served over HTTP, files picked through
#                       its file input, its report and its saved report
#                       compared with the native program's bytes
#                       (tests/web/page_test.js); then the site of make
#                       web-site served on 127.0.0.1 (tests/web/site_test.js);
#                       screenshots left in build-web/.  Needs chromium, firefox-esr,
#                       webkit2gtk-driver and xvfb from Debian, and the npm
#                       packages of tests/web/package-lock.json, which it
#                       installs (npm ci) when they are missing.
#                       SOUCET_PAGE_ENGINES=chromium,firefox,webkit chooses.
#   make test-web-unit  the page's pure modules (web/: the protocol with the
#                       worker, the chunker, the words and reasons, the
#                       chart's series and arithmetic, where the report's
#                       lines are) and the assembler, under node's test
#                       runner (tests/web/unit/): no browser, no build, a
#                       second or so

# npm ci leaves this file behind; it is newer than the lock once installed.
WEB_TEST_MODULES = tests/web/node_modules/.package-lock.json

.PHONY: web-page test-web-page test-web-unit

web-page: web-core
	web/assemble.py $(WEB_DIR)/soucet-core.js $(WEB_DIR)/soucet.html

test-web-unit:
	$(WEB_NODE) --test tests/web/unit/ </dev/null

$(WEB_TEST_MODULES): tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund </dev/null

test-web-page: web-page build $(WEB_TEST_MODULES)
	$(WEB_NODE) tests/web/waiting_read_test.js $(BUILD_DIR)/soucet $(WEB_DIR) </dev/null
	$(WEB_NODE) tests/web/page_test.js $(WEB_DIR)/soucet.html $(BUILD_DIR)/soucet \
	    $(WEB_DIR)/soucet.js $(WEB_DIR) </dev/null
	$(WEB_NODE) tests/web/site_test.js $(WEB_DIR)/site $(WEB_DIR)/site-page.html $(WEB_DIR)/soucet.html \
	    $(BUILD_DIR)/soucet $(WEB_DIR) </dev/null

# make dist packs the page too, with CPack in WEB_DIR's build.  Its check
# runs the packaged page in Chromium (tests/web/run_page.js).
dist: web-page
dist dist-check: export WEB_DIR := $(WEB_DIR)
dist-check: $(WEB_TEST_MODULES)

# The page's time and peak memory in each engine, beside the native program,
# on a 100 MB file (best of 3 runs) and a 1 GB one (one run; about 5 GB of
# disk while it runs, 1 GB of it kept): bench/README.md.  BENCH_PAGE_LARGE=0 leaves the 1 GB
# file out.
BENCH_PAGE_LARGE ?= 1
.PHONY: bench-web-page
bench-web-page: web-page build $(WEB_TEST_MODULES)
	bench/web_page.sh $(WEB_DIR) $(BUILD_DIR) </dev/null
	if [ "$(BENCH_PAGE_LARGE)" != 0 ]; then MB=1000 RUNS=1 bench/web_page.sh $(WEB_DIR) $(BUILD_DIR) </dev/null; fi
