# The C++ style (.clang-format, clang-format 14):
#
#   make format        rewrites every C++ source of the project in place
#   make format-check  lists each C++ source the formatter would change, and
#                      fails if there is one
CLANG_FORMAT ?= $(firstword $(shell command -v clang-format clang-format-14 2>/dev/null) clang-format)
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.inc' 2>/dev/null)

.PHONY: format format-check

format:
	$(CLANG_FORMAT) -i $(FORMAT_SOURCES)

format-check:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "format-check: $(CLANG_FORMAT) not found (Debian: clang-format)"; exit 1; }
	@unformatted=0; \
	for f in $(FORMAT_SOURCES); do \
	    if ! $(CLANG_FORMAT) --dry-run --Werror $$f 2>/dev/null; then \
	        echo "format-check: $$f differs from .clang-format (make format)"; unformatted=1; \
	    fi; \
	done; \
	if [ $$unformatted -ne 0 ]; then exit 1; fi; \
	echo "format-check: every C++ source follows .clang-format"
