#!/usr/bin/env bash
# kormivex following a network game in its window to the game's end, through a kxrelay of the
# test's own on 127.0.0.1. The host (kx_test_host: kormivex on the headless machine, from a key
# script) is broken with Ctrl+Break, which its DOS acts on during the speed test, at the
# question for the number of players, in a round and at the results: each time the window ends
# on the host's last screen, to the pixel (kxsim's run of the same keys gives it), with the
# host's status, telling nothing but the host's end. The host holds its End back until the
# window shows its last screen, for a window whose game was broken off closes at once. A host
# whose End is not the window's own end (changed on its way) is told: both statuses, or the
# last screen.
#
#   window_follower_end.sh KORMIVEX KXSIM KXRELAY KX-TEST-HOST DEFAULT-SETTINGS

source "$(dirname "$0")/lib.sh"
kormivex=$1
kxsim=$2
kxrelay=$3
test_host=$4
settings=$5

e2e_start_display
e2e_start_relay "$kxrelay" relay
relay=$E2E_RELAY
shot=$E2E_TMP/shot.png

# host NAME KEYS [CHANGES...]: kx_test_host playing KEYS in a folder of its own with the
# settings, its room's code in $code; it serves the room until fd 7 (its input) is closed, and
# a line there sends its held End.
host() {
    host=$E2E_TMP/host-$1
    mkdir "$host"
    cp "$settings" "$host/kormivex.cfg"
    printf '%s\n' "$2" >"$host/keys"
    mkfifo "$host/input"
    (cd "$host" && exec "$test_host" "$relay" keys "${@:3}") <"$host/input" \
        >"$host/out.log" 2>"$host/err.log" &
    E2E_HELPERS+=("$!")
    exec 7>"$host/input"
    for _ in $(seq 100); do
        grep -q '^ended ' "$host/out.log" && break
        sleep 0.1
    done
    code=$(sed -n 's/^room //p' "$host/out.log")
    [ -n "$code" ] || e2e_abort "$1: no room from kx_test_host"
}

# told: what the window told on standard error after the room it follows, lines joined by |.
told() { grep -v '^kormivex: following the room ' "$E2E_TMP/program-err.log" | paste -sd '|'; }

# follow: a window in a fresh folder following room $code.
follow() {
    follower=$E2E_TMP/follower-$code
    mkdir "$follower"
    e2e_start "$follower" "$kormivex" --integer-scaling --join "$relay/$code"
    e2e_wait_window "kormivex - following $code.*"
}

# shows_picture PNG: the window's picture, in a new screenshot sampled back to PNG's size,
# is PNG's.
shows_picture() {
    local size width height
    size=$(identify -format '%w %h' "$1")
    width=${size% *} height=${size#* }
    e2e_shot "$shot" 2>/dev/null || return 1
    e2e_measure_window
    e2e_place "$width" "$height"
    convert "$shot" -crop "${E2E_TW}x${E2E_TH}+${E2E_TX}+${E2E_TY}" +repage \
        -sample "${width}x${height}!" "$E2E_TMP/window.png"
    [ "$(compare -metric AE "$E2E_TMP/window.png" "$1" null: 2>&1)" = 0 ]
}

# --- Broken: at the write after the speed test (break@3: the speed test's own line is the
# program's first two writes), at the question, in a round, at the results. ---
declare -A keys=(
    [speed-test]="break@3"
    [question]="'2' break"
    [round]="'2' enter wait 300 break"
    [results]="'2' enter wait 5000 break")
for where in speed-test question round results; do
    alone=$E2E_TMP/alone-$where
    mkdir "$alone"
    cp "$settings" "$alone/kormivex.cfg"
    printf '%s\n' "${keys[$where]}" >"$alone/keys"
    (cd "$alone" && exec "$kxsim" --keys keys --last-screen last.png kormivex) >/dev/null 2>&1
    e2e_expect "$where: kxsim's status" 255 "$?"
    host "$where" "${keys[$where]}" hold-end
    e2e_expect "$where: the host's status" "ended 255" "$(grep '^ended' "$host/out.log")"
    follow
    shown=no
    for _ in $(seq 100); do
        shows_picture "$alone/last.png" && { shown=yes; break; }
        kill -0 "$E2E_PID" 2>/dev/null || break
        sleep 0.1
    done
    e2e_expect "$where: the window's last screen is the host's" yes "$shown"
    echo >&7  # the End
    e2e_wait_exit 10
    e2e_expect "$where: the follower's status" 255 "$E2E_STATUS"
    e2e_expect "$where: the follower tells the host's end, and nothing else" \
        "kormivex: the host's game ended with status 255" "$(told)"
    exec 7>&-
done

# --- A host whose End is not the follower's end: its player quits at the first question, and
# its End says another status, or another last screen. ---
declare -A expected=(
    [status=3]="kormivex: the host's game ended with status 3|kormivex: not the host's game: the program ended with status 0, the host's with 3"
    [screen]="kormivex: the host's game ended with status 0|kormivex: not the host's game: the last screen is not the host's")
for change in status=3 screen; do
    host "$change" "'0' enter" "$change"
    follow
    e2e_wait_exit 20
    e2e_expect "$change: the follower's status" 2 "$E2E_STATUS"
    e2e_expect "$change: the follower tells the difference" "${expected[$change]}" "$(told)"
    exec 7>&-
done

e2e_finish
