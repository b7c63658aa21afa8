#!/usr/bin/env bash
# The window options on kxcfg's command line: with --integer-scaling it opens at the largest
# whole multiple of 640x480 that fits the 1600x1200 desktop and keeps the picture at whole
# factors when the window grows; with --fullscreen and no window manager it covers the
# display, and Alt+Enter puts it back at its size; the mouse pointer is hidden over the
# picture in full screen and shown in the window, however often full screen goes on and off.
#
#   window_options.sh KXCFG POINTER-SHOWN

source "$(dirname "$0")/lib.sh"
kxcfg=$1
pointer_shown=$2
e2e_start_display
shot=$E2E_TMP/shot.png

# start_kxcfg OPTIONS...: kxcfg in a fresh folder, on its missing-file screen.
run=0
start_kxcfg() {
    run=$((run + 1))
    mkdir "$E2E_TMP/run-$run"
    e2e_start "$E2E_TMP/run-$run" "$kxcfg" "$@"
    e2e_wait_window kxcfg
}
# The missing-file screen's row 0 in light grey, all of it light grey or black: whole factors
# blend nothing.
row0_shown() {
    e2e_expect_at_least "row 0 shown (light grey pixels)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 416 16 AAAAAA)"
}
only_grey_and_black() {
    e2e_expect "only light grey and black (other colours)" 0 \
        "$(convert "$shot" -format %c histogram:info: |
            awk '$3 != "#AAAAAA" && $3 != "#000000"' | wc -l)"
}

# --- Integer scaling: 1280x960 at twice, black around it in a larger window. ---
start_kxcfg --integer-scaling
e2e_expect "integer scaling: window size" "1280x960" "${E2E_WIDTH}x${E2E_HEIGHT}"
integer_picture() {
    row0_shown
    only_grey_and_black
}
e2e_until 10 "$shot" integer_picture
xdotool windowsize --sync "$E2E_WINDOW" 1500 1100
e2e_measure_window
# Still twice, 1280x960 at (110,70), not filling the window as the sharp picture would.
grown() {
    e2e_expect "grown: black left of the picture (colours seen)" 1 \
        "$(convert "$shot" -crop 110x1100+0+0 +repage -format %c histogram:info: | wc -l)"
    e2e_expect "grown: black above the picture (colours seen)" 1 \
        "$(convert "$shot" -crop 1500x70+0+0 +repage -format %c histogram:info: | wc -l)"
    e2e_expect_at_least "grown: row 0's F just right of the black (light grey pixels)" 10 \
        "$(convert "$shot" -crop 16x32+110+70 +repage -format %c histogram:info: |
            awk '$3 == "#AAAAAA" { n += $1 } END { print n + 0 }')"
    only_grey_and_black
}
e2e_until 5 "$shot" grown
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "integer scaling: status after Ctrl+Break" 255 "$E2E_STATUS"

# --- Full screen from the start, with no window manager; Alt+Enter to a window. ---
start_kxcfg --fullscreen
fullscreen() {
    e2e_measure_window
    e2e_expect "full screen from the start: the window covers the display" 1600x1200 \
        "${E2E_WIDTH}x${E2E_HEIGHT}"
    row0_shown
}
# pointer_is WHAT STATE: the pointer, moved over the window, is shown or hidden there.
pointer_is() {
    xdotool mousemove --window "$E2E_WINDOW" 200 200
    e2e_expect "$1: the pointer" "$2" "$("$pointer_shown")"
}
e2e_until 5 "$shot" fullscreen
e2e_until 5 "$shot" pointer_is "full screen from the start" hidden
e2e_keys alt+Return
windowed() {
    e2e_measure_window
    e2e_expect "Alt+Enter: the window at its own size" 1440x1080 "${E2E_WIDTH}x${E2E_HEIGHT}"
    row0_shown
}
e2e_until 5 "$shot" windowed
e2e_until 5 "$shot" pointer_is "Alt+Enter to the window" shown
e2e_keys alt+Return
e2e_until 5 "$shot" pointer_is "Alt+Enter to full screen again" hidden
e2e_keys alt+Return
e2e_until 5 "$shot" pointer_is "Alt+Enter to the window again" shown
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "full screen: status after Ctrl+Break" 255 "$E2E_STATUS"
e2e_finish
