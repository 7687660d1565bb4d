# What the Linux cross toolchains share: Debian's cross compiler for the
# processor's target triple (packages g++-TRIPLE), its libraries in
# /usr/TRIPLE, and its qemu-user emulator (package qemu-user), which CTest
# starts each test program under; both from the list of processors
# (cmake/processors.txt).  Each toolchain file names the processor in
# SOUCET_PROCESSOR, sets CMake's name for it, and includes this.
set(CMAKE_SYSTEM_NAME Linux)
include(${CMAKE_CURRENT_LIST_DIR}/processor.cmake)
set(LINUX_TRIPLE ${SOUCET_PROCESSOR_TRIPLE})
if(NOT SOUCET_PROCESSOR_TRIPLE)
  message(FATAL_ERROR "${SOUCET_PROCESSOR}: not in cmake/processors.txt")
endif()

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
find_program(SOUCET_QEMU qemu-${SOUCET_PROCESSOR_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOUCET_QEMU} -L /usr/${LINUX_TRIPLE})
