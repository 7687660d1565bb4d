# soucet: the two everyday commands, and the heavier checks.
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: all build run test check-sanitize fuzz bench windows clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Runs the program on the shipped example; it waits for Enter at the end.
run: build
	cd examples && ../$(BUILD_DIR)/soucet

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-*

# Further targets (sanitizer build, fuzzing, benchmarks, Windows build, Linux
# builds for other processors).
-include mk/*.mk
