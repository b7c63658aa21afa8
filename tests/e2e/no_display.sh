#!/usr/bin/env bash
# With no display to open a window on, a program says so, its name first, and ends with
# status 1 before it runs: SDL's silent fallback to an invisible driver counts as no display,
# unless the user chose that driver.
#
#   no_display.sh PROGRAM NAME

program=$1
name=$2
failures=0
passes=0
folder=$(mktemp -d "${TMPDIR:-/tmp}/kx-nodisplay.XXXXXX")
trap 'rm -rf "$folder"' EXIT

check() {  # check WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
        passes=$((passes + 1))
    else
        echo "FAIL: $1: expected '$2', got '$3'" >&2
        failures=$((failures + 1))
    fi
}

cd "$folder" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$folder" \
    "$program" </dev/null >out.txt 2>err.txt
check "status with no display" 1 $?
message=$(grep "cannot open a window" err.txt)
case "$message" in
    "$name: cannot open a window: "?*) echo "ok: message: $message"; passes=$((passes + 1)) ;;
    *) echo "FAIL: no '$name: cannot open a window: <reason>' on stderr:" >&2
       cat err.txt >&2
       failures=$((failures + 1)) ;;
esac
check "nothing on standard output" "" "$(cat out.txt)"
check "no settings file written" no "$([ -e kormivex.cfg ] && echo yes || echo no)"

# A driver the user chose is used as chosen, even one that shows nothing: the program runs
# (and here waits for a key that never comes until SIGTERM ends it, with status 255).
SDL_VIDEODRIVER=offscreen timeout --preserve-status 2 "$program" </dev/null >/dev/null 2>err.txt
check "status with SDL_VIDEODRIVER=offscreen, ended by SIGTERM" 255 $?

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
