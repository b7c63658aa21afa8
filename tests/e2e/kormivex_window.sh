#!/usr/bin/env bash
# kormivex in its window with the shipped settings (mode "vga"; player 1 on w d s a): the
# player count typed at its question, the round's border and the players' start pixels in the
# screenshot, a player steered into a wall, and the round's result; then, with three players,
# the label of the one who hit the wall, and Ctrl+Break in the middle of a round.
#
#   kormivex_window.sh KORMIVEX DEFAULT-SETTINGS
#
# The game first times the machine for 3 seconds, starting on a second no later than :55.

source "$(dirname "$0")/lib.sh"
kormivex=$1
settings=$2

e2e_start_display
shot=$E2E_TMP/shot.png

# Starts the game in a fresh folder with the shipped settings and answers its question.
start_game() {
    local folder=$E2E_TMP/run-$1
    mkdir "$folder"
    cp "$settings" "$folder/kormivex.cfg"
    e2e_start "$folder" "$kormivex"
    e2e_wait_window kormivex
    # The question ("Quantos jogadores ...") on row 4 of the text screen, after the timing.
    local asked=0
    for _ in $(seq 150); do
        e2e_shot "$shot"
        asked=$(e2e_count_colour "$shot" 640 400 0 64 640 16 AAAAAA)
        [ "$asked" -gt 0 ] && break
        sleep 0.1
    done
    [ "$asked" -gt 0 ] || e2e_abort "the game never asked for the number of players"
    e2e_keys "$1" Return
    # The round opens the 640x480 graphics screen in the same window.
    e2e_wait_colour "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border at (4,4)"
}

# --- Two players: the border, the start pixels, steering into a wall. ---
start_game 2
e2e_expect "window size" "1280x960" "${E2E_WIDTH}x${E2E_HEIGHT}"
e2e_shot "$shot"
at() { e2e_colour_at "$shot" 640 480 "$1" "$2"; }
# The border: x=4 and x=636 from y=4 to 461, y=4 and y=461 between them, in white (15).
for point in 4,4 4,100 4,300 4,461 636,4 636,200 636,461 100,4 320,4 600,4 100,461 320,461 600,461; do
    e2e_expect "border at ($point)" FFFFFF "$(at "${point%,*}" "${point#*,}")"
done
for point in 3,200 5,200 635,200 637,200 320,3 320,5 320,460 320,462; do
    e2e_expect "beside the border at ($point)" 000000 "$(at "${point%,*}" "${point#*,}")"
done
# Player 1 starts at (80,444) in green (2), player 2 at (512,445) in cyan (3), both riding up:
# after the first frame the pixel above is theirs too, the one below never is.
e2e_expect "player 1 start" 00AA00 "$(at 80 444)"
e2e_expect "player 1 after the first frame" 00AA00 "$(at 80 443)"
e2e_expect "below player 1's start" 000000 "$(at 80 445)"
e2e_expect "player 2 start" 00AAAA "$(at 512 445)"
e2e_expect "player 2 after the first frame" 00AAAA "$(at 512 444)"
e2e_expect "below player 2's start" 000000 "$(at 512 446)"

# Player 1 turns left (a) into the wall at x=4: the round ends and the text screen comes back
# in the same window: "O vitorioso é o jogador 2!" on row 0, then "Jogador 1 - 0" and
# "Jogador 2 - 1" on rows 2 and 3.
e2e_keys a
ended=no
for _ in $(seq 100); do
    e2e_shot "$shot"
    if [ "$(e2e_colour_at "$shot" 640 480 4 4)" != FFFFFF ] &&
        [ "$(e2e_count_colour "$shot" 640 400 0 0 640 16 AAAAAA)" -gt 0 ]; then
        ended=yes
        break
    fi
    sleep 0.1
done
e2e_expect "the round ended on the text screen" yes "$ended"
e2e_measure_window
# The winner's number (row 0, column 24) must be drawn as the 2 of "Jogador 2" (row 3,
# column 8), not as the 1 of "Jogador 1" (row 2, column 8).
winner=$(e2e_cell_pattern "$shot" 0 24)
two=$(e2e_cell_pattern "$shot" 3 8)
one=$(e2e_cell_pattern "$shot" 2 8)
e2e_expect "the winner is player 2" "$two" "$winner"
[ "$one" != "$two" ] || e2e_fail "the cells of 1 and 2 look the same"
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break at the results" 255 "$E2E_STATUS"

# --- Three players: the label of the player who hit the wall, while the round goes on. ---
start_game 3
e2e_keys a
# "1 RIP" in player 1's green at (139,463), under the border.
label=0
for _ in $(seq 50); do
    e2e_shot "$shot"
    label=$(e2e_count_colour "$shot" 640 480 139 463 40 14 00AA00)
    [ "$label" -gt 0 ] && break
    sleep 0.1
done
[ "$label" -gt 40 ] || e2e_fail "no '1 RIP' label in green at (139,463) ($label pixels)"
colours=$(e2e_count_colour "$shot" 640 480 139 463 40 14 00AA00)
black=$(e2e_count_colour "$shot" 640 480 139 463 40 14 000000)
from=$(e2e_map 640 480 139 463)
to=$(e2e_map 640 480 178 476)
area=$(((${to% *} - ${from% *} + 1) * (${to#* } - ${from#* } + 1)))
e2e_expect "the label's area holds only its green and black" "$area" "$((colours + black))"
# The two others still ride: the round goes on until Ctrl+Break ends the game.
e2e_expect "still running with two riders" yes "$(kill -0 "$E2E_PID" 2>/dev/null && echo yes)"
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break in a round" 255 "$E2E_STATUS"
e2e_finish
