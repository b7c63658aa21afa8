#!/usr/bin/env bash
# kxcfg in its window with no settings file: real keystrokes through the menu (a capital letter,
# an arrow, Home and Alt+D at the key prompts, the graphics mode), then 0 Enter saves; the file's
# bytes and the exit status are checked, and the screen on the way.
#
#   kxcfg_window.sh KXCFG

source "$(dirname "$0")/lib.sh"
kxcfg=$1

e2e_start_display
folder=$E2E_TMP/run
mkdir "$folder"
e2e_start "$folder" "$kxcfg"
e2e_wait_window kxcfg

# The window opens at the largest 4:3 size within nine tenths of the 1600x1200 desktop.
e2e_expect "window size" "1440x1080" "${E2E_WIDTH}x${E2E_HEIGHT}"

# The missing-file screen: its first line in light grey on black, nothing on the last row.
shot=$E2E_TMP/shot.png
missing_file_screen() {
    e2e_expect_at_least "missing-file message on row 0 (light grey pixels)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 416 16 AAAAAA)"
    e2e_expect "last row blank" 0 "$(e2e_count_color "$shot" 640 400 0 384 640 16 AAAAAA)"
}
e2e_until 10 "$shot" missing_file_screen

# The window stays responsive while the program waits for a key in a busy loop: made smaller,
# it shows the picture at 4:3, 933x700 in the middle, with black at either side.
xdotool windowsize --sync "$E2E_WINDOW" 1000 700
e2e_measure_window
e2e_expect "resized window" "1000x700" "${E2E_WIDTH}x${E2E_HEIGHT}"
smaller_window() {
    e2e_expect_at_least "row 0 where the smaller window shows it (light grey pixels)" 250 \
        "$(e2e_count_color "$shot" 640 400 0 0 416 16 AAAAAA)"
    e2e_expect "black left of the centred picture (colours seen)" 1 \
        "$(convert "$shot" -crop 33x700+0+0 +repage -format %c histogram:info: | wc -l)"
    e2e_expect "black right of the centred picture (colours seen)" 1 \
        "$(convert "$shot" -crop 33x700+967+0 +repage -format %c histogram:info: | wc -l)"
}
e2e_until 5 "$shot" smaller_window
xdotool windowsize --sync "$E2E_WINDOW" 1440 1080
sleep 0.3
e2e_measure_window

# The menu's prompt "Escolha (1-5,9,0):" is on row 16; the answer is echoed after it, in the
# cell at column 18 (its glyph rows only: the cursor blinks below them).
prompt_lit() { e2e_count_color "$shot" 640 400 0 256 144 16 AAAAAA; }
answer_lit() { e2e_count_color "$shot" 640 400 144 256 8 12 AAAAAA; }
answer_echoed() {
    e2e_expect_at_least "menu prompt shown (light grey pixels)" 1 "$(prompt_lit)"
    e2e_expect_at_least "answer echoed after the prompt (light grey pixels)" 1 "$(answer_lit)"
}
menu_again() {
    e2e_expect_at_least "menu prompt shown again (light grey pixels)" 1 "$(prompt_lit)"
    e2e_expect "no answer typed yet" 0 "$(answer_lit)"
}
# answer DIGIT KEYS...: types the menu answer, sees it echoed, then the keys of the screen it
# opens, and waits for the menu to come back. (Keys typed faster than the program takes them
# would fill the 15-key buffer, and the BIOS drops what does not fit.)
answer() {
    e2e_keys "$1"
    e2e_until 5 "$shot" answer_echoed
    shift
    e2e_keys "$@"
    e2e_until 10 "$shot" menu_again
}

# The key that leaves the missing-file screen is the first key of the menu's answer.
# Player 1: Up is a capital W; Right takes the arrow's first byte (0) and Down its second (72),
# as the program reads a key at each prompt; Left is a.
answer 1 Return shift+w Up a
# Graphics mode 3 (800).
answer 5 Return 3 Return
# Player 2: i, then Home (0 for Right and 71 for Down), then a capital K.
answer 2 Return i Home shift+k
# Player 3, then save and leave: Alt+Enter is the window's (full screen and back) and reaches
# no prompt; Alt+D gives 0 and its scan code 32, and does not also type a d; then k and j.
# (picture.sh looks at the screen in full screen.) The keys after it need no waiting for: they
# wait in the buffer, in order, fewer than 15.
e2e_keys 3
e2e_until 5 "$shot" answer_echoed
e2e_keys Return alt+Return alt+Return alt+d k j 0 Return

e2e_wait_exit 10
e2e_expect "exit status" 0 "$E2E_STATUS"
expected=$E2E_TMP/expected.cfg
printf '800\r\nW\r\n\0\r\nH\r\na\r\ni\r\n\0\r\nG\r\nK\r\n\0\r\n \r\nk\r\nj\r\n' >"$expected"
for _ in $(seq 4); do printf '\0\r\n' >>"$expected"; done
if [ -f "$folder/kormivex.cfg" ]; then
    e2e_expect "kormivex.cfg bytes" "$(od -An -tu1 "$expected" | tr -s ' \n' ' ')" \
        "$(od -An -tu1 "$folder/kormivex.cfg" | tr -s ' \n' ' ')"
else
    e2e_fail "kormivex.cfg was not written"
fi
e2e_finish
