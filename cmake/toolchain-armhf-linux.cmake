# Builds soucet and its in-process test suite for 32-bit ARM Linux with hard
# floating point (Debian's armhf, a Raspberry Pi running the 32-bit system)
# with Debian's cross compiler (package g++-arm-linux-gnueabihf), run under
# qemu-arm.  The values are computed in the software 80-bit format, with its
# 128-bit integers made of 64-bit halves (the compiler has no 128-bit type).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(SOUCET_PROCESSOR armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
# GCC notes every passing of some aggregates whose calling convention
# changed in GCC 7.1; nothing here is linked with code that old.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
