# Builds soucet and its in-process test suite for IBM Z Linux (s390x, a
# big-endian processor) with Debian's cross compiler (package
# g++-s390x-linux-gnu), run under qemu-s390x.  The values are computed in the
# software 80-bit format.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SOUCET_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
