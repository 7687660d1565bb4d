# Builds soucet and its in-process test suite for 32-bit x86 Linux with
# Debian's i686 cross compiler (package g++-i686-linux-gnu; unlike
# g++-multilib it installs beside the other cross compilers).  This machine
# cannot run 32-bit programs itself, so CTest starts each test program under
# qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SOUCET_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
