# The C++ style (.clang-format, clang-format 14):
#
#   make format        rewrites every C++ source of the project in place
#   make format-check  (mk/lint.mk) lists each C++ source the formatter would
#                      change, and fails if there is one
CLANG_FORMAT ?= $(firstword $(shell command -v clang-format clang-format-14 2>/dev/null) clang-format)
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.inc' 2>/dev/null)

.PHONY: format

format:
	$(CLANG_FORMAT) -i $(FORMAT_SOURCES)
