# The WebAssembly build, made with Debian's emscripten (em++), computing in
# the software 80-bit format:
#
#   make web-core       build-web/soucet.js (the node command-line form) and
#                       build-web/soucet-core.js (the module the page runs);
#                       build-web/soucet.wasm is the WebAssembly both carry
#   make web            web-core and the page (mk/web-page.mk)
#   make web-tests      build-web-tests/: the in-process suites built for
#                       WebAssembly (GoogleTest from its sources)
#   make test-web       test-web-unit, test-web-node and the page's tests
#   make bench-web      the node form timed beside a native build in the
#                       software 80-bit format (build-bench-soft/) on
#                       WEB_BENCH_ENTRIES-entry files of bench/whole_program.sh
#                       (10,000,000); then the page's module alone beside
#                       the native x87 program (build-bench/) on the page's
#                       100 MB file (bench/web_core.sh)
#   make test-web-node  the in-process suites under node, the native
#                       end-to-end suite run on the node form, the
#                       byte-for-byte comparison with the native program, and
#                       the page's module under node with a host of the test's
#                       own (tests/web/core_host_test.js)
#
# The presets web and web-tests (emscripten's toolchain file, NODE_PATH for
# Debian's emscripten) build them; WEB_DIR is set in the Makefile.
WEB_TESTS_DIR = build-web-tests
WEB_BENCH_ENTRIES ?= 10000000

.PHONY: web web-core web-tests test-web test-web-node bench-web

web: web-core web-page

web-core:
	cmake --preset web
	cmake --build --preset web

web-tests:
	cmake --preset web-tests
	cmake --build --preset web-tests

test-web: test-web-unit test-web-node test-web-page

# The in-process suites (the preset web-tests); then the preset web's tests:
# the native end-to-end suite on the node form, the byte-for-byte comparison
# and the page's module under node (tests/held_to_native.cmake).
test-web-node: build web-core web-tests
	ctest --preset web-tests </dev/null
	ctest --preset web </dev/null
	@echo "test-web-node: passed"

bench-web: web-core bench-build bench-soft-build
	ENTRIES=$(WEB_BENCH_ENTRIES) NODE_FORM=$(WEB_DIR)/soucet.js bench/whole_program.sh $(SOFT_BENCH_DIR) </dev/null
	bench/web_core.sh $(WEB_DIR) $(BENCH_DIR) </dev/null
