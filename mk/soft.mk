# The software 80-bit format on x86-64, held to the x87 build.
#
#   make soft       build-soft/soucet and its suites, with -DSOUCET_SOFT_EXTENDED=ON
#   make test-soft  its in-process and end-to-end suites, and the byte-for-byte
#                   comparison with the x87 build
#   make bench-whole-soft  bench/whole_program.sh on a software-format build
#                   (build-bench-soft/), to set beside make bench-whole
SOFT_DIR = build-soft
SOFT_BENCH_DIR = build-bench-soft

.PHONY: soft test-soft bench-whole-soft

soft:
	cmake --preset soft
	cmake --build --preset soft

test-soft: build soft
	@# The software build computes without the x87: not one x87 instruction
	@# in the program's own code.
	@if objdump -d --no-show-raw-insn $(SOFT_DIR)/soucet | grep -E '^\s+[0-9a-f]+:\s+f(ld|st|add|sub|mul|div|ild|ist|isttp|com|ucom|chs|abs|rndint|nclex|ldcw)' ; then \
	    echo "test-soft: x87 instructions in $(SOFT_DIR)/soucet" >&2; exit 1; fi
	ctest --preset soft </dev/null
	tests/compare-with-native.sh $(BUILD_DIR)/soucet $(SOFT_DIR)/soucet </dev/null
	@echo "test-soft: passed"

.PHONY: bench-soft-build
bench-soft-build:
	cmake --preset bench-soft
	cmake --build --preset bench-soft

bench-whole-soft: bench-soft-build
	bench/whole_program.sh $(SOFT_BENCH_DIR) </dev/null
