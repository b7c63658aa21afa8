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

# The window opens at the largest whole scale of 640x480 that fits the 1600x1200 desktop.
e2e_expect "window size" "1280x960" "${E2E_WIDTH}x${E2E_HEIGHT}"

# The missing-file screen: its first line in light grey on black, nothing on the last row.
shot=$E2E_TMP/shot.png
for _ in $(seq 50); do
    e2e_shot "$shot"
    [ "$(e2e_count_colour "$shot" 640 400 0 0 640 16 AAAAAA)" -gt 0 ] && break
    sleep 0.1
done
lit=$(e2e_count_colour "$shot" 640 400 0 0 416 16 AAAAAA)  # "Ficheiro de ... inexistente."
[ "$lit" -gt 500 ] || e2e_fail "the missing-file message is not on the first row ($lit pixels)"
e2e_expect "last row blank" 0 "$(e2e_count_colour "$shot" 640 400 0 384 640 16 AAAAAA)"

# The window stays responsive while the program waits for a key in a busy loop: made smaller,
# it shows the picture once, centred, with black around it.
xdotool windowsize --sync "$E2E_WINDOW" 1000 700
sleep 0.3
e2e_measure_window
e2e_expect "resized window" "1000x700" "${E2E_WIDTH}x${E2E_HEIGHT}"
e2e_shot "$shot"
lit=$(e2e_count_colour "$shot" 640 400 0 0 416 16 AAAAAA)
[ "$lit" -gt 250 ] || e2e_fail "the message is not where the smaller window shows row 0 ($lit)"
border=$(convert "$shot" -crop 180x700+0+0 +repage -format %c histogram:info: | wc -l)
e2e_expect "black left of the centred picture (colours seen)" 1 "$border"
xdotool windowsize --sync "$E2E_WINDOW" 1280 960
sleep 0.3
e2e_measure_window

# The key that leaves the missing-file screen is the first key of the menu's answer: "1" is
# echoed after the prompt "Escolha (1-5,9,0):" on row 16.
e2e_keys 1
echoed=0
for _ in $(seq 50); do
    e2e_shot "$shot"
    echoed=$(e2e_count_colour "$shot" 640 400 144 256 8 16 AAAAAA)
    [ "$echoed" -gt 0 ] && break
    sleep 0.1
done
[ "$echoed" -gt 0 ] || e2e_fail "the answer 1 is not echoed after the menu prompt"

# Player 1: Up is a capital W; Right takes the arrow's first byte (0) and Down its second (72),
# as the program reads a key at each prompt; Left is a.
e2e_keys Return shift+w Up a
# Graphics mode 3 (800).
e2e_keys 5 Return 3 Return
# Player 2: i, then Home (0 for Right and 71 for Down), then a capital K.
e2e_keys 2 Return i Home shift+k
# Player 3: Alt+Enter is the window's (it would toggle full screen) and reaches no prompt;
# Alt+D gives 0 and its scan code 32, and does not also type a d; then k and j.
e2e_keys 3 Return alt+Return alt+d k j
# Save and leave.
e2e_keys 0 Return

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
