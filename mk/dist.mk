# The release files and their checks.
#
#   make dist        dist/: the Debian packages for amd64 and arm64, the two
#                    Windows zips, the web page's zip and SHA256SUMS (needs
#                    dpkg-dev, zip, the mingw-w64 compilers of make windows,
#                    the aarch64 cross compiler of make aarch64 and the
#                    emscripten of make web-core)
#   make dist-check  checks what make dist left in dist/: the packages'
#                    contents, lintian, the packaged programs run on the
#                    example (the arm64 one under qemu-aarch64), the zips'
#                    contents, each zip's soucet.exe run under wine on the
#                    example and on an overflow, SHA256SUMS (needs lintian,
#                    unzip, file, mandoc, qemu-user, and wine with wine64 and
#                    wine32 as make test-windows and test-win32; the page's
#                    check needs chromium, chromium-driver, python3-selenium)

DIST_DIR ?= dist

.PHONY: dist dist-check

dist: build aarch64 windows
	packaging/make-dist.sh $(BUILD_DIR) $(AARCH64_DIR) $(WIN64_DIR) $(WIN32_DIR) $(DIST_DIR) </dev/null

dist-check:
	packaging/check-dist.sh $(BUILD_DIR) $(DIST_DIR) </dev/null
