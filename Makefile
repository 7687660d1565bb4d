# soucet: the two everyday commands, and the heavier checks.
#
# Every build is a preset of CMakePresets.json, in a directory of its own:
# `cmake --preset NAME && cmake --build --preset NAME && ctest --preset NAME`
# (doc/building.md); the targets here are short names for them.  make run
# and make test first install what they need (tools/need.sh).
BUILD_DIR = build
# The web presets' directory, and the node the web tests run under.
WEB_DIR = build-web
WEB_NODE = node
JOBS ?= 2
export CMAKE_BUILD_PARALLEL_LEVEL = $(JOBS)
export CTEST_PARALLEL_LEVEL = $(JOBS)

.PHONY: all build run test clean

all: build

build:
	tools/need.sh program </dev/null
	cmake --preset default
	cmake --build --preset default

# Runs the program on the shipped example; it waits for Enter at the end.
run: build
	cd examples && ../$(BUILD_DIR)/soucet

# The tests are required here: without GoogleTest, configuring fails.
test:
	tools/need.sh program test </dev/null
	cmake --preset default -DSOUCET_TESTS=ON
	cmake --build --preset default
	ctest --preset default

clean:
	rm -rf $(BUILD_DIR) build-*

# Further targets (sanitizer build, fuzzing, benchmarks, Windows build, Linux
# builds for other processors).
-include mk/*.mk
