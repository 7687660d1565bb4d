# Builds soucet and its in-process test suite for 64-bit ARM Linux with
# Debian's cross compiler (package g++-aarch64-linux-gnu), run under
# qemu-aarch64.  The values are computed in the software 80-bit format.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SOUCET_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
