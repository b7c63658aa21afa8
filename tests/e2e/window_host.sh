#!/usr/bin/env bash
# kormivex hosting a network game from its window at a kxrelay of the test's own on
# 127.0.0.1: it tells the --join line on stderr and the room's code in its title, and a kxsim
# following it plays the round the window plays (real key events, then Ctrl+Break) to the
# same pictures and status. A window following it too, on the seat of player 2, steers that
# player with its own arrow key: the host takes that player's key, and both followers stay the
# host's to the end. The titles show the lag: the host's each remote player's, the window
# that follows its own round trip and the other players'. Closing a host's window ends its
# followers' games there, with its status. A URL that is no relay's, a relay that is not there
# and one that refuses a room: a message and status 2, and no window.
#
#   window_host.sh KORMIVEX KXSIM KXRELAY DEFAULT-SETTINGS WM-CLOSE

source "$(dirname "$0")/lib.sh"
kormivex=$1
kxsim=$2
kxrelay=$3
settings=$4
wm_close=$5

e2e_start_display
folder=$E2E_TMP/game
mkdir "$folder"
cp "$settings" "$folder/kormivex.cfg"

# One room only: a second host is refused.
e2e_start_relay "$kxrelay" relay --max-rooms 1
relay=$E2E_RELAY

refused() { e2e_refused "$folder" "$1" "$2" "$kormivex" "${@:3}"; }
refused "a URL that is no relay's" "kormivex: --host wants ws://HOST[:PORT] (or wss://), not 'http://127.0.0.1'" \
    --host http://127.0.0.1
e2e_gone_relay "$kxrelay"
gone=$E2E_RELAY
(cd "$folder" && exec env -u DISPLAY "$kormivex" --host "$gone") >/dev/null \
    2>"$E2E_TMP/gone-err.log"
e2e_expect "a relay that is not there: status" 2 "$?"
e2e_expect "a relay that is not there: message" "kormivex: cannot open a room at $gone:" \
    "$(head -n 1 "$E2E_TMP/gone-err.log" | grep -o "^kormivex: cannot open a room at $gone:")"

# host RELAY [ARGS...]: kormivex hosting at RELAY in the game's folder; the line it tells to
# join with in `join` and the room's code in `code`, once its window shows with the code.
host() {
    local at=$1
    shift
    e2e_start "$folder" "$kormivex" --integer-scaling --host "$at" "$@"
    join=
    for _ in $(seq 100); do
        join=$(sed -n 's|^kormivex: hosting; others join with --join \(ws://[^ ]*\)$|\1|p' \
            "$E2E_TMP/program-err.log")
        [ -n "$join" ] && break
        kill -0 "$E2E_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$join" ] || e2e_abort "no --join line from kormivex --host"
    code=${join##*/}
    e2e_wait_window "kormivex - room $code"
}

# --- The host: the line to join with, and the code in the title. ---
host "$relay" --record "$E2E_TMP/host.keys"
e2e_expect "the --join line names the relay" "$relay/$code" "$join"

refused "a relay that refuses a room" \
    "kormivex: cannot open a room at $relay: the relay refused a room" --host "$relay"

# --- A window following it, asking for player 2's seat. ---
window_follower=$E2E_TMP/window-follower
mkdir "$window_follower"
(cd "$window_follower" && exec "$kormivex" --join "$join" --player 2) \
    >"$E2E_TMP/window-follower-out.log" 2>"$E2E_TMP/window-follower-err.log" &
WINDOW_FOLLOWER_PID=$!
E2E_HELPERS+=("$WINDOW_FOLLOWER_PID")
seated=
for _ in $(seq 100); do
    seated=$(xdotool search --onlyvisible --name "^kormivex - following $code as player 2( - |\$)" \
        2>/dev/null | head -n 1)
    [ -n "$seated" ] && break
    kill -0 "$WINDOW_FOLLOWER_PID" 2>/dev/null || break
    sleep 0.1
done
[ -n "$seated" ] || e2e_abort "no window titled kormivex - following $code as player 2"
# The host's window on top, for its screenshots.
xdotool windowraise "$E2E_WINDOW" windowfocus --sync "$E2E_WINDOW"

# --- A kxsim following it, joined before the round (it takes a seat no one plays). ---
follower=$E2E_TMP/follower
mkdir "$follower"
(cd "$follower" && exec "$kxsim" --snapshots "$E2E_TMP/snapshots" --join "$join" kormivex) \
    >"$E2E_TMP/follower-out.log" 2>"$E2E_TMP/follower-err.log" &
FOLLOWER_PID=$!
E2E_HELPERS+=("$FOLLOWER_PID")

# --- Lag in the titles: each ping of a follower tells the host the round trip it measured. ---
e2e_wait_title "$E2E_WINDOW" "^kormivex - room $code - player 2: [0-9]+ ms, player 3: [0-9]+ ms\$" ||
    e2e_fail "the host's title gives not the lags of players 2 and 3 (the kxsim): '$E2E_TITLE'"
e2e_wait_title "$seated" "^kormivex - following $code as player 2 - round trip [0-9]+ ms - player 3: [0-9]+ ms\$" ||
    e2e_fail "the window follower's title gives not its round trip and player 3's lag: '$E2E_TITLE'"

shot=$E2E_TMP/shot.png
e2e_wait_players_question
e2e_keys 2 Return
e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"
for key in d w Right; do
    sleep 0.4
    e2e_keys "$key"
done
# Player 2 turns left at the window that follows: its own arrow key, sent to the host.
xdotool windowfocus --sync "$seated"
e2e_keys Left
xdotool windowraise "$E2E_WINDOW" windowfocus --sync "$E2E_WINDOW"
e2e_wait_results "$shot" || e2e_abort "no results screen"
e2e_keys space
e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no second round's border"
sleep 0.5
e2e_keys ctrl+Pause
e2e_wait_exit 10
e2e_expect "the host: status after Ctrl+Break" 255 "$E2E_STATUS"

# The follower ends with the stream's End.
e2e_wait_helper "$FOLLOWER_PID"
e2e_expect "the follower: the host's status" 255 "$E2E_STATUS"
e2e_expect "the follower: no difference from the host's game" "" \
    "$(grep 'not the host' "$E2E_TMP/follower-err.log")"
e2e_expect "the follower: its own folder left alone" "" "$(ls -A "$follower")"
e2e_expect "the follower: the round the host ended, and its last picture" "final.png round-001.png" \
    "$(ls "$E2E_TMP/snapshots" | tr '\n' ' ' | sed 's/ $//')"

# The window that followed ends with the host's End too, having steered player 2.
e2e_wait_helper "$WINDOW_FOLLOWER_PID"
e2e_expect "the window follower: the host's status" 255 "$E2E_STATUS"
e2e_expect "the window follower: no difference from the host's game" "" \
    "$(grep 'not the host' "$E2E_TMP/window-follower-err.log")"
e2e_expect "the window follower: its own folder left alone" "" "$(ls -A "$window_follower")"
e2e_expect "the host took player 2's left key from the window that follows" 1 \
    "$(grep -cw left "$E2E_TMP/host.keys")"

# --- A host whose window is closed (at a relay of its own: the first room waits for its
# host). The follower's program ends there too, with the host's status. ---
e2e_start_relay "$kxrelay" closed
host "$E2E_RELAY"
(cd "$follower" && exec "$kxsim" --join "$join" kormivex) \
    >"$E2E_TMP/closed-follower-out.log" 2>"$E2E_TMP/closed-follower-err.log" &
FOLLOWER_PID=$!
E2E_HELPERS+=("$FOLLOWER_PID")
e2e_wait_players_question
"$wm_close" "$E2E_WINDOW" || e2e_fail "could not ask the window to close"
e2e_wait_exit 10
e2e_expect "the closed host: status" 255 "$E2E_STATUS"
e2e_wait_helper "$FOLLOWER_PID"
e2e_expect "the closed host's follower: the host's status, at once" 255 "$E2E_STATUS"
e2e_expect "the closed host's follower: no difference from the host's game" "" \
    "$(grep 'not the host' "$E2E_TMP/closed-follower-err.log")"

e2e_finish
