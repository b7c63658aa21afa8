# The two commands a newcomer needs: `make play` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
ROOT  := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))

.PHONY: deps configure build test play config bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The game and its settings editor run in the folder make was started from. Where that folder has
# no kormivex.cfg, the shipped default (mode vga; keys w d s a, the arrows, i l k j, 8 6 5 4) is
# copied there first; an existing one is never overwritten.
define run_here
	@cd "$(CURDIR)" && { [ -e kormivex.cfg ] || [ -L kormivex.cfg ] || \
	  cp "$(ROOT)data/kormivex.cfg" kormivex.cfg; } && exec "$(abspath $(BUILD))/$(1)"
endef

play: build
	$(call run_here,kormivex)

config: build
	$(call run_here,kxcfg)

# Benchmarks (a few minutes): figures printed and written to $(BUILD)/bench-results.md.
bench: build
	@scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
