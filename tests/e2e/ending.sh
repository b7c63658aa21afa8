#!/usr/bin/env bash
# The ways a program in its window ends other than its own: Ctrl+Break, closing the window (as a
# window manager asks it to), SIGINT and SIGTERM all end it at once with status 255, in the
# middle of a busy wait, and nothing is saved.
#
#   ending.sh KXCFG KORMIVEX DEFAULT-SETTINGS WM-CLOSE

source "$(dirname "$0")/lib.sh"
kxcfg=$1
kormivex=$2
settings=$3
wm_close=$4

e2e_start_display
shot=$E2E_TMP/shot.png
run=0

# Starts kxcfg in a fresh folder with no settings; waits for its missing-file screen.
start_kxcfg() {
    run=$((run + 1))
    folder=$E2E_TMP/run-$run
    mkdir "$folder"
    e2e_start "$folder" "$@" "$kxcfg"
    e2e_wait_window kxcfg
    e2e_wait_text_row "$shot" 0 50 "kxcfg showed no text"
}

# Player 1's key prompt, "Carregue na tecla para CIMA" (27 cells) alone on row 0: kxcfg looks
# at the keyboard in a busy loop there.
key_prompt_shown() {
    e2e_expect_at_least "key prompt on row 0 (light grey pixels)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 216 16 AAAAAA)"
    e2e_expect "nothing after the key prompt" 0 "$(e2e_count_color "$shot" 640 400 216 0 424 16 AAAAAA)"
    e2e_expect "nothing below the key prompt" 0 "$(e2e_count_color "$shot" 640 400 0 32 640 368 AAAAAA)"
}
to_key_prompt() {
    e2e_keys 1 Return
    e2e_until 5 "$shot" key_prompt_shown
}

expect_ended() {  # expect_ended WHAT
    e2e_wait_exit 5
    e2e_expect "$1: status" 255 "$E2E_STATUS"
    e2e_expect "$1: nothing saved" no "$([ -e "$folder/kormivex.cfg" ] && echo yes || echo no)"
}

start_kxcfg
e2e_keys ctrl+Pause
expect_ended "Ctrl+Break at kxcfg's missing-file screen"

start_kxcfg
to_key_prompt
e2e_keys ctrl+Pause
expect_ended "Ctrl+Break at kxcfg's key prompt"

start_kxcfg
to_key_prompt
"$wm_close" "$E2E_WINDOW" || e2e_fail "could not ask the window to close"
expect_ended "closing kxcfg's window at its key prompt"

start_kxcfg
to_key_prompt
kill -TERM "$E2E_PID"
expect_ended "SIGTERM at kxcfg's key prompt"

# A program started in the background by a script has SIGINT ignored; a terminal's has not.
start_kxcfg env --default-signal=INT
kill -INT "$E2E_PID"
expect_ended "SIGINT at kxcfg's missing-file screen"

# kormivex's window closed while it times the machine, a busy loop on the clock: its line
# "Testando velocidade do computador..." (36 cells) on row 0, and no question yet on row 4.
timing_shown() {
    e2e_expect_at_least "speed test's line on row 0 (light grey pixels)" 500 \
        "$(e2e_count_color "$shot" 640 400 0 0 288 16 AAAAAA)"
    e2e_expect "no question yet on row 4" 0 "$(e2e_count_color "$shot" 640 400 0 64 640 16 AAAAAA)"
}
run=$((run + 1))
folder=$E2E_TMP/run-$run
mkdir "$folder"
cp "$settings" "$folder/kormivex.cfg"
e2e_start "$folder" "$kormivex"
e2e_wait_window kormivex
e2e_until 5 "$shot" timing_shown
"$wm_close" "$E2E_WINDOW" || e2e_fail "could not ask the window to close"
e2e_wait_exit 5
e2e_expect "closing kormivex's window while it times the machine: status" 255 "$E2E_STATUS"
e2e_finish
