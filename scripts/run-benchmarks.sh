#!/usr/bin/env bash
# Runs the benchmarks and writes their figures to BUILD/bench-results.md (also printed), headed
# with the date, commit, machine and load they ran on; with SITE, the web page's too, in
# Debian's headless Chromium. BENCHMARKS.md keeps the figures of record, each section naming
# the section of bench-results.md to compare it with.
#   scripts/run-benchmarks.sh BUILD [SITE]
set -euo pipefail
build=${1:-build}
site=${2:-}
out="$build/bench-results.md"
cores=$(nproc)
load() { cut -d' ' -f1-3 /proc/loadavg; }
processor=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
commit=$(git -C "$(dirname "$0")/.." describe --always --dirty 2>/dev/null || echo "unknown")

spinners=()
stop_spinners() { for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done; spinners=(); }
trap stop_spinners EXIT

{
  echo "# Benchmarks ($(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, $(uname -m))"
  echo
  echo "Commit $commit; ${processor:-an unnamed processor}, $cores cores, $memory of memory;"
  echo "load average before: $(load)."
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
  # Each row is one round of one start of the game; the conditions: idle, every core but the
  # program's two spinning, and the program sharing its one core with a spinning process.
  spin_on() { taskset -c "$1" sh -c 'while :; do :; done' & spinners+=($!); }
  paced() {  # paced CONDITION COMMAND...: runs the command under the condition
    local condition=$1
    shift
    case $condition in
      idle) "$@" ;;
      "others spinning")
        for ((c = 2; c < cores; c++)); do spin_on "$c"; done
        taskset -c 0,1 "$@"
        stop_spinners ;;
      "one core with a spinner")
        spin_on 0
        taskset -c 0 "$@"
        stop_spinners ;;
    esac
  }
  conditions=(idle "others spinning" "one core with a spinner")
  echo "## Pace on the real clock (the real-time machines' processor, no window)"
  echo
  echo "Each row is one round of a start of the game (speed test, then rounds of players riding"
  echo "up); the clock starts at midnight with each start. Others spinning: the program on cores"
  echo "0 and 1, a spinning process on each other core. One core with a spinner: the program and a"
  echo "spinning process both on core 0."
  echo
  header=()
  for condition in "${conditions[@]}"; do
    for start in 1 2; do
      paced "$condition" "$build/bench/pace_bench" "${header[@]}" --condition "$condition, start $start" 2 4
      header=(--no-header)
    done
  done
  echo
  echo "## Pace in the window (under Xvfb): player 1's head in the video memory"
  echo
  header=()
  for condition in "${conditions[@]}"; do
    for start in 1 2; do
      paced "$condition" xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bench/window_pace" \
        "${header[@]}" --condition "$condition, start $start" 4 2
      header=(--no-header)
    done
  done
  echo
  echo "## Processor per screen in the window (under Xvfb, software GL), idle"
  echo
  bench/window_processor.sh "$(realpath "$build/kormivex")" "$(realpath "$build/kxcfg")" \
    "$(realpath data/kormivex.cfg)"
  echo
  echo "## The window: presentation cost per frame and key latency (under Xvfb)"
  echo
  echo '```'
  xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/window_bench" 3 200 2>&1
  echo '```'
  echo
  echo "## Key to pixel in the window (under Xvfb, software GL)"
  echo
  echo "A key press sent to the X server (XTEST) at a random moment, to player 1's head turned on"
  echo "the X display (read back from the server every half millisecond), in rounds for two; the"
  echo "window drawing its own pixels, then through OpenGL. Load average before: $(cut -d' ' -f1-3 /proc/loadavg)."
  echo
  xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bench/window_key_to_pixel" \
    --condition "the window's own drawing" 200
  env SDL_RENDER_DRIVER=opengl xvfb-run -a -s "-screen 0 1600x1200x24" \
    "$build/bench/window_key_to_pixel" --no-header --condition "OpenGL (SDL_RENDER_DRIVER=opengl)" 200
  echo
  echo "## Network play through a kxrelay on 127.0.0.1"
  echo
  bench/network/network_benchmarks.sh "$build"
  echo
  echo "### The same through the peer, a relay on node's ws package"
  echo
  bench/network/node_peer.sh "$build"
  echo
  bench/network/over_delayed_link.sh "$build"
  echo
  if [ -n "$site" ]; then
    echo "## The web page in headless Chromium: pace over several starts, keys, frames, processor per screen"
    echo
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
    KX_SITE=$site node bench/web/page_bench.js 3
    echo
    echo "The page's pace with a spinning process on every core but 0 and 1, the browser on those two:"
    echo
    paced "others spinning" env KX_SITE="$site" node bench/web/page_bench.js 2 pace
    echo
    echo "The site: $(du -sh --apparent-size "$site" | cut -f1) in $(find "$site" -type f | wc -l) files."
    echo
  fi
  echo "Load average after: $(load)."
} | tee "$out"
echo "Written to $out. Compare it with BENCHMARKS.md, the figures of record: each of its sections"
echo "gives the run it comes from (date, commit, load) and the section of $out to read beside it."
