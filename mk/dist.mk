# The release files and their checks.
#
#   make dist        dist/, made by CPack: the Debian packages for amd64,
#                    arm64, i386 and armhf, the two Windows zips, an archive
#                    with a static program for each Linux processor (x86_64,
#                    i686, aarch64, armhf, riscv64), the web page's zip, the
#                    site's zip (make web-site) and SHA256SUMS (needs
#                    dpkg-dev, python3, the mingw-w64 compilers of make
#                    windows, the cross compilers of make i686, aarch64, armhf
#                    and riscv64 and the emscripten of make web-core)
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

# Each build makes its own release files with CPack (packaging/release.cmake):
# the Linux ones their packages and archives from the programs linked for
# shipping from the objects the tests use (the target shipped), so that make
# dist after the tests compiles nothing again.  The native build comes first:
# its version names the files.  The other Linux builds are those of the
# processors in cmake/processors.txt with a Debian package or a static archive.
RELEASE_CROSS := $(shell awk '!/^\#/ && NF && $$3 != "-" && ($$7 != "-" || $$8 == "static") { print $$1 }' \
    cmake/processors.txt)
RELEASE_DIRS = $(BUILD_DIR) $(addprefix build-,$(RELEASE_CROSS)) $(WIN64_DIR) $(WIN32_DIR) $(WEB_DIR)

dist: build $(RELEASE_CROSS) windows
	packaging/make-dist.sh $(DIST_DIR) $(RELEASE_DIRS) </dev/null

dist-check:
	packaging/check-dist.sh $(BUILD_DIR) $(DIST_DIR) </dev/null
