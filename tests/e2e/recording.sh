#!/usr/bin/env bash
# A game recorded in its window with real key events, then replayed: kxsim gives the same
# rounds, winner, scores, final picture (to the pixel) and status; the window's own replay
# ignores the keyboard and ends as the recorded game ended. A recording whose window was
# closed ends with the looks up to then.
#
#   recording.sh KORMIVEX KXSIM DEFAULT-SETTINGS WM-CLOSE

source "$(dirname "$0")/lib.sh"
kormivex=$1
kxsim=$2
settings=$3
wm_close=$4

e2e_start_display
shot=$E2E_TMP/shot.png
folder=$E2E_TMP/game
mkdir "$folder"
cp "$settings" "$folder/kormivex.cfg"
keys=$E2E_TMP/game.keys

wait_results() { e2e_wait_results "$shot" || e2e_abort "no results screen"; }
wait_border() {
    e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"
}
winner_is_2() {
    e2e_expect "$1: the winner is player 2" "$(e2e_cell_pattern "$shot" 3 8)" \
        "$(e2e_cell_pattern "$shot" 0 24)"
}

# --- The recorded game: round 1, player 1 into the left wall; round 2, both players turn a
# few times at the pace of a person, and the game is stopped in the middle of it. ---
e2e_start "$folder" "$kormivex" --integer-scaling --record "$keys"
e2e_wait_window kormivex
e2e_wait_players_question
e2e_keys 2 Return
wait_border
sleep 0.3
e2e_keys a
wait_results
sleep 1  # long enough for the replay's screenshots to see this screen
e2e_keys space
wait_border
for key in d w Right a Up w; do
    sleep 0.4
    e2e_keys "$key"
done
sleep 0.3
# Held still for the screenshot: the game thread stops mid-frame, almost always in its busy
# wait, so the break that follows is acted on at the next poll with nothing more drawn.
kill -STOP "$E2E_PID"
sleep 0.2
e2e_shot "$E2E_TMP/recorded-end.png"
e2e_measure_window
e2e_keys ctrl+Pause
kill -CONT "$E2E_PID"
e2e_wait_exit 5
e2e_expect "recorded game: status after Ctrl+Break" 255 "$E2E_STATUS"
e2e_expect "the recording's first line: its format and the program" \
    "# key recording, format 2, by kormivex " "$(head -n 1 "$keys" | cut -c 1-39)"
e2e_expect "the recording's header names the game" "# kormivex, recorded" \
    "$(sed -n 2p "$keys" | head -c 20)"
# The bytes the game reads: up to the last key, not the line end after it.
e2e_expect "the recording's header holds the settings in hex" \
    "# kormivex.cfg: $(head -c -2 "$settings" | od -An -v -tx1 | tr -d ' \n')" \
    "$(sed -n 3p "$keys")"

# --- kxsim replays it in a fresh folder with the same settings. ---
replay=$E2E_TMP/replay
mkdir "$replay"
cp "$settings" "$replay/kormivex.cfg"
(cd "$replay" && "$kxsim" --keys "$keys" --screens screens.txt --snapshots shots kormivex) \
    >"$E2E_TMP/kxsim-out.log" 2>"$E2E_TMP/kxsim-err.log"
e2e_expect "kxsim: status" 255 $?
e2e_expect "kxsim: one round ended, one still open" "final.png round-001.png" \
    "$(ls "$replay/shots" | tr '\n' ' ' | sed 's/ $//')"
e2e_expect "kxsim: round 1's results" "O vitorioso é o jogador 2!|Jogador 1 - 0|Jogador 2 - 1" \
    "$(grep -E '^(O vitorioso|Jogador [12] -)' "$replay/screens.txt" | head -n 3 |
        sed 's/ *$//' | paste -sd '|')"
# The window's picture, one window pixel per picture pixel.
scale=$((E2E_WIDTH / 640 < E2E_HEIGHT / 480 ? E2E_WIDTH / 640 : E2E_HEIGHT / 480))
convert "$E2E_TMP/recorded-end.png" \
    -crop "$((640 * scale))x$((480 * scale))+$(((E2E_WIDTH - 640 * scale) / 2))+$(((E2E_HEIGHT - 480 * scale) / 2))" \
    +repage -sample 640x480 "$E2E_TMP/recorded-end-1x.png"
# The game was held still shortly before it took the break (after it goes on, the window's
# thread, as a busy machine schedules it, may take frames to hand it the break), and the
# window, held too, may not have shown its last frame yet. So kxsim, given the same keys up to
# one of the looks at the keyboard since the key before last, shows that very picture. A frame
# makes three looks, so every third look is a picture of its own.
last=$(grep -c . "$keys")
matched=none
for line in $((last - 1)) $((last - 2)); do
    looks=$(sed -n "${line}p" "$keys" | awk '$1 == "wait" { print $2 }')
    for k in $(seq "${looks:-0}" -3 0); do
        cut=$E2E_TMP/cut-$line-$k
        mkdir "$cut"
        cp "$settings" "$cut/kormivex.cfg"
        # The wait before space holds round 1's last frames (player 1 was steps from the
        # wall) and then millions of looks of the results screen's loop, which change nothing
        # but how long kxsim spins through them: a hundred thousand keep the frames.
        { head -n $((line - 1)) "$keys" |
            awk '$1 == "wait" && $3 == "space" && $2 > 100000 { $2 = 100000 } { print }'
            echo "wait $k"; } >"$cut/keys"
        (cd "$cut" && "$kxsim" --keys keys --snapshots shots kormivex) >/dev/null 2>&1
        if [ "$(compare -metric AE "$E2E_TMP/recorded-end-1x.png" "$cut/shots/final.png" null: 2>&1)" = 0 ]; then
            matched=yes
            break 2
        fi
    done
done
e2e_expect "the window's picture is kxsim's, pixel for pixel, at a look since the key before last" \
    yes "$matched"
trail=$(convert "$replay/shots/final.png" -format %c histogram:info: |
    awk 'toupper($3) == "#00AA00" { print $1 + 0 }')
e2e_expect_at_least "player 1's trail in round 2 (pixels)" 60 "${trail:-0}"

# --- The window replays it: keys typed meanwhile change nothing. ---
rm "$folder/kormivex.cfg"
cp "$settings" "$folder/kormivex.cfg"
e2e_start "$folder" "$kormivex" --integer-scaling --replay "$keys"
e2e_wait_window kormivex
wait_border
# Player 1 would turn right, away from the wall, if the keyboard played.
e2e_keys d d d
wait_results
winner_is_2 "replayed"
e2e_wait_exit 20
e2e_expect "replayed game: status as recorded" 255 "$E2E_STATUS"

# --- A recording ended by closing the window at the question for the number of players. ---
e2e_start "$folder" "$kormivex" --record "$keys"
e2e_wait_window kormivex
e2e_wait_players_question
e2e_keys 7 Return
sleep 0.3
"$wm_close" "$E2E_WINDOW" || e2e_fail "could not ask the window to close"
e2e_wait_exit 5
e2e_expect "closed while recording: status" 255 "$E2E_STATUS"
e2e_expect "closed while recording: the end" "# the window was closed here" "$(tail -n 1 "$keys")"
e2e_expect "closed while recording: the keys before it" "'7'|enter" \
    "$(grep -v '^#' "$keys" | paste -sd '|')"

# --- A stop signal ends a recording as closing the window does. ---
e2e_start "$folder" "$kormivex" --record "$keys"
e2e_wait_window kormivex
e2e_wait_players_question
e2e_keys 7 Return
sleep 0.3
kill -TERM "$E2E_PID"
e2e_wait_exit 5
e2e_expect "SIGTERM while recording: status" 255 "$E2E_STATUS"
e2e_expect "SIGTERM while recording: the end" "# SIGTERM came here" "$(tail -n 1 "$keys")"
e2e_expect "SIGTERM while recording: the keys before it" "'7'|enter" \
    "$(grep -v '^#' "$keys" | paste -sd '|')"

# --- Recordings that cannot be replayed are refused before any window. ---
cd "$folder" || e2e_abort "no folder"
head -c -1 "$keys" >cut.keys
sed '1s/format 2/format 7/' "$keys" >newer.keys
declare -A reason=(
    [cut]="the recording is cut: its last line has no line end"
    [newer]="a recording of format 7, which this version cannot replay (it replays formats 1 to 2)")
for bad in cut newer; do
    "$kormivex" --replay $bad.keys >/dev/null 2>err.txt
    e2e_expect "--replay $bad.keys: status" 2 $?
    e2e_expect "--replay $bad.keys: the reason" \
        "kormivex: cannot replay $bad.keys: ${reason[$bad]}; this is kormivex" \
        "$(sed 's/ [^ ]*$//' err.txt)"
    "$kxsim" --keys $bad.keys kormivex >/dev/null 2>err.txt
    e2e_expect "kxsim --keys $bad.keys: status" 2 $?
    e2e_expect "kxsim --keys $bad.keys: the reason" \
        "kxsim: cannot replay $bad.keys: ${reason[$bad]}; this is kxsim" \
        "$(sed 's/ [^ ]*$//' err.txt)"
done

# --- A recording that would be the settings file, by any name, is refused before any window;
# with no display, an existing recording stays as it was. ---
cp "$settings" kormivex.cfg
ln -f kormivex.cfg hard.cfg
ln -sf kormivex.cfg soft.cfg
for name in kormivex.cfg ./kormivex.cfg hard.cfg soft.cfg; do
    timeout 10 "$kormivex" --record "$name" </dev/null >/dev/null 2>err.txt
    e2e_expect "--record $name: status" 2 $?
    e2e_expect "--record $name: the message" \
        "kormivex: the recording $name would replace the settings file kormivex.cfg" \
        "$(cat err.txt)"
    e2e_expect "--record $name: the settings are kept" yes \
        "$(cmp -s kormivex.cfg "$settings" && echo yes || echo no)"
done
cp "$keys" kept.keys
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$kormivex" --record kept.keys \
    </dev/null >/dev/null 2>&1
e2e_expect "no display: status" 1 $?
e2e_expect "no display: the recording is untouched" yes \
    "$(cmp -s kept.keys "$keys" && echo yes || echo no)"

rm -f new.keys
# With no display, so that no window stays to show the failure until a key.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=/dev/null/config \
    timeout 10 "$kormivex" --user-folder --record new.keys </dev/null >/dev/null 2>&1
e2e_expect "no per-user folder: status" 1 $?
e2e_expect "no per-user folder: no recording made" no "$([ -e new.keys ] && echo yes || echo no)"

# --- A recording that cannot be written is told once, the program plays on, status 2, whether
# the program ends (here by Ctrl+Break) or is ended at once. ---
e2e_start "$folder" "$kormivex" --record /dev/full
e2e_wait_window kormivex
e2e_wait_players_question
e2e_keys 7 Return ctrl+Pause
e2e_wait_exit 5
e2e_expect "--record /dev/full, the program ended: status" 2 "$E2E_STATUS"
e2e_expect "--record /dev/full: told once, with the file and the reason" \
    "kormivex: cannot write the recording /dev/full: No space left on device" \
    "$(cat "$E2E_TMP/program-err.log")"
SDL_VIDEODRIVER=offscreen "$kormivex" --record /dev/full </dev/null >/dev/null 2>err.txt &
pid=$!
sleep 1
kill -TERM $pid
wait $pid
e2e_expect "--record /dev/full, ended by SIGTERM: status" 2 $?

# --- A settings file of gigabytes: the window opens at once, the recording replays. ---
printf 'vga\r\n%s' "$(head -c 40 /dev/zero | tr '\0' '-')" >kormivex.cfg
truncate -s 3G kormivex.cfg
SDL_VIDEODRIVER=offscreen "$kormivex" --record big.keys </dev/null >/dev/null 2>err.txt &
pid=$!
sleep 1.5
kill -TERM $pid
wait $pid
e2e_expect "a 3 GiB kormivex.cfg: status" 255 $?
rm -f kormivex.cfg
e2e_expect "a 3 GiB kormivex.cfg: the recording is small" yes \
    "$([ "$(stat -c %s big.keys)" -le 4096 ] && echo yes || echo no)"
e2e_expect "a 3 GiB kormivex.cfg: the recording ends as a stop signal ends it" \
    "# SIGTERM came here" "$(tail -n 1 big.keys)"
mkdir big && sed -n 's/^# kormivex.cfg: //p' big.keys | xxd -r -p >big/kormivex.cfg
(cd big && "$kxsim" --keys ../big.keys kormivex) >/dev/null 2>err.txt
e2e_expect "a 3 GiB kormivex.cfg: kxsim replays its recording (status: the script ran out)" \
    124 $?
e2e_finish
