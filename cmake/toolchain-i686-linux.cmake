# Builds soucet and its in-process test suite for 32-bit x86 Linux with
# Debian's multilib compiler (packages g++-multilib, qemu-user).  This machine
# cannot run 32-bit programs itself, so CTest starts each test program under
# qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

# GoogleTest's own project enables C as well.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")

# Libraries of the host (such as its amd64 GoogleTest) are of no use here.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(SOUCET_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOUCET_QEMU_I386})
