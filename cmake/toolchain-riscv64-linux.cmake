# Builds soucet and its in-process test suite for 64-bit RISC-V Linux with
# Debian's cross compiler (package g++-riscv64-linux-gnu), run under
# qemu-riscv64.  The values are computed in the software 80-bit format.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SOUCET_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
