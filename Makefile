# The two commands a newcomer needs: `make play` and `make test`.
# Each configuration has a build folder of its own beside this Makefile, so that no target
# changes what another built, and the targets work in any order from any folder. Each is a
# preset of CMakePresets.json (named after each folder below), so that `cmake --preset NAME`
# and an IDE get the same builds: the configure preset holds its cache variables, the build
# preset what make builds there, the test preset (default, asan, tsan) what make test runs.
# A folder variable below may name another folder for a preset: make then configures it there
# with -B, builds the preset's targets there (cmake --build --preset builds only in the
# preset's own folder: cmake/build_arguments.cmake reads the targets) and tests it there with
# ctest --test-dir.
ROOT  := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
JOBS  ?= $(shell nproc)
# Everything, the tests included (make build, make test, make bench): preset default.
BUILD ?= $(ROOT)build
# Only the two programs (make play, make config): preset play.
PLAY_BUILD ?= $(ROOT)build-play
# Everything, with every warning an error (make lint): preset lint.
LINT_BUILD ?= $(ROOT)build-lint
# What gets installed, without the tests (make install, make uninstall, make package): preset
# dist.
DIST_BUILD ?= $(ROOT)build-dist
# The instrumented builds: presets asan, tsan and fuzz.
ASAN_BUILD   ?= $(ROOT)build-asan
TSAN_BUILD   ?= $(ROOT)build-tsan
FUZZ_BUILD   ?= $(ROOT)build-fuzz
FUZZ_SECONDS ?= 60
# How long make test fuzzes each target past its seed corpus: enough to catch a harness that no
# longer matches the code.
TEST_FUZZ_SECONDS ?= 5
# The web page's build (preset web, its fonts' generator in WEB_BUILD/native: preset
# web-fontgen), its site, and where make web-play serves it.
WEB_BUILD ?= $(ROOT)build-web
PORT      ?= 8080
# Where make relay listens, on 127.0.0.1.
RELAY_PORT ?= 7777
# Emscripten finds its node modules there when the node on PATH is not Debian's own.
export NODE_PATH := /usr/share/nodejs
# Where make install puts the programs and their files; DESTDIR, if given, goes in front.
PREFIX ?= /usr/local

# $(call configure_preset,PRESET,FOLDER): configures FOLDER as PRESET says.
configure_preset = cd "$(ROOT)" && cmake --preset $(1) -B "$(abspath $(2))" >/dev/null
# $(call build_preset,PRESET,FOLDER): builds in FOLDER what PRESET builds, $(JOBS) at a time.
build_preset = cd "$(ROOT)" && cmake --build $$(cmake -DPRESET=$(1) -DFOLDER="$(abspath $(2))" \
  -P cmake/build_arguments.cmake) -j $(JOBS)
# $(call test_preset,PRESET,FOLDER[,OPTIONS]): runs in FOLDER the tests PRESET runs.
test_preset = cd "$(ROOT)" && ctest --preset $(1) --test-dir "$(abspath $(2))" $(3)

.PHONY: deps configure build build-installed programs format lint test play config bench fuzz \
  install uninstall package clean web web-play web-test relay

deps:
	@"$(ROOT)scripts/install-deps.sh" test

configure: deps
	@$(call configure_preset,default,$(BUILD))

build: configure
	@$(call build_preset,default,$(BUILD))

# Every C++ file of the tree, as the tree's own .clang-format lays it out.
CXX_FILES = git -C "$(ROOT)" ls-files -z '*.cpp' '*.h'
# Every shell script of the tree (scripts/ holds one Python script too).
SHELL_SCRIPTS = git -C "$(ROOT)" ls-files -z -- '*.sh' 'scripts/*' .ci/run ':!*.py'
# Every JavaScript, Python and HTML file of the tree.
JS_FILES   = git -C "$(ROOT)" ls-files -z -- '*.js' '*.mjs' '*.cjs'
PY_FILES   = git -C "$(ROOT)" ls-files -z -- '*.py'
HTML_FILES = git -C "$(ROOT)" ls-files -z -- '*.html'

format:
	@cd "$(ROOT)" && $(CXX_FILES) | xargs -0 clang-format -i

# The layout checked (no file differs from what make format gives); shellcheck's warnings and
# errors (.shellcheckrc) in every shell script; ESLint (eslint.config.js, installed in
# node_modules/ by npm ci from package-lock.json) on every JavaScript file, pyflakes on every
# Python one and HTML Tidy's errors and warnings on every page; a build with every compiler
# warning an error;
# then clang-tidy's naming and bugprone checks (.clang-tidy) on every C++ file of the tree that
# this build compiles (its compile_commands.json; the page's sources need emscripten, and the
# sources the build generates are not the tree's), $(JOBS) at a time. clang-tidy's own log is
# $(LINT_BUILD)/clang-tidy.log; only its findings are shown.
lint: deps
	@cd "$(ROOT)" && $(CXX_FILES) | xargs -0 clang-format --dry-run --Werror
	@cd "$(ROOT)" && $(SHELL_SCRIPTS) | xargs -0 shellcheck --severity=warning
	@cd "$(ROOT)" && npm ci --no-audit --no-fund --loglevel=error
	@cd "$(ROOT)" && $(JS_FILES) | xargs -0 -r node_modules/.bin/eslint --max-warnings=0
	@cd "$(ROOT)" && $(PY_FILES) | xargs -0 -r pyflakes3
	@cd "$(ROOT)" && $(HTML_FILES) | xargs -0 -r tidy -quiet -errors
	@$(call configure_preset,lint,$(LINT_BUILD))
	@$(call build_preset,lint,$(LINT_BUILD))
	@run-clang-tidy -p "$(LINT_BUILD)" -j $(JOBS) -quiet '^(?!$(abspath $(LINT_BUILD))/)$(ROOT)' \
	  >"$(LINT_BUILD)/clang-tidy.log" 2>&1; status=$$?; \
	  grep -v -e '^clang-tidy' -e ' warnings\? generated\.$$' "$(LINT_BUILD)/clang-tidy.log"; \
	  exit $$status

# The lint first; then every test in $(BUILD); then, built with AddressSanitizer and UndefinedBehaviorSanitizer in
# $(ASAN_BUILD), every test but the end-to-end ones of the real window; then the tests of the
# window machine's two threads and of a connection to a relay with its pump, built with
# ThreadSanitizer in $(TSAN_BUILD); then every fuzz target briefly (its seed corpus and
# $(TEST_FUZZ_SECONDS) s of mutation); then the web page's browser tests.
test: lint build
	@$(call test_preset,default,$(BUILD),-j $(JOBS))
	@$(call configure_preset,asan,$(ASAN_BUILD))
	@$(call build_preset,asan,$(ASAN_BUILD))
	@$(call test_preset,asan,$(ASAN_BUILD),-j $(JOBS))
	@$(call configure_preset,tsan,$(TSAN_BUILD))
	@$(call build_preset,tsan,$(TSAN_BUILD))
	@$(call test_preset,tsan,$(TSAN_BUILD))
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)
	@$(MAKE) --no-print-directory web-test

# Only what playing needs: its packages, and the two programs with what they link.
programs:
	@"$(ROOT)scripts/install-deps.sh" play
	@$(call configure_preset,play,$(PLAY_BUILD))
	@$(call build_preset,play,$(PLAY_BUILD))

# The game and its settings editor run in the folder make was started from. Where that folder has
# no kormivex.cfg, the shipped default (mode vga; keys w d s a, the arrows, i l k j, 8 6 5 4) is
# copied there first; an existing one is never overwritten. An end with a status of the
# program's own is reported, and is no error of make's.
run_here = @cd "$(CURDIR)" && "$(ROOT)scripts/play.sh" "$(PLAY_BUILD)/$(1)" \
	"$(ROOT)data/kormivex.cfg"

play: programs
	$(call run_here,kormivex)

config: programs
	$(call run_here,kxcfg)

# The web page: both programs built with Debian's emscripten in $(WEB_BUILD), and the whole
# static site in $(WEB_BUILD)/site (the fonts come from their generator, built for this machine
# in $(WEB_BUILD)/native).
web:
	@"$(ROOT)scripts/install-deps.sh" web
	@$(call configure_preset,web-fontgen,$(WEB_BUILD)/native)
	@$(call build_preset,web-fontgen,$(WEB_BUILD)/native)
	@cd "$(ROOT)" && emcmake cmake --preset web -B "$(abspath $(WEB_BUILD))" \
	  -DKX_FONTGEN="$(abspath $(WEB_BUILD))/native/pc/fonts/kx_fontgen" >/dev/null
	@$(call build_preset,web,$(WEB_BUILD))
	@echo "The site is in $(WEB_BUILD)/site/: copy that folder to any static web host."

# Serves the site on http://127.0.0.1:$(PORT)/ with the headers WebAssembly threads need.
web-play: web
	@"$(ROOT)scripts/serve-site.py" "$(WEB_BUILD)/site" $(PORT)

# The browser tests of the site, in Debian's headless Chromium; the network play ones speak to
# a kxrelay built in $(BUILD), with a kxsim from there following a page's game and a kormivex
# window from there (under Xvfb) hosting one.
web-test: web configure
	@cmake --build "$(BUILD)" -j $(JOBS) --target kxrelay kxsim kormivex
	@"$(ROOT)scripts/run-browser-tests.sh" "$(WEB_BUILD)/site" "$(BUILD)"

# The relay of network play on 127.0.0.1:$(RELAY_PORT), built with the tests in $(BUILD); it lets in
# the page make web-play serves. Ctrl-C stops it.
relay: configure
	@cmake --build "$(BUILD)" -j $(JOBS) --target kxrelay
	@"$(BUILD)/kxrelay" --listen 127.0.0.1:$(RELAY_PORT) \
	  --allow-origin http://127.0.0.1:$(PORT) --allow-origin http://localhost:$(PORT)

# Benchmarks (a few minutes), the web page's in Chromium too: figures printed and written to
# $(BUILD)/bench-results.md, to read beside the figures of record in BENCHMARKS.md.
bench: build web
	@"$(ROOT)scripts/run-benchmarks.sh" "$(BUILD)" "$(WEB_BUILD)/site"

# Fuzzing (a few minutes): each target of tests/fuzz, built with clang in $(FUZZ_BUILD), runs
# for $(FUZZ_SECONDS) s from its seed corpus; the executions and any crash of each are reported.
fuzz: deps
	@$(call configure_preset,fuzz,$(FUZZ_BUILD))
	@$(call build_preset,fuzz,$(FUZZ_BUILD))
	@"$(ROOT)tests/fuzz/run-fuzzers.sh" "$(FUZZ_BUILD)" $(FUZZ_SECONDS)

# What make install and make package need built: the installed programs (which start in the
# per-user folder where the folder they start in has no kormivex.cfg), the icons, the
# screenshots, the manual pages, without the tests.
build-installed:
	@"$(ROOT)scripts/install-deps.sh" dist
	@$(call configure_preset,dist,$(DIST_BUILD))
	@$(call build_preset,dist,$(DIST_BUILD))

# Installs under $(PREFIX), with DESTDIR in front if given; the files installed and the folders
# the install made are listed in $(DIST_BUILD)/install_record.txt, with the DESTDIR, and make
# uninstall (given the same DESTDIR) removes them. DESTDIR reaches both through the environment
# (make puts one given on its command line there), so no character of it means anything to a
# shell.
install: build-installed
	@"$(ROOT)scripts/install.sh" "$(DIST_BUILD)" "$(PREFIX)" "$(DIST_BUILD)/install_record.txt"

uninstall:
	@"$(ROOT)scripts/uninstall.sh" "$(DIST_BUILD)/install_record.txt"

# The Debian package, $(DIST_BUILD)/kormivex_VERSION_ARCH.deb.
package: build-installed
	@cd "$(DIST_BUILD)" && cpack

clean:
	rm -rf "$(BUILD)" "$(PLAY_BUILD)" "$(LINT_BUILD)" "$(DIST_BUILD)" "$(ASAN_BUILD)" \
	  "$(TSAN_BUILD)" "$(FUZZ_BUILD)" "$(WEB_BUILD)"
