#!/usr/bin/env bash
# A game controller steering player 1 in the window: one of SDL's virtual controllers,
# connected inside kormivex (VIRTUAL-PAD, preloaded), its d-pad pressed: player 1 turns right,
# up, then left into the wall; its A button then takes the results screen's Space.
#
#   pads.sh KORMIVEX DEFAULT-SETTINGS VIRTUAL-PAD

source "$(dirname "$0")/lib.sh"
kormivex=$1
settings=$2
virtual_pad=$3

e2e_start_display
shot=$E2E_TMP/shot.png
folder=$E2E_TMP/game
mkdir "$folder"
cp "$settings" "$folder/kormivex.cfg"
fifo=$E2E_TMP/pad
mkfifo "$fifo"

LD_PRELOAD=$virtual_pad KX_VIRTUAL_PAD_FIFO=$fifo e2e_start "$folder" "$kormivex" --integer-scaling
exec 3>"$fifo"
pad() { echo "$1" >&3; }
e2e_wait_window kormivex
e2e_wait_players_question
e2e_keys 2 Return
e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"

# Player 1 starts at (80,444) riding up; the pad turns it right.
sleep 0.3
pad right
sleep 1
e2e_shot "$shot"
e2e_expect_at_least "player 1's trail right of its start column (pixels)" 10 \
    "$(e2e_count_color "$shot" 640 480 82 300 200 145 00AA00)"
e2e_expect "player 2 rides on up, untouched by the pad" 0 \
    "$(e2e_count_color "$shot" 640 480 514 300 100 147 00AAAA)"
pad up
sleep 0.3
pad left
# Into the wall at x=4: the results screen, then the pad's A is the Space for the next round.
e2e_expect "player 1, steered by the pad into the wall, ended the round" yes \
    "$(e2e_wait_results "$shot" && echo yes)"
pad a
e2e_expect "the pad's A button started the next round" yes \
    "$(e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 && echo yes)"
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break" 255 "$E2E_STATUS"
exec 3>&-
e2e_finish
