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
# Debian's emscripten was packaged with another node than the one apt-get
# installs beside it; its own JavaScript modules are found with NODE_PATH.
WEB_DIR ?= build-web
WEB_TESTS_DIR ?= build-web-tests
GTEST_SOURCE_DIR ?= /usr/src/googletest
WEB_NODE ?= node
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_BENCH_ENTRIES ?= 10000000

.PHONY: web web-core web-tests test-web test-web-node bench-web

web: web-core web-page

web-core:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release -DSOUCET_SOFT_EXTENDED=ON \
	    -DSOUCET_TESTS=OFF
	$(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)

web-tests:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_TESTS_DIR) -DCMAKE_BUILD_TYPE=Release -DSOUCET_SOFT_EXTENDED=ON \
	    -DSOUCET_GTEST_SOURCE_DIR=$(GTEST_SOURCE_DIR) -DCMAKE_CROSSCOMPILING_EMULATOR=$(WEB_NODE)
	$(WEB_ENV) cmake --build $(WEB_TESTS_DIR) -j $(JOBS)

test-web: test-web-unit test-web-node test-web-page

test-web-node: build web-core web-tests
	ctest --test-dir $(WEB_TESTS_DIR) --no-tests=error --output-on-failure -j $(JOBS) </dev/null
	SOUCET_E2E_PROGRAM=$(abspath $(WEB_DIR))/soucet.js SOUCET_E2E_LAUNCHER=$(WEB_NODE) \
	    SOUCET_E2E_MODULE_NAME=soucet.wasm \
	    ctest --test-dir $(BUILD_DIR) -R '^EndToEnd\.' --no-tests=error --output-on-failure -j $(JOBS) </dev/null
	tests/compare-with-native.sh $(BUILD_DIR)/soucet $(WEB_DIR)/soucet.js $(WEB_NODE) </dev/null
	$(WEB_NODE) tests/web/core_host_test.js $(BUILD_DIR)/soucet $(WEB_DIR) </dev/null
	@echo "test-web-node: passed"

bench-web: web-core bench-build
	cmake -S . -B $(SOFT_BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DSOUCET_BENCH=ON -DSOUCET_TESTS=OFF -DSOUCET_SOFT_EXTENDED=ON
	cmake --build $(SOFT_BENCH_DIR) -j $(JOBS)
	ENTRIES=$(WEB_BENCH_ENTRIES) NODE_FORM=$(WEB_DIR)/soucet.js bench/whole_program.sh $(SOFT_BENCH_DIR) </dev/null
	bench/web_core.sh $(WEB_DIR) $(BENCH_DIR) </dev/null
