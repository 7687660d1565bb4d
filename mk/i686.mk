# The 32-bit x86 Linux build, run under qemu-i386 (this machine's kernel runs
# no 32-bit programs itself).
#
#   make i686       build-i686/soucet and its in-process suite, with g++ -m32
#                   and GoogleTest built from its sources for i686
#   make test-i686  the in-process suite under qemu-i386, the native
#                   end-to-end suite against the 32-bit program, and the
#                   byte-for-byte comparison with the native program
I686_DIR ?= build-i686
I686_LAUNCHER ?= qemu-i386
GTEST_SOURCE_DIR ?= /usr/src/googletest

.PHONY: i686 test-i686

i686:
	cmake -S . -B $(I686_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-i686-linux.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DSOUCET_GTEST_SOURCE_DIR=$(GTEST_SOURCE_DIR)
	cmake --build $(I686_DIR) -j $(JOBS)

# The end-to-end suite is the native test program; only the program it
# starts is the 32-bit one.
test-i686: build i686
	@# A 32-bit x86 executable: ELF class 1, machine 3.
	test "$$(od -An -tu1 -j4 -N1 $(I686_DIR)/soucet | tr -d ' ')-$$(od -An -tu2 -j18 -N2 $(I686_DIR)/soucet | tr -d ' ')" = 1-3
	ctest --test-dir $(I686_DIR) --no-tests=error --output-on-failure -j $(JOBS) </dev/null
	SOUCET_E2E_PROGRAM=$(abspath $(I686_DIR))/soucet SOUCET_E2E_LAUNCHER=$(I686_LAUNCHER) \
	    SOUCET_E2E_FAILING_MALLOC=$(abspath $(I686_DIR))/tests/libsoucet_failing_malloc.so \
	    ctest --test-dir $(BUILD_DIR) -R '^EndToEnd\.' --no-tests=error --output-on-failure -j $(JOBS) </dev/null
	tests/compare-with-native.sh $(BUILD_DIR)/soucet $(I686_DIR)/soucet $(I686_LAUNCHER) </dev/null
	@echo "test-i686: passed"
