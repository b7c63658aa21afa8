#!/usr/bin/env bash
# What make play and make install / make package need, and no more: their package lists hold
# no test tool, and their configurations configure with the test frameworks out of reach.
#
#   what_each_target_needs.sh CHECKOUT

set -uo pipefail
checkout=$1
failures=0
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx-needs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Packages only the tests, benchmarks, fuzzers or package checks need.
test_only=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang clang-format xvfb xdotool
    lintian appstream desktop-file-utils nftables vde-switch vde-wirefilter pyflakes3 tidy)
for task in play dist; do
    packages=$("$checkout/scripts/install-deps.sh" "$task" --list) || fail "$task: no package list"
    for p in "${test_only[@]}"; do
        grep -qx "$p" <<<"$packages" && fail "$task installs the test tool $p"
    done
done
# Playing needs no PNG library: only the headless machine writes PNGs.
grep -qx libpng-dev <<<"$("$checkout/scripts/install-deps.sh" play --list)" &&
    fail "play installs libpng-dev"

# configure TASK ARGS...: the configuration of CMakePresets.json's preset TASK, which make
# uses, succeeds with GoogleTest and Google Benchmark (and, for playing, libpng) hidden from
# CMake.
configure() {
    local task=$1
    shift
    (cd "$checkout" && cmake --preset "$task" -B "$tmp/$task" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "$@") >"$tmp/$task.log" 2>&1 ||
        { cat "$tmp/$task.log" >&2; fail "the $task configuration needs a test framework"; }
}
configure play -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
configure dist

if [ "$failures" -eq 0 ]; then echo "ok: play and dist need no test tool"; fi
[ "$failures" -eq 0 ]
