# The page as a site of its own, to copy to any static web server:
#
#   make web-site       build-web/site/: index.html (the page), the service
#                       worker (sw.js) that keeps the site for use with no
#                       network, a web app manifest in Czech and English and
#                       the icons (web/site/build.py); doc/web-page.md says
#                       how to publish it.  Its tests, in real browsers, are
#                       part of make test-web-page (tests/web/site_test.js).

.PHONY: web-site

# The site's page is the page assembled with the site's own module, last;
# the version is the project's, as the web build's configuration has it.
web-site: web-page
	web/assemble.py $(WEB_DIR)/soucet-core.js $(WEB_DIR)/site-page.html web/site.js
	web/site/build.py $(WEB_DIR)/site-page.html \
	    "$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WEB_DIR)/CMakeCache.txt)" $(WEB_DIR)/site

test-web-page: web-site
dist: web-site
