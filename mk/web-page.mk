# The web page and its tests in a real browser.
#
#   make web-page       build-web/soucet.html: one file holding the page, its
#                       worker and the program's module of make web-core
#   make test-web-page  the page in headless Chromium opened from file://,
#                       files picked through its file input, its report and
#                       its saved report compared with the native program's
#                       bytes; a screenshot left in build-web/ (needs
#                       chromium, chromium-driver and python3-selenium)

WEB_DIR ?= build-web
# Debian's Python, which sees Debian's selenium module.
WEB_TEST_PYTHON ?= /usr/bin/python3

.PHONY: web-page test-web-page

web-page: web-core
	web/assemble.py $(WEB_DIR)/soucet-core.js $(WEB_DIR)/soucet.html

test-web-page: web-page build
	$(WEB_TEST_PYTHON) tests/web/test_page.py $(WEB_DIR)/soucet.html $(BUILD_DIR)/soucet $(WEB_DIR) \
	    $(WEB_DIR)/soucet.js </dev/null

# make dist packs the page too; make-dist.sh finds it in WEB_DIR.
dist: web-page
dist dist-check: export WEB_DIR := $(WEB_DIR)

# The page's time and peak memory on a 100 MB file (bench/README.md).
.PHONY: bench-web-page
bench-web-page: web-page build
	bench/web_page.sh $(WEB_DIR) $(BUILD_DIR) </dev/null
