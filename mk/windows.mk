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
# The presets win64 and win32 build soucet.exe and its checks
# (tests/wine/CMakeLists.txt) with the mingw-w64 toolchain files; their tests
# are the PE header's processor and tests/wine/suite.sh under wine, beside
# the native build.
WIN64_DIR = build-win64
WIN32_DIR = build-win32

.PHONY: windows windows64 windows32 windows-checks windows32-checks test-windows test-win32

windows: windows64 windows32

windows64:
	cmake --preset win64
	cmake --build --preset win64

windows32:
	cmake --preset win32
	cmake --build --preset win32

# The checks are built with each executable.
windows-checks: windows64
windows32-checks: windows32

# Needs the native build as well: the end-to-end suite is a native test
# program, and the comparison runs the native program beside the Windows one.
test-windows: build windows64
	ctest --preset win64 </dev/null

test-win32: build windows32
	ctest --preset win32 </dev/null
