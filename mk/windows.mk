# The Windows console executables, cross-built with mingw-w64, and their
# tests under wine.
#
#   make windows       build-win64/soucet.exe and build-win32/soucet.exe
#   make test-windows  the x87 mode check, the start with a null standard
#                      input, the fault sweep (a fault at every system call),
#                      the native-against-Windows comparison and the
#                      end-to-end suite, all run against
#                      build-win64/soucet.exe under wine
#   make test-win32    the same against build-win32/soucet.exe under 32-bit
#                      wine, and memory running out
#
# The 32-bit wine loader is a 32-bit Linux program.  On a kernel that runs no
# 32-bit x86 code itself, it runs through qemu-i386 registered with
# binfmt_misc (tests/wine/register-qemu-i386.sh, as root; .ci/run does it).
WIN64_DIR ?= build-win64
WIN32_DIR ?= build-win32
MINGW64_CXX ?= x86_64-w64-mingw32-g++-win32
MINGW32_CXX ?= i686-w64-mingw32-g++-win32
# The 64-bit programs are started by the 64-bit loader itself, so that
# test-windows needs no 32-bit code; `wine` starts the 32-bit ones.
WINE64 ?= $(firstword $(wildcard /usr/lib/wine/wine64) wine)
WINE32 ?= wine
WINDOWS_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DSOUCET_TESTS=OFF
WINDOWS_CHECK_FLAGS = -std=c++20 -O2 -Wall -Wextra -Wpedantic -static -static-libgcc -static-libstdc++

.PHONY: windows windows64 windows32 windows-checks windows32-checks test-windows test-win32

windows: windows64 windows32

windows64:
	cmake -S . -B $(WIN64_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw64.cmake $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WIN64_DIR) -j $(JOBS)

windows32:
	cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw32.cmake $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WIN32_DIR) -j $(JOBS)

# The checks of each executable, built with its compiler; the x87 mode check
# links the Windows platform layer of that build.
define windows_checks
	$(1) $(WINDOWS_CHECK_FLAGS) -Isrc tests/wine/fpu_mode_check.cpp $(2)/libsoucet_core.a \
	    -o $(2)/fpu_mode_check.exe
	$(1) $(WINDOWS_CHECK_FLAGS) -municode tests/wine/null_stdin_check.cpp \
	    -o $(2)/null_stdin_check.exe
	$(1) $(WINDOWS_CHECK_FLAGS) -municode tests/wine/fault_sweep.cpp -o $(2)/fault_sweep.exe
	$(1) $(WINDOWS_CHECK_FLAGS) -shared tests/wine/fault_hooks.cpp -o $(2)/fault_hooks.dll
endef

windows-checks: windows64
	$(call windows_checks,$(MINGW64_CXX),$(WIN64_DIR))

# Memory running out is checked for the 32-bit executable alone: it takes
# the whole address space from the program, which wine does in about a
# second for 2 GiB but not in minutes for the 128 TiB of a 64-bit process
# (wine keeps a protection byte for every page it reserves).
windows32-checks: windows32
	$(call windows_checks,$(MINGW32_CXX),$(WIN32_DIR))
	$(MINGW32_CXX) $(WINDOWS_CHECK_FLAGS) -municode tests/wine/memory_check.cpp \
	    -o $(WIN32_DIR)/memory_check.exe
	$(MINGW32_CXX) $(WINDOWS_CHECK_FLAGS) -shared tests/wine/exhaust_memory.cpp \
	    -o $(WIN32_DIR)/exhaust_memory.dll

# Needs the native build as well: the end-to-end suite is a native test
# program, and the comparison runs the native program beside the Windows one.
test-windows: build windows-checks
	tests/wine/check-pe-machine.sh $(WIN64_DIR)/soucet.exe x86-64
	SOUCET_WINE=$(WINE64) tests/wine/with-prefix.sh \
	    tests/wine/suite.sh $(BUILD_DIR) $(WIN64_DIR) $(JOBS) </dev/null

test-win32: build windows32-checks
	tests/wine/check-pe-machine.sh $(WIN32_DIR)/soucet.exe i386
	SOUCET_WINE=$(WINE32) tests/wine/with-prefix.sh \
	    tests/wine/suite.sh $(BUILD_DIR) $(WIN32_DIR) $(JOBS) </dev/null
