# The set-up of a new machine by the two everyday commands alone.
#
#   make test-bare  make run and make test in a fresh Debian root that has
#                   make and git and nothing else (mmdebstrap, entered with
#                   chroot as root; Debian's mirror reachable):
#                   tests/bare-machine.sh, doc/building.md
.PHONY: test-bare

test-bare: build
	tests/bare-machine.sh $(BUILD_DIR) $(JOBS) </dev/null
