#!/usr/bin/env bash
# The picture in the window, on a 1920x1080 desktop with no window manager: kxcfg's text screen
# fills the window at 4:3 with even rows; Alt+Enter makes the window cover the display with the
# whole picture in its middle, and Alt+Enter again puts it back.
#
#   picture.sh KXCFG

E2E_DESKTOP=1920x1080
source "$(dirname "$0")/lib.sh"
kxcfg=$1

e2e_start_display
folder=$E2E_TMP/run
mkdir "$folder"
e2e_start "$folder" "$kxcfg"
e2e_wait_window kxcfg
shot=$E2E_TMP/shot.png

# The largest 4:3 size within nine tenths of the desktop.
e2e_expect "window size" "1296x972" "${E2E_WIDTH}x${E2E_HEIGHT}"
eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW" | grep -E '^(X|Y)=')"
windowed_at="$X,$Y"

# The missing-file screen: "Ficheiro de configuração ..." on row 0, "Todas as teclas ..." on
# row 1, "especificadas, ..." on row 2, "do programa ..." on row 3. The letter e stands at
# (0,10), (1,10), (2,0), (2,3) and (3,13): rows 16 pixels tall, 38.9 in the window, so each
# cell's pixels fall on the window's rows at another phase. The e's column 3 is lit in three
# lines one pixel tall, its rows 5, 7 and 11. Repeated twice and filtered to 2.43 window rows,
# each line shows nearly the same light wherever it falls (the e's differ by 8 % at most here);
# repeated to 2 or 3 window rows instead, some lines are half as bright again as others.
#
# line_light ROW COLUMN LINE: the summed light of the window pixels that show the cell's column
# 3 from half a pixel above the line to half a pixel below it.
line_light() {
    local x=$(($2 * 8 + 3)) y=$(($1 * 16 + $3)) x0 x1 y0 y1
    e2e_place 640 400
    x0=$((E2E_TX + x * E2E_TW / 640)) x1=$((E2E_TX + (x + 1) * E2E_TW / 640))
    y0=$((E2E_TY + (2 * y - 1) * E2E_TH / 800)) y1=$((E2E_TY + (2 * y + 3) * E2E_TH / 800))
    convert "$shot" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -colorspace gray \
        -format "%[fx:int(255*mean*w*h+0.5)]" info:
}
even_rows() {
    local line first light cell
    for line in 5 7 11; do
        first=$(line_light 0 10 $line)
        e2e_expect_at_least "the e at (0,10): line $line lit (summed light)" 600 "$first"
        for cell in "1 10" "2 0" "2 3" "3 13"; do
            light=$(line_light $cell $line)
            e2e_expect "the e at (${cell/ /,}): line $line as light as at (0,10), within 12 %" yes \
                "$([ $((100 * light)) -ge $((88 * first)) ] &&
                    [ $((100 * light)) -le $((112 * first)) ] && echo yes)"
            [ -n "${E2E_QUIET:-}" ] || echo "   light $light against $first"
        done
    done
}
# The text fills the window from its left edge: the top stroke of row 0's F lights the
# window's first columns.
lit_in() {
    convert "$shot" -crop "$1" +repage -threshold 25% -format "%[fx:int(mean*w*h+0.5)]" info:
}
fills_window() {
    e2e_expect_at_least "row 0's F in the window's first 8 columns (lit pixels)" 4 \
        "$(lit_in 8x39+0+0)"
}
missing_file_screen() {
    e2e_expect_at_least "row 0 shown (light grey pixels)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 416 16 AAAAAA)"
    fills_window
    even_rows
}
e2e_until 10 "$shot" missing_file_screen

# Alt+Enter: the window covers the display (no window manager does it), and the picture is
# drawn for the size the window really has: 1440x1080 in the middle, black at either side.
e2e_keys alt+Return
covers_display() {
    e2e_measure_window
    e2e_expect "full screen: the window covers the display" 1920x1080 "${E2E_WIDTH}x${E2E_HEIGHT}"
    e2e_expect_at_least "full screen: row 0 where the picture's top left is (light grey)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 416 16 AAAAAA)"
    e2e_expect_at_least "full screen: row 0's F just right of the black (lit pixels)" 4 \
        "$(lit_in 8x54+240+0)"
    e2e_expect "full screen: black at the left (colours seen)" 1 \
        "$(convert "$shot" -crop 240x1080+0+0 +repage -format %c histogram:info: | wc -l)"
    e2e_expect "full screen: black at the right (colours seen)" 1 \
        "$(convert "$shot" -crop 240x1080+1680+0 +repage -format %c histogram:info: | wc -l)"
    even_rows
}
e2e_until 5 "$shot" covers_display
eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW" | grep -E '^(X|Y)=')"
e2e_expect "full screen: the window at the display's corner" "0,0" "$X,$Y"

# Alt+Enter again: the window as it was, the picture filling it.
e2e_keys alt+Return
windowed_again() {
    e2e_measure_window
    e2e_expect "windowed again: size" "1296x972" "${E2E_WIDTH}x${E2E_HEIGHT}"
    missing_file_screen
}
e2e_until 5 "$shot" windowed_again
eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW" | grep -E '^(X|Y)=')"
e2e_expect "windowed again: where it was" "$windowed_at" "$X,$Y"

e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break" 255 "$E2E_STATUS"
e2e_finish
