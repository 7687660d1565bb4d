# The Linux builds for other processors, made with Debian's cross compilers
# and run under qemu-user (this machine's kernel runs none of them itself):
#
#   make i686 / aarch64 / s390x / armhf / riscv64
#                   build-ARCH/soucet and its in-process suite, GoogleTest
#                   built from its sources for the target
#   make test-i686 / test-aarch64 / test-s390x / test-armhf / test-riscv64
#                   the in-process suite under qemu, the native end-to-end
#                   suite against the emulated program, and the byte-for-byte
#                   comparison with the native program
#
# i686 is 32-bit x86 with the x87 (g++-i686-linux-gnu, qemu-i386); aarch64
# (g++-aarch64-linux-gnu), s390x, which is big-endian (g++-s390x-linux-gnu),
# riscv64 (g++-riscv64-linux-gnu, qemu-riscv64) and 32-bit ARM with hard
# floating point (Debian's armhf: g++-arm-linux-gnueabihf, qemu-arm) compute
# in the software 80-bit format; on armhf its 128-bit integers are made of
# 64-bit halves.
GTEST_SOURCE_DIR ?= /usr/src/googletest
I686_DIR ?= build-i686
AARCH64_DIR ?= build-aarch64
S390X_DIR ?= build-s390x
ARMHF_DIR ?= build-armhf
RISCV64_DIR ?= build-riscv64

# The ELF header of each target's executables: class (1 32-bit, 2 64-bit),
# byte order (1 little-endian, 2 big-endian), then the two bytes of the
# machine number in that order (3 Intel 80386, 183 AArch64, 22 S/390,
# 40 ARM, 243 RISC-V).
I686_ELF = 1 1 3 0
AARCH64_ELF = 2 1 183 0
S390X_ELF = 2 2 0 22
ARMHF_ELF = 1 1 40 0
RISCV64_ELF = 2 1 243 0

# $(call linux_cross,arch,ARCH,triple,qemu)
define linux_cross
.PHONY: $(1) test-$(1)

$(1):
	cmake -S . -B $$($(2)_DIR) -DCMAKE_TOOLCHAIN_FILE=$$(CURDIR)/cmake/toolchain-$(1)-linux.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DSOUCET_GTEST_SOURCE_DIR=$$(GTEST_SOURCE_DIR)
	cmake --build $$($(2)_DIR) -j $$(JOBS)

# The end-to-end suite is the native test program; only the program it
# starts is the emulated one, which finds its libraries under /usr/$(3).
test-$(1): build $(1)
	test "$$$$(od -An -tu1 -j4 -N2 $$($(2)_DIR)/soucet | xargs) $$$$(od -An -tu1 -j18 -N2 $$($(2)_DIR)/soucet | xargs)" = "$$($(2)_ELF)"
	ctest --test-dir $$($(2)_DIR) --no-tests=error --output-on-failure -j $$(JOBS) </dev/null
	QEMU_LD_PREFIX=/usr/$(3) SOUCET_E2E_PROGRAM=$$(abspath $$($(2)_DIR))/soucet SOUCET_E2E_LAUNCHER=$(4) \
	    SOUCET_E2E_FAILING_MALLOC=$$(abspath $$($(2)_DIR))/tests/libsoucet_failing_malloc.so \
	    ctest --test-dir $$(BUILD_DIR) -R '^EndToEnd\.' --no-tests=error --output-on-failure -j $$(JOBS) </dev/null
	QEMU_LD_PREFIX=/usr/$(3) tests/compare-with-native.sh $$(BUILD_DIR)/soucet $$($(2)_DIR)/soucet $(4) </dev/null
	@echo "test-$(1): passed"
endef

$(eval $(call linux_cross,i686,I686,i686-linux-gnu,qemu-i386))
$(eval $(call linux_cross,aarch64,AARCH64,aarch64-linux-gnu,qemu-aarch64))
$(eval $(call linux_cross,s390x,S390X,s390x-linux-gnu,qemu-s390x))
$(eval $(call linux_cross,armhf,ARMHF,arm-linux-gnueabihf,qemu-arm))
$(eval $(call linux_cross,riscv64,RISCV64,riscv64-linux-gnu,qemu-riscv64))
