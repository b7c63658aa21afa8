# The two commands a newcomer needs: `make play` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
ROOT  := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
# The instrumented builds, each in a folder of its own.
ASAN_BUILD   ?= build-asan
TSAN_BUILD   ?= build-tsan
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps configure build programs format lint test play config bench fuzz clean

deps:
	@scripts/install-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_PROGRAMS_ONLY=OFF >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every C++ file of the tree, as the tree's own .clang-format lays it out.
CXX_FILES = git -C "$(ROOT)" ls-files -z '*.cpp' '*.h'

format:
	@cd "$(ROOT)" && $(CXX_FILES) | xargs -0 clang-format -i

# The layout checked (no file differs from what make format gives) and a build with every
# warning an error.
lint: deps
	@cd "$(ROOT)" && $(CXX_FILES) | xargs -0 clang-format --dry-run --Werror
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_PROGRAMS_ONLY=OFF \
	  -DKX_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The lint first; then every test in $(BUILD); then, built with AddressSanitizer and UndefinedBehaviorSanitizer in
# $(ASAN_BUILD), every test but the end-to-end ones of the real window; then the tests of the
# window machine's two threads built with ThreadSanitizer in $(TSAN_BUILD).
test: lint
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -E '^e2e_'
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target kx_window_threads_tests
	@cd $(TSAN_BUILD) && ctest --output-on-failure -L threads

# Only what playing needs: its packages, and the two programs with what they link.
programs:
	@scripts/install-deps.sh play
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_PROGRAMS_ONLY=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target kormivex kxcfg

# The game and its settings editor run in the folder make was started from. Where that folder has
# no kormivex.cfg, the shipped default (mode vga; keys w d s a, the arrows, i l k j, 8 6 5 4) is
# copied there first; an existing one is never overwritten. An end with a status of the
# program's own is reported, and is no error of make's.
run_here = @cd "$(CURDIR)" && "$(ROOT)scripts/play.sh" "$(abspath $(BUILD))/$(1)" \
	"$(ROOT)data/kormivex.cfg"

play: programs
	$(call run_here,kormivex)

config: programs
	$(call run_here,kxcfg)

# Benchmarks (a few minutes): figures printed and written to $(BUILD)/bench-results.md.
bench: build
	@scripts/run-benchmarks.sh $(BUILD)

# Fuzzing (a few minutes): each target of tests/fuzz, built with clang in $(FUZZ_BUILD), runs
# for $(FUZZ_SECONDS) s from its seed corpus; the executions and any crash of each are reported.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKX_PROGRAMS_ONLY=OFF -DKX_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kx_fuzz_targets
	@tests/fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
