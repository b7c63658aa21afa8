#!/usr/bin/env bash
# With no display to open a window on, a program says so, its name first, and ends with
# status 1 before it runs: SDL's silent fallback to an invisible driver counts as no display,
# unless the user chose that driver.
#
#   no_display.sh PROGRAM NAME

source "$(dirname "$0")/lib.sh"
program=$1
name=$2
folder=$E2E_TMP

cd "$folder" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$folder" \
    "$program" </dev/null >out.txt 2>err.txt
e2e_expect "status with no display" 1 $?
message=$(grep "cannot open a window" err.txt)
case "$message" in
    "$name: cannot open a window: "?*) said=yes ;;
    *) said=no; cat err.txt >&2 ;;
esac
e2e_expect "'$name: cannot open a window: <reason>' on stderr ($message)" yes "$said"
e2e_expect "nothing on standard output" "" "$(cat out.txt)"
e2e_expect "no settings file written" no "$([ -e kormivex.cfg ] && echo yes || echo no)"

# A driver the user chose is used as chosen, even one that shows nothing: the program runs
# (and here waits for a key that never comes until SIGTERM ends it, with status 255).
SDL_VIDEODRIVER=offscreen timeout --preserve-status 2 "$program" </dev/null >/dev/null 2>err.txt
e2e_expect "status with SDL_VIDEODRIVER=offscreen, ended by SIGTERM" 255 $?

e2e_finish
