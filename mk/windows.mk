# The Windows console executables, cross-built with mingw-w64, and their
# tests under wine.
#
#   make windows       build-win64/soucet.exe and build-win32/soucet.exe
#   make test-windows  the x87 mode check, the native-against-Windows
#                      comparison and the end-to-end suite, all run against
#                      build-win64/soucet.exe under wine
#
# The 32-bit executable is built but not run: this machine cannot run 32-bit
# code.
WIN64_DIR ?= build-win64
WIN32_DIR ?= build-win32
MINGW64_CXX ?= x86_64-w64-mingw32-g++-posix
WINDOWS_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DSOUCET_TESTS=OFF

.PHONY: windows windows64 windows32 windows-checks test-windows

windows: windows64 windows32

windows64:
	cmake -S . -B $(WIN64_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw64.cmake $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WIN64_DIR) -j $(JOBS)

windows32:
	cmake -S . -B $(WIN32_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-mingw32.cmake $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WIN32_DIR) -j $(JOBS)

# The x87 mode check links the Windows platform layer from the 64-bit build.
windows-checks: windows64
	$(MINGW64_CXX) -std=c++20 -O2 -Wall -Wextra -Wpedantic -Isrc \
	    tests/wine/fpu_mode_check.cpp $(WIN64_DIR)/libsoucet_core.a \
	    -static -static-libgcc -static-libstdc++ -o $(WIN64_DIR)/fpu_mode_check.exe
	$(MINGW64_CXX) -std=c++20 -O2 -Wall -Wextra -Wpedantic -municode \
	    tests/wine/null_stdin_check.cpp \
	    -static -static-libgcc -static-libstdc++ -o $(WIN64_DIR)/null_stdin_check.exe

# Needs the native build as well: the end-to-end suite is a native test
# program, and the comparison runs the native program beside the Windows one.
test-windows: build windows-checks
	tests/wine/with-prefix.sh tests/wine/suite.sh $(BUILD_DIR) $(WIN64_DIR) $(JOBS) </dev/null
