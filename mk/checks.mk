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

# The presets' directories.
SANITIZE_DIR = build-sanitize
FUZZ_DIR = build-fuzz
BENCH_DIR = build-bench
PORTABLE_DIR = build-portable
FUZZ_SECONDS ?= 600
FUZZ_SHORT_SECONDS ?= 55
BENCH_ARGS ?=
DIFFERENTIAL_COUNT ?= 100000000
EXTENDED_DIFFERENTIAL_COUNT ?= 1000000000

# Both are built with clang++ (the fuzz targets need it).  The sanitizer
# build is unoptimised: every check stays in place, and GCC 12's optimiser
# has been seen to miscompile UBSan's null check on a thread_local (a flag
# test after an address computation that sets no flags).  Its test preset
# makes every finding stop the process with a failing status, and runs the
# program itself on the shipped example too.
.PHONY: check-sanitize fuzz fuzz-short fuzz-build bench bench-build bench-whole differential portable-build

check-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize </dev/null
	@echo "check-sanitize: clean"

fuzz-build:
	cmake --preset fuzz -DSOUCET_FUZZ_SECONDS=$(FUZZ_SHORT_SECONDS)
	cmake --build --preset fuzz

fuzz: fuzz-build
	tests/fuzz/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) </dev/null

# The fuzz preset's tests: each target for FUZZ_SHORT_SECONDS, JOBS at once.
fuzz-short: fuzz-build
	ctest --preset fuzz </dev/null

bench-build:
	cmake --preset bench
	cmake --build --preset bench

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
	cmake --preset portable
	cmake --build --preset portable
