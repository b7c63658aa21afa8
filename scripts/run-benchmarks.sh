#!/usr/bin/env bash
# Runs the benchmarks and writes their figures to BUILD/bench-results.md (also printed); with
# SITE, the web page's too, in Debian's headless Chromium.
#   scripts/run-benchmarks.sh BUILD [SITE]
set -euo pipefail
build=${1:-build}
site=${2:-}
out="$build/bench-results.md"
cores=$(nproc)

spinners=()
stop_spinners() { for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done; spinners=(); }
trap stop_spinners EXIT

{
  echo "# Benchmarks ($(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, $(uname -m))"
  echo
  echo "## Frame cost (RunFrame, speedCount 0, headless)"
  echo
  echo '```'
  "$build/bench/frame_bench" --benchmark_counters_tabular=true 2>/dev/null
  echo '```'
  echo
  echo "## Key scripts: parsing long lines, and the memory a parsed script takes"
  echo
  "$build/bench/key_script_bench"
  echo
  echo "## Pace on the real clock (speed test, then a round of players riding up)"
  echo
  echo "Each row is one start of the game; the clock starts at midnight with each."
  echo
  "$build/bench/pace_bench" --condition "idle, start 1" 2 4
  for run in 2 3 4; do
    "$build/bench/pace_bench" --no-header --condition "idle, start $run" 2 4
  done
  for run in 1 2; do
    taskset -c 0,1 "$build/bench/pace_bench" --no-header --condition "cores 0,1, start $run" 2 4
  done
  if [ "$cores" -gt 2 ]; then
    for ((c = 2; c < cores; c++)); do
      taskset -c "$c" sh -c 'while :; do :; done' &
      spinners+=($!)
    done
    for run in 1 2; do
      taskset -c 0,1 "$build/bench/pace_bench" --no-header \
        --condition "cores 0,1, the other $((cores - 2)) spinning, start $run" 2 4
    done
    stop_spinners
  fi
  echo
  echo "## The window: presentation cost per frame and key latency (under Xvfb)"
  echo
  echo '```'
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/window_bench" 3 200 2>&1
  echo '```'
  echo
  if [ -n "$site" ]; then
    echo "## The web page in headless Chromium: pace over several starts, keys, frames"
    echo
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
    KX_SITE=$site node bench/web/page_bench.js 3
    echo
    echo "The site: $(du -sh --apparent-size "$site" | cut -f1) in $(find "$site" -type f | wc -l) files."
    echo
  fi
} | tee "$out"
echo "Written to $out"
