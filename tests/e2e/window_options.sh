#!/usr/bin/env bash
# The window options on kxcfg's command line: with --integer-scaling it opens at the largest
# whole multiple of 640x480 that fits the 1600x1200 desktop, and the text screen's rows are
# each shown twice (800 of its 960 rows; 1067 columns wide at 4:3), black around them and
# nothing blended, as they still are when the window grows; with --fullscreen and no window
# manager it covers the display, and Alt+Enter puts it back at its size; the mouse pointer is
# hidden over the picture in full screen and shown in the window, however often full screen
# goes on and off.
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
# and the nearest pixel blend nothing.
row0_shown() {
    e2e_expect_at_least "row 0 shown (light grey pixels)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 416 16 AAAAAA)"
}
only_grey_and_black() {
    e2e_expect "only light grey and black (other colours)" 0 \
        "$(convert "$shot" -format %c histogram:info: |
            awk '$3 != "#AAAAAA" && $3 != "#000000"' | wc -l)"
}

# --- Integer scaling: 1280x960, the text 1067x800 in its middle. ---
start_kxcfg --integer-scaling
e2e_expect "integer scaling: window size" "1280x960" "${E2E_WIDTH}x${E2E_HEIGHT}"
# whole_rows X Y: the text screen's 1067x800 at (X, Y), black around it, its row 0 shown, the F
# at its start right of the black, and each of its rows two equal window rows: halved and
# doubled again, the picture is the same.
whole_rows() {
    local x=$1 y=$2
    e2e_expect "$3: black left of the picture (colours seen)" 1 \
        "$(convert "$shot" -crop "${x}x${E2E_HEIGHT}+0+0" +repage -format %c histogram:info: |
            wc -l)"
    e2e_expect "$3: black above the picture (colours seen)" 1 \
        "$(convert "$shot" -crop "${E2E_WIDTH}x${y}+0+0" +repage -format %c histogram:info: |
            wc -l)"
    e2e_expect "$3: black below the picture (colours seen)" 1 \
        "$(convert "$shot" -crop "${E2E_WIDTH}x${y}+0+$((y + 800))" +repage \
            -format %c histogram:info: | wc -l)"
    row0_shown
    only_grey_and_black
    e2e_expect_at_least "$3: row 0's F just right of the black (light grey pixels)" 10 \
        "$(convert "$shot" -crop "14x32+$x+$y" +repage -format %c histogram:info: |
            awk '$3 == "#AAAAAA" { n += $1 } END { print n + 0 }')"
    convert "$shot" -crop "1067x800+$x+$y" +repage "$E2E_TMP/text.png"
    convert "$E2E_TMP/text.png" -sample 1067x400\! -sample 1067x800\! "$E2E_TMP/halved.png"
    e2e_expect "$3: every row shown twice (window pixels unlike their row's twin)" 0 \
        "$(compare -metric AE "$E2E_TMP/text.png" "$E2E_TMP/halved.png" null: 2>&1)"
}
e2e_until 10 "$shot" whole_rows 106 80 "at its size"
xdotool windowsize --sync "$E2E_WINDOW" 1500 1100
e2e_measure_window
# Still twice down, 1067x800 at (216,150), not filling the window as the sharp picture would.
e2e_until 5 "$shot" whole_rows 216 150 "grown"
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
