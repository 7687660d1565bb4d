# The release files and their checks.
#
#   make dist        dist/: the Debian package, the two Windows zips and
#                    SHA256SUMS (needs dpkg-dev, zip and the mingw-w64
#                    compilers of make windows)
#   make dist-check  checks what make dist left in dist/: the package's
#                    contents, lintian, the packaged program run on the
#                    example, the zips' contents, each zip's soucet.exe run
#                    under wine on the example and on an overflow, SHA256SUMS
#                    (needs lintian, unzip, file, mandoc, and wine with
#                    wine64 and wine32 as make test-windows and test-win32)

DIST_DIR ?= dist

.PHONY: dist dist-check

dist: build windows
	packaging/make-dist.sh $(BUILD_DIR) $(WIN64_DIR) $(WIN32_DIR) $(DIST_DIR) </dev/null

dist-check:
	packaging/check-dist.sh $(BUILD_DIR) $(DIST_DIR) </dev/null
