# The release files and their checks.
#
#   make dist        dist/: the Debian packages for amd64, arm64, i386 and
#                    armhf, the two Windows zips, an archive with a static
#                    program for each Linux processor (x86_64, i686, aarch64,
#                    armhf, riscv64), the web page's zip, the site's zip
#                    (make web-site) and SHA256SUMS (needs dpkg-dev, zip,
#                    the mingw-w64 compilers of make windows, the cross
#                    compilers of make i686, aarch64, armhf and riscv64 and
#                    the emscripten of make web-core)
#   make dist-check  checks what make dist left in dist/: the packages'
#                    contents, lintian, the packaged programs run on the
#                    example (the arm64, i386 and armhf ones under qemu),
#                    what each Linux program is linked against and how many
#                    instructions it executes on the example (callgrind,
#                    valgrind; qemu's count for other processors), each
#                    static program alone in an empty root (chroot, under
#                    qemu-user-static for other processors) and against the
#                    native program on generated files, the end-to-end
#                    suite against the x86-64 ones, the site's files
#                    against its service worker's list, the zips'
#                    contents, each zip's soucet.exe run under wine on the
#                    example and on an overflow, SHA256SUMS (needs lintian,
#                    unzip, file, mandoc, qemu-user, qemu-user-static,
#                    valgrind, and wine with wine64 and wine32 as make
#                    test-windows and test-win32; chroot as root, or a user
#                    namespace; and for the page chromium and the npm
#                    packages of tests/web)

DIST_DIR ?= dist

.PHONY: dist dist-check

# The Linux programs as shipped are linked from the objects of the builds
# the tests use (their target shipped), so that make dist after the tests
# compiles nothing again.
LINUX_SHIPPED_DIRS = $(BUILD_DIR) $(I686_DIR) $(AARCH64_DIR) $(ARMHF_DIR) $(RISCV64_DIR)

.PHONY: linux-shipped
linux-shipped: build i686 aarch64 armhf riscv64
	for dir in $(LINUX_SHIPPED_DIRS); do cmake --build $$dir -j $(JOBS) --target shipped || exit 1; done

dist: build aarch64 windows linux-shipped
	I686_DIR=$(I686_DIR) ARMHF_DIR=$(ARMHF_DIR) RISCV64_DIR=$(RISCV64_DIR) \
	    packaging/make-dist.sh $(BUILD_DIR) $(AARCH64_DIR) $(WIN64_DIR) $(WIN32_DIR) $(DIST_DIR) </dev/null

dist-check:
	packaging/check-dist.sh $(BUILD_DIR) $(DIST_DIR) </dev/null
