#!/usr/bin/env bash
# kormivex following a network game in its window, through a kxrelay of the test's own on
# 127.0.0.1: a kxsim hosts a game from a key script and is gone before the window joins, so the
# window joins late and plays the whole stream, catching up at once (the stream's results
# screen waits three million looks, thirty modelled seconds, which a follower that kept to the
# wall clock would take as long to play). It ends on the host's last picture, to the pixel, and
# with the host's status, on the host's settings: its own settings file is left alone. A bad
# URL, a relay that is not there and a room that is not there: a message and status 2, and no
# window.
#
#   window_follower.sh KORMIVEX KXSIM KXRELAY DEFAULT-SETTINGS

source "$(dirname "$0")/lib.sh"
kormivex=$1
kxsim=$2
kxrelay=$3
settings=$4

e2e_start_display
e2e_start_relay "$kxrelay" relay --host-grace-seconds 300
relay=$E2E_RELAY

# The follower's folder has a settings file of its own, which steers nobody in the host's game.
follower=$E2E_TMP/follower
mkdir "$follower"
printf 'not a settings file' >"$follower/kormivex.cfg"
touch -d '2001-02-03 04:05:06' "$follower/kormivex.cfg"
own_settings() { stat -c '%s %Y %i' "$follower/kormivex.cfg"; md5sum <"$follower/kormivex.cfg"; }
own_before=$(own_settings)
# The private folder the follower makes goes under TMPDIR, so the test sees it go.
mkdir "$E2E_TMP/tmp"
export TMPDIR=$E2E_TMP/tmp

refused() { e2e_refused "$follower" "$1" "$2" "$kormivex" "${@:3}"; }
refused "a URL without a room's code" \
    "kormivex: --join wants ws://HOST[:PORT]/CODE (or wss://), not '$relay'" --join "$relay"
refused "a room the relay does not have" \
    "kormivex: cannot join the room $relay/abcdefghijklmnop: there is no such room" \
    --join "$relay/abcdefghijklmnop"
e2e_gone_relay "$kxrelay"
gone=$E2E_RELAY
(cd "$follower" && exec env -u DISPLAY "$kormivex" --join "$gone/abcdefghijklmnop") \
    >/dev/null 2>"$E2E_TMP/gone-err.log"
e2e_expect "a relay that is not there: status" 2 "$?"
e2e_expect "a relay that is not there: message" \
    "kormivex: cannot join the room $gone/abcdefghijklmnop:" \
    "$(head -n 1 "$E2E_TMP/gone-err.log" | grep -o "^kormivex: cannot join the room $gone/abcdefghijklmnop:")"

# --- The host: kxsim plays two players' round 1, its results screen, and part of round 2,
# where its key script runs out (status 124). ---
host=$E2E_TMP/host
mkdir "$host"
cp "$settings" "$host/kormivex.cfg"
cat >"$host/keys" <<'EOF'
'2' enter
wait 120 'd' wait 90 'w' wait 60 right
wait 3000000 space
wait 150 'a' wait 60 up wait 45 left wait 90
EOF
(cd "$host" && exec "$kxsim" --keys keys --snapshots shots --host "$relay" kormivex) \
    >"$E2E_TMP/host-out.log" 2>"$E2E_TMP/host-err.log"
e2e_expect "the host: status when its key script runs out" 124 "$?"
join=$(sed -n 's|^kxsim: hosting; others join with --join \(ws://[^ ]*\)$|\1|p' \
    "$E2E_TMP/host-err.log")
[ -n "$join" ] || e2e_abort "no --join line from kxsim --host"
code=${join##*/}
e2e_expect "the host: a round ended, one still open" "final.png round-001.png" \
    "$(ls "$host/shots" | tr '\n' ' ' | sed 's/ $//')"

# --- The follower joins the room of a host that is gone: the whole stream waits for it. ---
e2e_start "$follower" "$kormivex" --integer-scaling --join "$join"
e2e_wait_window "kormivex - following $code"
# It ends as the host did, with status 124, which the window shows over the last picture until
# a key: the notice's band is blue. Long before the host's game would have played through.
shot=$E2E_TMP/shot.png
e2e_wait_color "$shot" 640 480 4 476 0000AA 15 || e2e_abort "no end notice: not caught up"
e2e_measure_window
scale=$((E2E_WIDTH / 640 < E2E_HEIGHT / 480 ? E2E_WIDTH / 640 : E2E_HEIGHT / 480))
# The picture above the notice, one window pixel per picture pixel, is the host's last.
convert "$shot" \
    -crop "$((640 * scale))x$((480 * scale))+$(((E2E_WIDTH - 640 * scale) / 2))+$(((E2E_HEIGHT - 480 * scale) / 2))" \
    +repage -sample 640x480 -crop 640x440+0+0 +repage "$E2E_TMP/follower-end.png"
convert "$host/shots/final.png" -crop 640x440+0+0 +repage "$E2E_TMP/host-end.png"
e2e_expect "the window's last picture is the host's, pixel for pixel" 0 \
    "$(compare -metric AE "$E2E_TMP/follower-end.png" "$E2E_TMP/host-end.png" null: 2>&1)"
e2e_keys space
e2e_wait_exit 10
e2e_expect "the follower: the host's status" 124 "$E2E_STATUS"
e2e_expect "the follower: told the host's end" "kormivex: the host's game ended with status 124" \
    "$(grep 'the host.s game ended' "$E2E_TMP/program-err.log")"
e2e_expect "the follower: no difference from the host's game" "" \
    "$(grep 'not the host' "$E2E_TMP/program-err.log")"
e2e_expect "the follower: its own settings file untouched" "$own_before" "$(own_settings)"
e2e_expect "the follower: its own folder holds nothing new" "kormivex.cfg" "$(ls -A "$follower")"
e2e_expect "the follower: its private folder gone" "" "$(ls -A "$E2E_TMP/tmp")"

e2e_finish
