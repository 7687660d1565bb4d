# What both mingw-w64 toolchains share; each toolchain file sets the target
# triple in MINGW_TRIPLE and includes this.
set(CMAKE_SYSTEM_NAME Windows)

# The compiler of the win32 thread model: its C++ runtime's locks are the
# system's own, made when the process starts.  The posix model's come from
# winpthreads, which takes memory for a lock at its first use: when memory
# has run out, raising the out-of-memory failure then needed memory of its
# own (the C++ runtime's reserve for exceptions is behind such a lock), and
# the process died without a report.  The program has one thread.
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained console executable: no libgcc, libstdc++ or winpthread
# DLLs to ship beside it.  No link time in its header, so that the same
# sources give the same file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -mconsole -Wl,--no-insert-timestamp")
