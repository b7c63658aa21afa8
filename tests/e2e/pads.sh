#!/usr/bin/env bash
# A game controller steering player 1 in the window: one of SDL's virtual controllers,
# connected inside kormivex (VIRTUAL-PAD, preloaded), its d-pad pressed: player 1 turns right,
# up, then left into the wall; its A button then takes the results screen's Space.
#
#   pads.sh KORMIVEX DEFAULT-SETTINGS VIRTUAL-PAD

source "$(dirname "$0")/lib.sh"
shot=$E2E_TMP/shot.png
e2e_round_with_pads 1 2 "$1" "$2" "$3"

# Player 1 starts at (80,444) riding up; the pad turns it right.
sleep 0.3
e2e_pad right
sleep 1
e2e_shot "$shot"
e2e_expect_at_least "player 1's trail right of its start column (pixels)" 10 \
    "$(e2e_count_color "$shot" 640 480 82 300 200 145 00AA00)"
e2e_expect "player 2 rides on up, untouched by the pad" 0 \
    "$(e2e_count_color "$shot" 640 480 514 300 100 147 00AAAA)"
e2e_pad up
sleep 0.3
e2e_pad left
# Into the wall at x=4: the results screen, then the pad's A is the Space for the next round.
e2e_expect "player 1, steered by the pad into the wall, ended the round" yes \
    "$(e2e_wait_results "$shot" && echo yes)"
e2e_pad a
e2e_expect "the pad's A button started the next round" yes \
    "$(e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 && echo yes)"
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break" 255 "$E2E_STATUS"
e2e_finish
