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
# The processors are those of cmake/processors.txt that this machine runs
# under qemu; each has a preset of its name (GoogleTest from Debian's
# sources, the toolchain file cmake/toolchain-NAME-linux.cmake), whose tests
# are the in-process suite and, beside the native build, the end-to-end
# suite, the comparison and the ELF header check (tests/held_to_native.cmake).
LINUX_CROSS := $(shell awk '!/^\#/ && NF && $$3 != "-" { print $$1 }' cmake/processors.txt)

# $(call linux_cross,name)
define linux_cross
.PHONY: $(1) test-$(1)

$(1):
	cmake --preset $(1)
	cmake --build --preset $(1)

# The end-to-end suite is the native test program; only the program it
# starts is the emulated one.
test-$(1): build $(1)
	ctest --preset $(1) </dev/null
	@echo "test-$(1): passed"
endef

$(foreach name,$(LINUX_CROSS),$(eval $(call linux_cross,$(name))))
# The presets' directories, as make dist takes them: I686_DIR = build-i686, ...
$(foreach name,$(LINUX_CROSS),$(eval $(shell echo $(name) | tr a-z A-Z)_DIR = build-$(name)))
