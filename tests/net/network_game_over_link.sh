#!/usr/bin/env bash
# A network game between network namespaces joined by links that delay each packet 40 ms +-
# 10 each way and lose 2 % (delayed_link.sh), over TCP as WebSocket is: kxrelay on a direct
# link, a kxsim host, three kxsim followers and three pads (kx_test_pad) each on a delayed one.
#
# The game: the pads steer players 2 to 4; player 3's pad leaves, its seat is kept for its
# token (a pad asking for player 3 gets none), and it comes back on that seat; two followers
# follow as it goes, a third once it is over: all three end as the host did, with its
# pictures and no difference told. Lag: the host tells each player's as its pings report it
# (at least four crossings of a link, 120 ms, each), player 3's unknown while it is away; the
# followers tell what the host's stream gave, all the same.
# Then a game with hostile peers: a flood of pings, a message beyond the size cap, an unknown
# type, a steer of direction 7, a text message, a Resume with a wrong host token: each is
# refused or dropped, and the host's game is exactly its key script's, as is its follower's.
#
#   network_game_over_link.sh KXRELAY KXSIM KX_TEST_PAD DEFAULT-SETTINGS

set -u
source "$(dirname "$0")/delayed_link.sh"
kxrelay=$1
kxsim=$2
pad=$3
settings=$4
check=delayed_link_check

delayed_link_up relay:direct host f1 f2 f3 p2 p3 p4 odd
tmp=$LINK_TMP/game
mkdir "$tmp"
relay=ws://$(delayed_link_addr relay):7777
delayed_link_exec relay "$kxrelay" --listen "$(delayed_link_addr relay):7777" \
    2>"$tmp/relay.log" &
for _ in $(seq 50); do
    grep -q listening "$tmp/relay.log" && break
    sleep 0.1
done
grep -q listening "$tmp/relay.log" || link_fail "kxrelay did not listen: $(cat "$tmp/relay.log")"

# folder NAME KEYS: a folder with the shipped settings and a key script.
folder() {
    mkdir "$tmp/$1"
    cp "$settings" "$tmp/$1/kormivex.cfg"
    echo "$2" >"$tmp/$1/keys"
}
# host NAME: kxsim hosting in folder NAME at the pace of a window; CODE is its room's.
host() {
    (cd "$tmp/$1" && delayed_link_exec host timeout 120 "$kxsim" --keys keys --snapshots snaps \
        --serve-ms 5 --host "$relay" kormivex) 2>"$tmp/$1/err" &
    HOST_PID=$!
    CODE=
    for _ in $(seq 100); do
        CODE=$(sed -n "s|^kxsim: hosting; others join with --join $relay/\([a-z2-7]*\)$|\1|p" \
            "$tmp/$1/err")
        [ -n "$CODE" ] && return
        sleep 0.1
    done
    link_fail "no room from the host: $(cat "$tmp/$1/err")"
}
# follow NODE NAME: kxsim following the room in a folder NAME of its own.
declare -A FOLLOWER_PIDS=()
follow() {
    mkdir "$tmp/$2"
    (cd "$tmp/$2" && delayed_link_exec "$1" timeout 120 "$kxsim" --snapshots snaps \
        --join "$relay/$CODE" kormivex) >/dev/null 2>"$tmp/$2/err" &
    FOLLOWER_PIDS[$2]=$!
}
# pad NODE NAME INPUT [PLAYER [TOKEN]]: a pad whose standard input is the command INPUT.
pad() {
    local node=$1 name=$2 input=$3
    shift 3
    (eval "$input") | delayed_link_exec "$node" "$pad" "$relay" "$CODE" pad "$@" \
        >"$tmp/$name.out" 2>&1 &
}
# await_line FILE PATTERN: waits up to 10 s for a line of FILE matching PATTERN.
await_line() {
    for _ in $(seq 100); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
# said PATTERN FILE: FILE is one line the extended regular expression matches, or it says what
# it is instead.
said() {
    grep -qxE "$1" "$2" || { echo "  (it said: $(cat "$2"))" >&2 && false; }
}
# exact NAME: the follower NAME ends as the host of folder HOST_NAME did, with its pictures.
exact() {
    local name=$1 status
    wait "${FOLLOWER_PIDS[$name]}"
    status=$?
    $check "$name: the host's status ($status)" test "$status" = "$HOST_STATUS"
    $check "$name: no difference from the host's game" \
        test -z "$(grep "not the host's game" "$tmp/$name/err")"
    $check "$name: the host's pictures" diff -r "$tmp/$HOST_NAME/snaps" "$tmp/$name/snaps"
    [ "$status" = "$HOST_STATUS" ] || grep -v '^kxsim: lag of' "$tmp/$name/err" | sed "s/^/  ($name said) /" >&2
}
differ() { ! cmp -s "$1" "$2"; }
lags() { sed -n 's/^kxsim: lag of player \([2-4]\): \([0-9]*\) ms$/\2/p' "$1"; }
plain_run() {
    mkdir "$tmp/$1-plain"
    cp "$tmp/$1/kormivex.cfg" "$tmp/$1/keys" "$tmp/$1-plain/"
    (cd "$tmp/$1-plain" && "$kxsim" --keys keys --snapshots snaps kormivex) >/dev/null 2>&1
}

# --- The game: three pads, a seat kept and taken back, three followers. ---
game_keys="'4' enter wait 1500 space wait 1500 space wait 1500 space"
folder game "$game_keys"
host game
HOST_NAME=game
pad p2 p2 'sleep 2.5; echo "steer 1"; sleep 30' 2
pad p3 p3 'sleep 2.5; echo "steer 2"; sleep 1; echo leave' 3
pad p4 p4 'sleep 2.5; echo "steer 3"; sleep 30' 4
for name in p2 p3 p4; do await_line "$tmp/$name.out" "^seat" || echo "$name: no seat" >&2; done
follow f1 follower-1
follow f2 follower-2
token=$(sed -n 's/^seat 3 \([0-9a-f]*\)$/\1/p' "$tmp/p3.out")
$check "each pad has its seat" test "$(cut -d' ' -f1-2 "$tmp"/p[234].out | tr '\n' ' ')" = \
    "seat 2 seat 3 seat 4 "
await_line "$tmp/game/err" "^kxsim: lag of player 3: unknown$"
$check "the host tells player 3's lag unknown once its pad left" \
    grep -qx "kxsim: lag of player 3: unknown" "$tmp/game/err"
pad odd asking-3 'sleep 5' 3
await_line "$tmp/asking-3.out" .
$check "player 3's seat is kept for its token" grep -qx "no seat" "$tmp/asking-3.out"
pad p3 p3-back 'sleep 1; echo "steer 4"; sleep 30' 3 "$token"
await_line "$tmp/p3-back.out" "^seat"
$check "player 3's pad rejoins on its seat with its token" \
    grep -qx "seat 3 $token" "$tmp/p3-back.out"
wait "$HOST_PID"
HOST_STATUS=$?
$check "the host ran its key script to its end (124)" test "$HOST_STATUS" = 124
follow f3 follower-3
for name in follower-1 follower-2 follower-3; do exact "$name"; done
plain_run game
$check "the pads steered: the host's first round is not its key script's alone" \
    differ "$tmp/game/snaps/round-001.png" "$tmp/game-plain/snaps/round-001.png"

# Lag: every value at least four crossings of a link, the middle one within what the link,
# its losses and the host's looks allow.
for player in 2 3 4; do
    $check "the host tells player $player's lag" grep -q "^kxsim: lag of player $player: [0-9]* ms$" \
        "$tmp/game/err"
done
$check "player 3's lag is known again once it is back" \
    test "$(sed -n 's/^kxsim: lag of player 3: //p' "$tmp/game/err" | tail -n 1)" != unknown
lowest=$(lags "$tmp/game/err" | sort -n | head -n 1)
middle=$(lags "$tmp/game/err" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "the host's lags: $(lags "$tmp/game/err" | tr '\n' ' ')"
$check "no lag below four crossings of a link (120 ms; lowest $lowest)" test "$lowest" -ge 120
$check "the middle lag is the link's, 80 ms +- 20 each way twice (middle $middle)" \
    test "$middle" -ge 120 -a "$middle" -le 400
grep '^kxsim: lag' "$tmp/follower-1/err" >"$tmp/follower-lags"
$check "the followers tell the lags of the host's stream" test -s "$tmp/follower-lags"
for name in follower-2 follower-3; do
    $check "$name tells the same lags" diff "$tmp/follower-lags" <(grep '^kxsim: lag' "$tmp/$name/err")
done
$check "each lag a follower tells is one the host told" \
    test -z "$(grep -vxF -f "$tmp/game/err" "$tmp/follower-lags")"

# --- Hostile peers while the host plays its key script. ---
folder hostile "'2' enter wait 1500 space"
host hostile
HOST_NAME=hostile
follow f1 follower-hostile
sleep 1
# A flooding peer may see its connection reset instead of reading the refusal: the relay closes
# it with the flood's bytes still unread, and TCP then resets, which can discard the refusal on
# its way. Either way the host dropped it.
declare -A expected=([flood]="refused 10|closed" [oversize]="refused 6" [unknown]="refused 4"
    [bad-value]="refused 10" [text]="refused 4" [wrong-token]="refused 3")
nodes=(p2 p3 p4 odd f2 f3)
i=0
for rule in "${!expected[@]}"; do
    delayed_link_exec "${nodes[$i]}" "$pad" "$relay" "$CODE" "$rule" >"$tmp/$rule.out" 2>&1 &
    i=$((i + 1))
done
wait "$HOST_PID"
HOST_STATUS=$?
for rule in "${!expected[@]}"; do
    await_line "$tmp/$rule.out" .
    $check "a peer sending $rule: ${expected[$rule]}" said "${expected[$rule]}" "$tmp/$rule.out"
done
$check "the hostile game's host ran its key script to its end (124)" test "$HOST_STATUS" = 124
exact follower-hostile
plain_run hostile
$check "the host's game is its key script's exactly" \
    diff -r "$tmp/hostile/snaps" "$tmp/hostile-plain/snaps"

dropped=0
for node in relay host f1 f2 f3 p2 p3 p4 odd; do
    dropped=$((dropped + $(delayed_link_dropped "$node")))
done
echo "packets the links lost: $dropped"
$check "the links lost packets on the way" test "$dropped" -gt 0
[ "$LINK_FAILURES" -eq 0 ]
