#!/usr/bin/env bash
# Four game controllers at once in the window, each steering its own player: four of SDL's
# virtual controllers connected inside kormivex (VIRTUAL-PAD, preloaded), a round of four
# players, and each pad's d-pad pressed in turn, from the rightmost player to the leftmost
# (2, 3, 4, 1, by their start columns 512, 425, 275, 80): after each press, that player's
# trail goes right of its start column and the players not yet steered ride on up.
#
#   four_pads.sh KORMIVEX DEFAULT-SETTINGS VIRTUAL-PAD

source "$(dirname "$0")/lib.sh"
shot=$E2E_TMP/shot.png
e2e_round_with_pads 4 4 "$1" "$2" "$3"

# Each player's start column and colour; a player's trail right of its column (from two
# pixels on, to the border) shows that it turned right.
declare -A column=([1]=80 [2]=512 [3]=425 [4]=275)
declare -A color=([1]=00AA00 [2]=00AAAA [3]=AA0000 [4]=AA00AA)
right_of_start() {  # right_of_start PLAYER: its colour's pixels right of its start column
    local x=$((column[$1] + 2))
    e2e_count_color "$shot" 640 480 "$x" 200 $((636 - x)) 248 "${color[$1]}"
}
steered=()
check_steered() {
    local player
    for player in "${steered[@]}"; do
        e2e_expect_at_least "player $player, steered right by pad $player (pixels)" 3 \
            "$(right_of_start "$player")"
    done
    for player in 1 2 3 4; do
        [[ " ${steered[*]} " == *" $player "* ]] && continue
        e2e_expect "player $player, whose pad was not pressed yet, rides on up" 0 \
            "$(right_of_start "$player")"
    done
}

sleep 0.2
for player in 2 3 4 1; do
    e2e_pad "$player right"
    steered+=("$player")
    e2e_until 5 "$shot" check_steered
done
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break" 255 "$E2E_STATUS"
e2e_finish
