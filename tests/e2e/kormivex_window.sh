#!/usr/bin/env bash
# kormivex in its window with the shipped settings (mode "vga"; player 1 on w d s a): the
# player count typed at its question, the round's border and the players' start pixels in the
# screenshot, a player steered into a wall, and the round's result; then, with three players,
# the label of the one who hit the wall, and Ctrl+Break in the middle of a round; then the
# border of the "ega" (640x350, stretched to 4:3) and "800" modes in the same window, each
# filling it at 4:3.
#
#   kormivex_window.sh KORMIVEX DEFAULT-SETTINGS
#
# The game first times the machine for 3 seconds, starting on a second no later than :55.

source "$(dirname "$0")/lib.sh"
kormivex=$1
settings=$2

e2e_start_display
shot=$E2E_TMP/shot.png

# start_game PLAYERS [MODE]: starts the game in a fresh folder with the shipped settings (their
# mode replaced by MODE, if given), answers its question and waits for the round's border.
run=0
start_game() {
    run=$((run + 1))
    local folder=$E2E_TMP/run-$run mode=${2:-vga}
    mkdir "$folder"
    sed "1s/^vga/$mode/" "$settings" >"$folder/kormivex.cfg"
    picture_width=640 picture_height=480
    [ "$mode" = ega ] && picture_height=350
    [ "$mode" = 800 ] && picture_width=800 picture_height=600
    e2e_start "$folder" "$kormivex"
    e2e_wait_window kormivex
    # The question ("Quantos jogadores ...") on row 4 of the text screen, after the timing.
    e2e_wait_players_question
    e2e_keys "$1" Return
    # The round opens the graphics screen in the same window.
    local deadline=$((SECONDS + 10))
    until e2e_shot "$shot" && [ "$(lit 4 4)" = lit ]; do
        [ $SECONDS -lt $deadline ] && kill -0 "$E2E_PID" 2>/dev/null ||
            e2e_abort "no round's border at (4,4) in mode $mode"
        sleep 0.1
    done
}

at() { e2e_color_at "$shot" $picture_width $picture_height "$1" "$2"; }
level() { e2e_level_at "$shot" $picture_width $picture_height "$1" "$2"; }
lit() { [ "$(level "$1" "$2")" -ge 160 ] && echo lit || echo "dark ($(level "$1" "$2"))"; }
dark() { [ "$(level "$1" "$2")" -le 96 ] && echo dark || echo "lit ($(level "$1" "$2"))"; }

# The round's border in white (15): x=4 and x=width-4 from y=4 to height-19, and y=4 and
# y=height-19 between them; black on either side of it. Where the scale puts them: the
# picture fills the window, 1.8 times over for 800x600, so its one-pixel lines are blended
# with their black neighbours, brighter than 5/8 white where they are and darker than 3/8
# beside them; the modes repeated twice or more show them pure white.
check_border() {
    local w=$picture_width h=$picture_height point
    local bottom=$((h - 19)) right=$((w - 4)) mid=$((w / 2))
    for point in 4,4 4,$((h / 4)) 4,$((h / 2)) 4,$bottom $right,4 $right,$((h / 3)) $right,$bottom \
        $((w / 6)),4 $mid,4 $((w - 40)),4 $((w / 6)),$bottom $mid,$bottom $((w - 40)),$bottom; do
        e2e_expect "$w x $h: border at ($point)" lit "$(lit "${point%,*}" "${point#*,}")"
    done
    for point in 3,$((h / 2)) 5,$((h / 2)) $((right - 1)),$((h / 2)) $((right + 1)),$((h / 2)) \
        $mid,3 $mid,5 $mid,$((bottom - 1)) $mid,$((bottom + 1)); do
        e2e_expect "$w x $h: beside the border at ($point)" dark "$(dark "${point%,*}" "${point#*,}")"
    done
}

# --- Two players: the border, the start pixels, steering into a wall. ---
start_game 2
e2e_expect "window size" "1440x1080" "${E2E_WIDTH}x${E2E_HEIGHT}"
# Player 1 starts at (80,444) in green (2), player 2 at (512,445) in cyan (3), both riding up:
# after the first frame the pixel above is theirs too, the one below never is.
first_round() {
    check_border
    e2e_expect "player 1 start" 00AA00 "$(at 80 444)"
    e2e_expect "player 1 after the first frame" 00AA00 "$(at 80 443)"
    e2e_expect "below player 1's start" 000000 "$(at 80 445)"
    e2e_expect "player 2 start" 00AAAA "$(at 512 445)"
    e2e_expect "player 2 after the first frame" 00AAAA "$(at 512 444)"
    e2e_expect "below player 2's start" 000000 "$(at 512 446)"
}
e2e_until 5 "$shot" first_round

# Player 1 turns left (a) into the wall at x=4: the round ends and the text screen comes back
# in the same window: "O vitorioso é o jogador 2!" on row 0, then "Jogador 1 - 0" and
# "Jogador 2 - 1" on rows 2 and 3.
e2e_keys a
e2e_expect "the round ended on the text screen" yes "$(e2e_wait_results "$shot" && echo yes)"
e2e_measure_window
# The winner's number (row 0, column 24) must be drawn as the 2 of "Jogador 2" (row 3,
# column 8), not as the 1 of "Jogador 1" (row 2, column 8).
winner_is_2() {
    local winner two one
    winner=$(e2e_cell_pattern "$shot" 0 24)
    two=$(e2e_cell_pattern "$shot" 3 8)
    one=$(e2e_cell_pattern "$shot" 2 8)
    e2e_expect "the winner is player 2" "$two" "$winner"
    e2e_expect "the cells of 1 and 2 differ" yes "$([ "$one" != "$two" ] && echo yes)"
}
e2e_until 5 "$shot" winner_is_2
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break at the results" 255 "$E2E_STATUS"

# --- Three players: the label of the player who hit the wall, while the round goes on. ---
start_game 3
e2e_keys a
# "1 RIP" in player 1's green at (139,463), under the border, and nothing else there: green,
# black and, where the filter meets their edges, greens between them.
label() {
    local green from to others
    green=$(e2e_count_color "$shot" 640 480 139 463 40 14 00AA00)
    from=$(e2e_map 640 480 139 463)
    to=$(e2e_map 640 480 178 476)
    others=$(convert "$shot" -crop "$((${to% *} - ${from% *} + 1))x$((${to#* } - ${from#* } + 1))+${from% *}+${from#* }" \
        +repage -format %c histogram:info: | awk '$3 !~ /^#00[0-9A-F][0-9A-F]00$/' | wc -l)
    e2e_expect_at_least "'1 RIP' in green at (139,463) (pixels)" 40 "$green"
    e2e_expect "the label's area holds only greens and black (other colours)" 0 "$others"
}
e2e_until 5 "$shot" label
# The two others still ride: the round goes on until Ctrl+Break ends the game.
e2e_expect "still running with two riders" yes "$(kill -0 "$E2E_PID" 2>/dev/null && echo yes)"
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "status after Ctrl+Break in a round" 255 "$E2E_STATUS"

# --- The other modes in the same window: EGA's 640x350 stretched to 4:3, and 800x600 filling
# the window made for the text screen. ---
start_game 2 ega
e2e_until 5 "$shot" check_border
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "ega: status after Ctrl+Break" 255 "$E2E_STATUS"

start_game 2 800
e2e_measure_window
e2e_expect "800: the window keeps its size" "1440x1080" "${E2E_WIDTH}x${E2E_HEIGHT}"
e2e_until 5 "$shot" check_border
e2e_keys ctrl+Pause
e2e_wait_exit 5
e2e_expect "800: status after Ctrl+Break" 255 "$E2E_STATUS"
e2e_finish
