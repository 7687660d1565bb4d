# The heavier checks: sanitizer build, fuzzing and benchmarks, each in a build
# directory of its own so that none of them disturbs the everyday one.
#
#   make check-sanitize  the program and the test suite under AddressSanitizer
#                        and UndefinedBehaviorSanitizer, any finding fatal
#   make fuzz            each fuzz target for FUZZ_SECONDS (default 600)
#   make fuzz-short      each fuzz target for FUZZ_SHORT_SECONDS (default 55),
#                        JOBS of them at once
#   make bench           the Google Benchmark suite (BENCH_ARGS are passed on)
#   make bench-whole     the whole program beside the I/O floor and mawk on
#                        1,000,000 entries (the everyday file and a mixed one),
#                        its start-up on the example as built here, as
#                        linked for the packages and fully static, beside
#                        mawk's (callgrind instructions of a whole run),
#                        its instructions per entry for each shape of number
#                        (callgrind, 100,000 entries each) and its peak memory
#                        on a ~200 MB file
#   make differential    the fast parser and formatter against their
#                        step-by-step references on DIFFERENTIAL_COUNT random
#                        values each (default 10^8); then the software Extended
#                        against the x87 on EXTENDED_DIFFERENTIAL_COUNT
#                        operations (default 10^9); then both again on a
#                        software-format build whose 128-bit integers are
#                        two 64-bit halves (build-portable/), the code of
#                        32-bit processors

SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
BENCH_DIR ?= build-bench
PORTABLE_DIR ?= build-portable
FUZZ_SECONDS ?= 600
FUZZ_SHORT_SECONDS ?= 55
BENCH_ARGS ?=
DIFFERENTIAL_COUNT ?= 100000000
EXTENDED_DIFFERENTIAL_COUNT ?= 1000000000

# clang where it is installed, else g++ (the fuzz targets need clang).  The
# sanitizer build is unoptimised: every check stays in place, and GCC 12's
# optimiser has been seen to miscompile UBSan's null check on a thread_local
# (a flag test after an address computation that sets no flags).
SANITIZE_BUILD_TYPE ?= Debug
SANITIZE_CXX ?= $(firstword $(shell command -v clang++ clang++-14 g++ 2>/dev/null))
FUZZ_CXX ?= $(firstword $(shell command -v clang++ clang++-14 2>/dev/null) clang++)

# Every finding stops the process with a failing status.
SANITIZER_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: check-sanitize fuzz fuzz-short fuzz-build bench bench-build bench-whole differential portable-build

check-sanitize:
	CXX=$(SANITIZE_CXX) cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(SANITIZE_BUILD_TYPE) -DSOUCET_SANITIZE=ON -DSOUCET_TESTS=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) </dev/null
	@# The program itself on the shipped example, its pause answered by /dev/null.
	cd examples && $(SANITIZER_ENV) $(abspath $(SANITIZE_DIR))/soucet </dev/null >/dev/null
	@echo "check-sanitize: clean"

fuzz-build:
	CXX=$(FUZZ_CXX) cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOUCET_FUZZ=ON -DSOUCET_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	tests/fuzz/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) </dev/null

# Two targets at once, one on each processor.
fuzz-short: fuzz-build
	FUZZ_JOBS=$(JOBS) tests/fuzz/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SHORT_SECONDS) </dev/null

bench-build:
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DSOUCET_BENCH=ON -DSOUCET_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS) --target all shipped

bench: bench-build
	$(BENCH_DIR)/bench/soucet_bench $(BENCH_ARGS) </dev/null

bench-whole: bench-build
	bench/whole_program.sh $(BENCH_DIR) </dev/null

differential: build portable-build
	$(BUILD_DIR)/tests/soucet_differential $(DIFFERENTIAL_COUNT) </dev/null
	$(BUILD_DIR)/tests/soucet_extended_differential $(EXTENDED_DIFFERENTIAL_COUNT) </dev/null
	$(PORTABLE_DIR)/tests/soucet_differential $(DIFFERENTIAL_COUNT) </dev/null
	$(PORTABLE_DIR)/tests/soucet_extended_differential $(EXTENDED_DIFFERENTIAL_COUNT) </dev/null

# The software format with the 128-bit integers of 32-bit processors, on
# x86-64 where the x87 is there to hold it to.
portable-build:
	cmake -S . -B $(PORTABLE_DIR) -DCMAKE_BUILD_TYPE=Release -DSOUCET_SOFT_EXTENDED=ON -DSOUCET_PORTABLE_UINT128=ON
	cmake --build $(PORTABLE_DIR) -j $(JOBS)
