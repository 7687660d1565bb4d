# The linters, each on every file of its kind that git tracks (CI runs make
# lint before the tests):
#
#   make lint          all four below
#   make format-check  every C++ source (.cpp, .h, .inc) as .clang-format has
#                      it; make format rewrites them
#   make lint-shell    shellcheck (.shellcheckrc) on every shell script: a .sh
#                      file, or one whose #! line names sh, bash, dash or ksh
#   make lint-js       ESLint (eslint.config.js) and Prettier (.prettierrc.json)
#                      on every JavaScript file; make lint-js-fix applies
#                      what they can fix themselves
#   make lint-selftest tests/lint/check_lint.sh: each check above fails on a
#                      planted fault, on an empty list and outside git
#
# Each check takes its list from git ls-files and stops with an error when
# there is no list (outside a git checkout) or when the list is empty: a
# check that passes on nothing says nothing.  shellcheck runs at its default
# severity (style), which also reports unquoted expansions.  ESLint and
# Prettier are the versions of package-lock.json, installed by npm ci into
# node_modules/ when that is missing or older than the lock file.

LINT_NODE_TOOLS = node_modules/.package-lock.json

.PHONY: lint format-check lint-shell lint-js lint-js-fix lint-selftest

lint: format-check lint-shell lint-js lint-selftest

# $(call lint_files,CHECK,COMMAND): runs COMMAND (one listing files from git)
# into $files, stopping the recipe when it fails or lists nothing.
lint_files = files=$$($(2)) || { echo "$(1): no file list: git ls-files failed (the checks take their files from git: run them in a git checkout)" >&2; exit 1; }; \
	if [ -z "$$files" ]; then echo "$(1): no file to check: git tracks none of its kind" >&2; exit 1; fi

LINT_CPP_LIST = git ls-files -- '*.cpp' '*.h' '*.inc'
# Every tracked file named *.sh or whose first line is a shell's #! line.
LINT_SHELL_LIST = all=$$(git ls-files) && { printf '%s\n' "$$all" | grep '\.sh$$'; \
	printf '%s\n' "$$all" | grep -v '\.sh$$' | xargs -r -d '\n' awk 'FNR == 1 { if ($$0 ~ /^\#!(.*\/|\/usr\/bin\/env +)(ba|da|k)?sh( |$$)/) print FILENAME; nextfile }'; } | sort
LINT_JS_LIST = git ls-files -- '*.js' '*.mjs' '*.cjs'

format-check:
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "format-check: $(CLANG_FORMAT) not found (Debian: clang-format)" >&2; exit 1; }
	@$(call lint_files,format-check,$(LINT_CPP_LIST)); \
	unformatted=0; count=0; \
	for f in $$files; do \
	    count=$$((count + 1)); \
	    if ! $(CLANG_FORMAT) --dry-run --Werror "$$f" 2>/dev/null; then \
	        echo "format-check: $$f differs from .clang-format (make format)"; unformatted=1; \
	    fi; \
	done; \
	if [ $$unformatted -ne 0 ]; then exit 1; fi; \
	echo "format-check: all $$count C++ sources follow .clang-format"

lint-shell:
	@command -v shellcheck >/dev/null || { echo "lint-shell: shellcheck not found (Debian: shellcheck)" >&2; exit 1; }
	@$(call lint_files,lint-shell,$(LINT_SHELL_LIST)); \
	shellcheck $$files && echo "lint-shell: shellcheck finds nothing in the $$(echo "$$files" | wc -l) shell scripts"

$(LINT_NODE_TOOLS): package.json package-lock.json
	@command -v npm >/dev/null || { echo "lint-js: npm not found (Debian: npm, or node's own)" >&2; exit 1; }
	npm ci --no-audit --no-fund </dev/null
	touch $@

# Plain text whatever the environment: with CI set, both tools colour their
# findings, and the names in them no longer read as plain file names.
lint-js: $(LINT_NODE_TOOLS)
	@$(call lint_files,lint-js,$(LINT_JS_LIST)); \
	status=0; \
	node_modules/.bin/eslint --no-color --max-warnings 0 $$files || status=1; \
	node_modules/.bin/prettier --no-color --check $$files || status=1; \
	if [ $$status -ne 0 ]; then echo "lint-js: make lint-js-fix fixes what the tools can" >&2; exit 1; fi; \
	echo "lint-js: ESLint and Prettier find nothing in the $$(echo "$$files" | wc -l) JavaScript files"

lint-js-fix: $(LINT_NODE_TOOLS)
	@$(call lint_files,lint-js-fix,$(LINT_JS_LIST)); \
	node_modules/.bin/prettier --write $$files && node_modules/.bin/eslint --fix $$files

lint-selftest: $(LINT_NODE_TOOLS)
	tests/lint/check_lint.sh
