# What the Linux cross toolchains share: Debian's cross compiler for the
# target triple in LINUX_TRIPLE (packages g++-TRIPLE), its libraries in
# /usr/TRIPLE, and the qemu-user emulator in LINUX_QEMU (package qemu-user),
# which CTest starts each test program under.  Each toolchain file sets the
# processor and these two, and includes this.
set(CMAKE_SYSTEM_NAME Linux)

# GoogleTest's own project enables C as well.
set(CMAKE_C_COMPILER ${LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)

# Libraries and headers of the host (such as its amd64 GoogleTest) are of no
# use here: only the target's own, under /usr/TRIPLE.
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the target's dynamic loader and libraries under the
# cross compiler's library root, not among the host's.
find_program(SOUCET_QEMU ${LINUX_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOUCET_QEMU} -L /usr/${LINUX_TRIPLE})
