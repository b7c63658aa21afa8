#!/usr/bin/env bash
# What the window's programs cost a processor on each of their screens, read from /proc: the
# whole process, the program's thread (kx-program), the window's thread (the main one) and the
# software GL driver's threads (llvmpipe), each in % of one core over SECONDS on the screen.
# Runs the real kxcfg and kormivex under Xvfb of its own, with real keys (the end-to-end
# tests' tools). Prints a markdown table.
#
#   window_processor.sh KORMIVEX KXCFG SETTINGS [SECONDS]      (default 6)

source "$(dirname "$0")/../tests/e2e/lib.sh"
kormivex=$1
kxcfg=$2
settings=$3
seconds=${4:-6}
hz=$(getconf CLK_TCK)
export LC_ALL=C

e2e_start_display
shot=$E2E_TMP/shot.png

# ticks PID: one line per thread, "TID NAME TICKS" (user and system time, in clock ticks).
ticks() {
    local stat line name rest
    for stat in /proc/"$1"/task/*/stat; do
        read -r line <"$stat" 2>/dev/null || continue
        name=${line#*(}
        name=${name%)*}
        rest=${line##*) }
        # After the name: state is field 1, utime field 12, stime field 13.
        set -- $rest
        echo "$(basename "$(dirname "$stat")") ${name// /_} $((${12} + ${13}))"
    done
}

# measure SCREEN: the row of the program now running ($E2E_PID) on SCREEN, over $seconds.
measure() {
    local before after
    before=$(ticks "$E2E_PID")
    local whole0
    whole0=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' /proc/"$E2E_PID"/stat)
    sleep "$seconds"
    after=$(ticks "$E2E_PID")
    local whole1
    whole1=$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' /proc/"$E2E_PID"/stat)
    # Each thread's ticks over the span, summed by kind.
    join -a 2 -o 2.1,2.2,1.3,2.3 -e 0 <(echo "$before" | sort) <(echo "$after" | sort) |
        awk -v pid="$E2E_PID" -v screen="$1" -v hz="$hz" -v s="$seconds" \
            -v whole=$((whole1 - whole0)) '
            { d = $4 - $3
              if ($2 == "kx-program") program += d
              else if ($1 == pid) window += d
              else if ($2 ~ /^llvmpipe/) gl += d
              else other += d }
            function pc(t) { return sprintf("%.1f %%", 100 * t / hz / s) }
            END { printf "| %s | %s | %s | %s | %s | %s |\n", screen, pc(whole), pc(program),
                         pc(window), pc(gl), pc(other) }'
}

echo "| screen | whole process | program's thread | window's thread | GL driver's threads | other threads |"
echo "|---|---|---|---|---|---|"

# kxcfg with no settings file: the missing-file screen (a loop of looks at the keyboard), the
# menu's line input (waiting for a key), a key prompt (a loop of looks again).
folder=$E2E_TMP/kxcfg
mkdir "$folder"
e2e_start "$folder" "$kxcfg"
e2e_wait_window kxcfg
e2e_wait_text_row "$shot" 0 100 "kxcfg showed no missing-file screen"
measure "kxcfg: the missing-file screen"
e2e_keys 1
e2e_wait_text_row "$shot" 16 100 "kxcfg showed no menu"
measure "kxcfg: the menu's prompt, an answer typed"
e2e_keys Return
sleep 1
measure "kxcfg: a key prompt"
kill "$E2E_PID"
wait "$E2E_PID" 2>/dev/null

# kormivex with no settings file: its missing-settings screen.
folder=$E2E_TMP/kormivex-none
mkdir "$folder"
e2e_start "$folder" "$kormivex"
e2e_wait_window kormivex
e2e_wait_text_row "$shot" 0 100 "kormivex showed no missing-settings screen"
measure "kormivex: the missing-settings screen"
kill "$E2E_PID"
wait "$E2E_PID" 2>/dev/null

# kormivex with the shipped settings: the player count's prompt, a round of four riding up (it
# lasts about 11 s), the results screen.
folder=$E2E_TMP/kormivex
mkdir "$folder"
cp "$settings" "$folder/kormivex.cfg"
e2e_start "$folder" "$kormivex"
e2e_wait_window kormivex
e2e_wait_players_question
measure "kormivex: the player count's prompt"
e2e_keys 4 Return
e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"
measure "kormivex: a round of 4 players"
e2e_wait_results "$shot" || e2e_abort "no round's results"
measure "kormivex: the results screen"
kill "$E2E_PID"
wait "$E2E_PID" 2>/dev/null
E2E_PID=
