#!/usr/bin/env bash
# A program that ends with an error keeps its window: its last screen stays, with the report it
# wrote to standard output and its status over the bottom rows (white on blue), until a key or
# closing the window; the status is the program's, and the report still goes to standard
# output. A per-user folder that cannot be made is shown the same way.
#
#   end_report.sh KORMIVEX KXCFG DEFAULT-SETTINGS WM-CLOSE

source "$(dirname "$0")/lib.sh"
kormivex=$1
kxcfg=$2
settings=$3
wm_close=$4

e2e_start_display
shot=$E2E_TMP/shot.png

# Light grey and white text, and the notice's blue, on a text row (640x400 picture).
on_row() { e2e_count_color "$shot" 640 400 0 $(($2 * 16)) 640 16 "$1"; }
still_running() { kill -0 "$E2E_PID" 2>/dev/null && echo running || echo ended; }

# notice_shown LINES: the bottom LINES rows are the notice: blue with white text, nothing of
# the program's light grey.
notice_shown() {
    local row
    for row in $(seq $((25 - $1)) 24); do
        e2e_expect_at_least "row $row: the notice's blue" 5000 "$(on_row 0000AA "$row")"
        e2e_expect_at_least "row $row: the notice's white text" 200 "$(on_row FFFFFF "$row")"
    done
    e2e_expect "above the notice: no blue" 0 \
        "$(e2e_count_color "$shot" 640 400 0 0 640 $(((25 - $1) * 16)) 0000AA)"
}

# kormivex: a typo at the question for the number of players is run-time error 106.
question_kept() {
    notice_shown 2
    e2e_expect_at_least "the question still on row 4" 500 "$(on_row AAAAAA 4)"
}
game=0
start_typo() {
    game=$((game + 1))
    folder=$E2E_TMP/game-$game
    mkdir "$folder"
    cp "$settings" "$folder/kormivex.cfg"
    e2e_start "$folder" "$kormivex"
    e2e_wait_window kormivex
    e2e_wait_players_question
    e2e_keys x Return
    e2e_until 5 "$shot" question_kept
}
start_typo
sleep 1
e2e_expect "with the notice shown, the window waits for a key" running "$(still_running)"
e2e_keys space
e2e_wait_exit 5
e2e_expect "after a key: the program's status" 106 "$E2E_STATUS"
e2e_expect "the report on standard output" yes \
    "$(grep -Eqx 'Runtime error 106 at .+\.' "$E2E_TMP/program-out.log" && echo yes || echo no)"

# A stop signal while the report shows ends it at once, with the program's status all the same.
start_typo
kill -TERM "$E2E_PID"
e2e_wait_exit 5
e2e_expect "SIGTERM while the report shows: the program's status" 106 "$E2E_STATUS"

# kxcfg from the menu with a per-user folder that cannot be made (a file stands in its way):
# the reason shows in the window, and on stderr; closing the window ends it with status 1.
folder=$E2E_TMP/menu
mkdir "$folder"
: >"$folder/config"
e2e_start "$folder" env XDG_CONFIG_HOME="$folder/config" "$kxcfg" --user-folder
e2e_wait_window kxcfg
# The reason, 80 characters a row, and the status on a row of its own.
reason="kxcfg: cannot make the folder $folder/config/kormivex: Not a directory"
folder_failure_shown() { notice_shown $(((${#reason} + 79) / 80 + 1)); }
e2e_until 5 "$shot" folder_failure_shown
sleep 1
e2e_expect "with the folder's failure shown, the window waits" running "$(still_running)"
"$wm_close" "$E2E_WINDOW" || e2e_fail "could not ask the window to close"
e2e_wait_exit 5
e2e_expect "closing the window: the status of a folder that cannot be made" 1 "$E2E_STATUS"
e2e_expect "the reason on stderr" "$reason" "$(cat "$E2E_TMP/program-err.log")"
e2e_finish
