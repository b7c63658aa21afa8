# shellcheck shell=bash
# Sourced by the end-to-end tests of the real window: an X server of their own (Xvfb), the
# program under test in a folder of its own, real key events (xdotool, through XTEST, to the
# focused window) and screenshots (ImageMagick's import) read at the picture's coordinates.
#
# A test exits 77 (skipped) only when Xvfb is not installed; any other missing tool fails it.

set -uo pipefail

E2E_SKIP=77
E2E_FAILURES=0
E2E_CHECKS=0
E2E_PID=
E2E_XVFB_PID=
E2E_HELPERS=()  # the test's other processes (a relay, a follower), ended with it
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kx-e2e.XXXXXX")
# The desktop: 1600x1200 holds the 640x480 picture twice over, so every test also sees the
# picture scaled.
E2E_DESKTOP=${E2E_DESKTOP:-1600x1200}

e2e_fail() {
    echo "FAIL: $*" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
}

# e2e_expect WHAT EXPECTED ACTUAL
e2e_expect() {
    if [ -n "${E2E_QUIET:-}" ]; then
        [ "$2" = "$3" ] || E2E_QUIET_FAILED=1
        return 0
    fi
    E2E_CHECKS=$((E2E_CHECKS + 1))
    if [ "$2" != "$3" ]; then
        e2e_fail "$1: expected '$2', got '$3'"
    else
        echo "ok: $1"
    fi
}

# e2e_expect_at_least WHAT MINIMUM ACTUAL
e2e_expect_at_least() {
    if [ "$3" -ge "$2" ]; then
        e2e_expect "$1 (at least $2)" ok ok
    else
        e2e_expect "$1 (at least $2)" "at least $2" "$3"
    fi
}

# e2e_until SECONDS SHOT CHECKS...: takes screenshots into SHOT until the function CHECKS (a
# list of e2e_expect calls on SHOT) finds all as expected, or the time is up; then reports
# its checks on the last screenshot. What a screen shows is checked once it has been shown,
# whenever the window gets to show it.
e2e_until() {
    local deadline=$((SECONDS + $1)) shot=$2
    shift 2
    while :; do
        e2e_shot "$shot"
        E2E_QUIET_FAILED=
        E2E_QUIET=1 "$@"
        [ -z "$E2E_QUIET_FAILED" ] && break
        [ $SECONDS -lt "$deadline" ] || break
        sleep 0.1
    done
    "$@"
}

e2e_abort() {
    echo "FAIL: $*" >&2
    for log in "$E2E_TMP"/*.log; do
        [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; } >&2
    done
    exit 1
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_HELPERS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
        kill "$E2E_PID" 2>/dev/null
        wait "$E2E_PID" 2>/dev/null
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# Starts Xvfb on a display number it finds free itself, and points DISPLAY at it.
e2e_start_display() {
    if ! command -v Xvfb >/dev/null; then
        echo "SKIP: Xvfb is not installed (scripts/install-deps.sh installs it)"
        exit $E2E_SKIP
    fi
    for tool in xdotool import convert; do
        command -v "$tool" >/dev/null ||
            e2e_abort "$tool is missing (scripts/install-deps.sh installs xdotool and imagemagick)"
    done
    # A display number no other server holds: Xvfb's lock file /tmp/.X<N>-lock names the
    # server that got it, so a start that lost a race to another server is seen and retried.
    local number
    for _ in $(seq 20); do
        number=$((RANDOM % 9000 + 1000))
        [ -e "/tmp/.X$number-lock" ] && continue
        # -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
        Xvfb ":$number" -screen 0 "${E2E_DESKTOP}x24" -nolisten tcp -noreset \
            >"$E2E_TMP/xvfb.log" 2>&1 &
        E2E_XVFB_PID=$!
        export DISPLAY=":$number"
        for _ in $(seq 100); do
            kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$number-lock")" = "$E2E_XVFB_PID" ] &&
                xdotool getdisplaygeometry >/dev/null 2>&1; then
                break 2
            fi
            sleep 0.1
        done
        kill "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
        E2E_XVFB_PID=
    done
    [ -n "$E2E_XVFB_PID" ] || e2e_abort "Xvfb did not start"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

# e2e_start_relay KXRELAY NAME [ARGS...]: a kxrelay of the test's own on a free port of
# 127.0.0.1, its log in $E2E_TMP/NAME.log, ended with the test; its URL in E2E_RELAY and its
# process in E2E_RELAY_PID.
# shellcheck disable=SC2034 # E2E_RELAY_PID is for the tests that source this file to read
e2e_start_relay() {
    local kxrelay=$1 name=$2
    shift 2
    "$kxrelay" --listen 127.0.0.1:0 "$@" 2>"$E2E_TMP/$name.log" &
    E2E_RELAY_PID=$!
    E2E_HELPERS+=("$E2E_RELAY_PID")
    E2E_RELAY=
    for _ in $(seq 100); do
        E2E_RELAY=$(sed -n 's|^kxrelay: listening on \(ws://127\.0\.0\.1:[0-9]*\)/$|\1|p' \
            "$E2E_TMP/$name.log")
        [ -n "$E2E_RELAY" ] && return
        sleep 0.1
    done
    e2e_abort "kxrelay did not listen"
}

# e2e_gone_relay KXRELAY: a relay's URL that nothing listens on (the port just freed by a
# kxrelay of its own), in E2E_RELAY.
e2e_gone_relay() {
    e2e_start_relay "$1" gone
    kill "$E2E_RELAY_PID"
    wait "$E2E_RELAY_PID" 2>/dev/null
}

# e2e_refused FOLDER WHAT EXPECTED-MESSAGE PROGRAM ARGS...: the program, started in FOLDER,
# ends with status 2 and its first line on stderr is the message, before it opens a window: it
# is given no display, which a window would end on with status 1.
e2e_refused() {
    local folder=$1 what=$2 message=$3
    shift 3
    (cd "$folder" && exec env -u DISPLAY "$@") >"$E2E_TMP/refused-out.log" \
        2>"$E2E_TMP/refused-err.log"
    e2e_expect "$what: status" 2 "$?"
    e2e_expect "$what: message" "$message" "$(head -n 1 "$E2E_TMP/refused-err.log")"
}

# e2e_wait_helper PID: waits up to ten seconds for one of the test's other processes to end;
# its status in E2E_STATUS (or "running").
# shellcheck disable=SC2034 # E2E_STATUS is for the tests that source this file to read
e2e_wait_helper() {
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        E2E_STATUS=running
        return
    fi
    wait "$1"
    E2E_STATUS=$?
}

# e2e_start FOLDER PROGRAM [ARGS...]: runs the program in FOLDER, its output in the logs; the
# picture's place in its window follows its scaling (E2E_SCALING, whole with --integer-scaling).
e2e_start() {
    local folder=$1
    shift
    E2E_SCALING=sharp
    case " $* " in *" --integer-scaling "*) E2E_SCALING=whole ;; esac
    (cd "$folder" && exec "$@") >"$E2E_TMP/program-out.log" 2>"$E2E_TMP/program-err.log" &
    E2E_PID=$!
}

# e2e_round_with_pads PADS PLAYERS KORMIVEX SETTINGS VIRTUAL-PAD: kormivex, under a display
# of its own, on a copy of SETTINGS in a fresh folder, with PADS of SDL's virtual game
# controllers connected inside it (VIRTUAL-PAD, preloaded); answers PLAYERS and returns once
# the round's border shows. `e2e_pad LINE` then presses the pads' buttons ("right": the first
# pad's; "3 left": the third's, see virtual_pad.cpp).
e2e_round_with_pads() {
    local pads=$1 players=$2 kormivex=$3 settings=$4 virtual_pad=$5
    e2e_start_display
    mkdir "$E2E_TMP/game"
    cp "$settings" "$E2E_TMP/game/kormivex.cfg"
    mkfifo "$E2E_TMP/pad"
    LD_PRELOAD=$virtual_pad KX_VIRTUAL_PADS=$pads KX_VIRTUAL_PAD_FIFO=$E2E_TMP/pad \
        e2e_start "$E2E_TMP/game" "$kormivex" --integer-scaling
    exec {E2E_PAD_FD}>"$E2E_TMP/pad"
    e2e_wait_window kormivex
    e2e_wait_players_question
    e2e_keys "$players" Return
    e2e_wait_color "$E2E_TMP/round.png" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"
}
e2e_pad() { echo "$1" >&"$E2E_PAD_FD"; }

# e2e_two_quick_keys KORMIVEX SETTINGS TRIALS DELAY: kormivex, under a display of its own, on a
# copy of SETTINGS (player 1 on w d s a) in a fresh folder, recording its keys; TRIALS rounds of
# two players, in each Right then Down (d, s) typed DELAY ms apart half a second in. On a PC
# both keys are usually waiting at one frame's first two looks, and player 1 turns back into
# its own trail at once; otherwise the Down is taken a frame later, and player 1 rides down to
# the border, which takes over a second. Counts the rounds whose recording shows the two keys
# taken at two looks in a row (E2E_TOGETHER) and those whose results showed 0.4 s after the
# keys (E2E_CRASHES).
# shellcheck disable=SC2034 # E2E_TOGETHER and E2E_CRASHES are for the callers to read
e2e_two_quick_keys() {
    local kormivex=$1 settings=$2 trials=$3 delay=$4
    local folder=$E2E_TMP/two-keys shot=$E2E_TMP/two-keys.png keys=$E2E_TMP/two-keys.keys
    e2e_start_display
    mkdir "$folder"
    cp "$settings" "$folder/kormivex.cfg"
    e2e_start "$folder" "$kormivex" --record "$keys"
    e2e_wait_window kormivex
    e2e_wait_players_question
    e2e_keys 2 Return
    E2E_CRASHES=0
    for _ in $(seq "$trials"); do
        e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"
        sleep 0.5
        xdotool key --delay "$delay" d s
        sleep 0.4
        e2e_shot "$shot"
        [ "$(e2e_color_at "$shot" 640 480 4 4)" != FFFFFF ] && E2E_CRASHES=$((E2E_CRASHES + 1))
        e2e_wait_results "$shot" || e2e_abort "no round's results"
        e2e_keys space
    done
    e2e_wait_color "$shot" 640 480 4 4 FFFFFF 10 || e2e_abort "no round's border"
    e2e_keys ctrl+Pause
    e2e_wait_exit 5
    [ "$E2E_STATUS" = 255 ] || e2e_abort "kormivex ended with status $E2E_STATUS, not 255"
    # The recording's keys and waits, one a line: 'd' right before 's' is one frame's looks.
    E2E_TOGETHER=$(grep -v '^#' "$keys" | tr ' ' '\n' | grep -v '^$' |
        awk -v d="'d'" -v s="'s'" 'prev == d && $0 == s { n++ } { prev = $0 } END { print n + 0 }')
}

# e2e_wait_window TITLE: the program's window, once it is shown; its id in E2E_WINDOW and its
# size in E2E_WIDTH and E2E_HEIGHT.
e2e_wait_window() {
    E2E_WINDOW=
    for _ in $(seq 100); do
        E2E_WINDOW=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$E2E_WINDOW" ] && break
        kill -0 "$E2E_PID" 2>/dev/null || e2e_abort "$1 ended before its window showed"
        sleep 0.1
    done
    [ -n "$E2E_WINDOW" ] || e2e_abort "no window titled $1"
    xdotool windowfocus --sync "$E2E_WINDOW"
    e2e_measure_window
}

# e2e_wait_title WINDOW PATTERN: waits up to 10 s for WINDOW's title to match PATTERN (a bash
# extended regular expression); the title last read is in E2E_TITLE, and the status is 1 when
# it never matched.
e2e_wait_title() {
    for _ in $(seq 100); do
        E2E_TITLE=$(xdotool getwindowname "$1" 2>/dev/null)
        [[ $E2E_TITLE =~ $2 ]] && return 0
        sleep 0.1
    done
    return 1
}

e2e_measure_window() {
    eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW" | grep -E '^(WIDTH|HEIGHT)=')"
    E2E_WIDTH=$WIDTH
    E2E_HEIGHT=$HEIGHT
}

# Real key events to the focused window: xdotool key names (w, shift+w, Up, Return, ctrl+Pause).
e2e_keys() { xdotool key --delay 40 "$@"; }

# e2e_wait_exit SECONDS: waits for the program to end; its status in E2E_STATUS (or "running").
# shellcheck disable=SC2034 # E2E_STATUS is for the tests that source this file to read
e2e_wait_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$E2E_PID" 2>/dev/null && [ $SECONDS -lt "$deadline" ]; do sleep 0.1; done
    if kill -0 "$E2E_PID" 2>/dev/null; then
        E2E_STATUS=running
        return
    fi
    wait "$E2E_PID"
    E2E_STATUS=$?
    E2E_PID=
}

e2e_shot() { import -window "$E2E_WINDOW" "$1"; }

# e2e_place PICTURE-WIDTH PICTURE-HEIGHT: where the picture is in the window, centred: E2E_TX,
# E2E_TY, E2E_TW, E2E_TH. Shown as a 4:3 monitor showed it (640x350 and 640x400 stretched to
# 640x480), it fills the largest 4:3 rectangle that fits the window; with whole factors
# (E2E_SCALING whole), its rows are repeated by the largest whole factor at which that shape
# fits, and the columns fill the shape's width, or the picture's own if that is wider
# (PlacePicture; a window too small for the picture is left to the 4:3 fit).
e2e_place() {
    local pw=$1 ph=$2 sw=$1 sh=$(($1 * 3 / 4)) rows
    if [ "${E2E_SCALING:-sharp}" = whole ]; then
        rows=$((E2E_HEIGHT / ph))
        [ $((E2E_WIDTH * sh / (sw * ph))) -lt "$rows" ] && rows=$((E2E_WIDTH * sh / (sw * ph)))
        [ "$rows" -ge 1 ] || rows=1
        E2E_TH=$((ph * rows)) E2E_TW=$(((2 * sw * ph * rows + sh) / (2 * sh)))
        [ "$E2E_TW" -ge "$pw" ] || E2E_TW=$pw
        if [ "$E2E_TW" -le "$E2E_WIDTH" ] && [ "$E2E_TH" -le "$E2E_HEIGHT" ]; then
            E2E_TX=$(((E2E_WIDTH - E2E_TW) / 2)) E2E_TY=$(((E2E_HEIGHT - E2E_TH) / 2))
            return
        fi
    fi
    if [ $((E2E_WIDTH * sh)) -le $((E2E_HEIGHT * sw)) ]; then
        E2E_TW=$E2E_WIDTH E2E_TH=$((sh * E2E_WIDTH / sw))
    else
        E2E_TH=$E2E_HEIGHT E2E_TW=$((sw * E2E_HEIGHT / sh))
    fi
    E2E_TX=$(((E2E_WIDTH - E2E_TW) / 2)) E2E_TY=$(((E2E_HEIGHT - E2E_TH) / 2))
}

# e2e_map PICTURE-WIDTH PICTURE-HEIGHT X Y: the window pixel nearest the centre of the
# picture's pixel (X, Y).
e2e_map() {
    local pw=$1 ph=$2 x=$3 y=$4
    e2e_place "$pw" "$ph"
    echo "$((E2E_TX + (2 * x + 1) * E2E_TW / (2 * pw)))" \
         "$((E2E_TY + (2 * y + 1) * E2E_TH / (2 * ph)))"
}

# e2e_color_at SHOT PICTURE-WIDTH PICTURE-HEIGHT X Y: the colour (RRGGBB) shown there.
e2e_color_at() {
    local at
    at=$(e2e_map "$2" "$3" "$4" "$5")
    convert "$1" -format "%[hex:p{${at% *},${at#* }}]" info:
}

# e2e_level_at SHOT PICTURE-WIDTH PICTURE-HEIGHT X Y: how bright the window pixel nearest the
# centre of the picture's pixel is, 0..255 (its brightest channel). The linear filter blends a
# pixel with its neighbours where the picture is enlarged less than twice, so a one-pixel line
# shows there brighter than half, and the pixels beside it darker.
e2e_level_at() {
    local at
    at=$(e2e_map "$2" "$3" "$4" "$5")
    convert "$1" -format "%[fx:int(255*max(max(p{${at% *},${at#* }}.r,p{${at% *},${at#* }}.g),p{${at% *},${at#* }}.b)+0.5)]" info:
}

# e2e_level_sum SHOT PICTURE-WIDTH PICTURE-HEIGHT X Y W H: the summed brightness (0..255 a
# pixel, grey) of the window pixels that show the picture's rectangle (X, Y, W, H).
e2e_level_sum() {
    local from to
    from=$(e2e_map "$2" "$3" "$4" "$5")
    to=$(e2e_map "$2" "$3" $(($4 + $6)) $(($5 + $7)))
    local x0=${from% *} y0=${from#* } x1=${to% *} y1=${to#* }
    convert "$1" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -colorspace gray \
        -format "%[fx:int(255*mean*w*h+0.5)]" info:
}

# e2e_count_color SHOT PICTURE-WIDTH PICTURE-HEIGHT X Y W H RRGGBB: how many window pixels
# of that colour show the picture's rectangle (X, Y, W, H).
e2e_count_color() {
    local from to
    from=$(e2e_map "$2" "$3" "$4" "$5")
    to=$(e2e_map "$2" "$3" $(($4 + $6 - 1)) $(($5 + $7 - 1)))
    local x0=${from% *} y0=${from#* } x1=${to% *} y1=${to#* }
    convert "$1" -crop "$((x1 - x0 + 1))x$((y1 - y0 + 1))+$x0+$y0" +repage \
        -format %c histogram:info: |
        awk -v c="#$8" 'toupper($3) == toupper(c) { n += $1 } END { print n + 0 }'
}

# e2e_wait_color SHOT PICTURE-WIDTH PICTURE-HEIGHT X Y RRGGBB SECONDS: takes screenshots
# until that pixel shows that colour; false if it never does.
e2e_wait_color() {
    local deadline=$((SECONDS + $7))
    while [ $SECONDS -lt "$deadline" ]; do
        e2e_shot "$1"
        [ "$(e2e_color_at "$1" "$2" "$3" "$4" "$5")" = "$6" ] && return 0
        kill -0 "$E2E_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

e2e_finish() {
    echo "$E2E_CHECKS checks, $E2E_FAILURES failed"
    if [ "$E2E_FAILURES" -ne 0 ]; then
        for log in "$E2E_TMP"/*.log; do
            [ -s "$log" ] && { echo "--- $log"; tail -n 20 "$log"; } >&2
        done
    fi
    [ "$E2E_FAILURES" -eq 0 ]
}

# e2e_cell_pattern SHOT ROW COLUMN: the text cell's 8x16 pixels as seen in the window, "#" for
# a lit one and "." for black, row by row.
e2e_cell_pattern() {
    local format="" x y at
    for y in $(seq 0 15); do
        for x in $(seq 0 7); do
            at=$(e2e_map 640 400 $(($3 * 8 + x)) $(($2 * 16 + y)))
            format+="%[hex:p{${at% *},${at#* }}] "
        done
    done
    convert "$1" -format "$format" info: | tr ' ' '\n' | grep -v '^$' |
        awk '{ printf "%s", ($1 == "000000" ? "." : "#") }'
}

# The game's screens, 640x480 pictures at whole factors or the 640x400 text screen.
# e2e_wait_text_row SHOT ROW TRIES WHAT: takes screenshots into SHOT until row ROW of the text
# screen shows light grey text; after TRIES screenshots without it, aborts saying WHAT.
e2e_wait_text_row() {
    for _ in $(seq "$3"); do
        e2e_shot "$1"
        [ "$(e2e_count_color "$1" 640 400 0 $(($2 * 16)) 640 16 AAAAAA)" -gt 0 ] && return
        sleep 0.1
    done
    e2e_abort "$4"
}

# e2e_wait_players_question: waits until kormivex, after its speed test, asks for the number of
# players (row 4 of the text screen); aborts if it never does.
e2e_wait_players_question() {
    e2e_wait_text_row "$E2E_TMP/question.png" 4 150 "the game never asked for the number of players"
}

# e2e_wait_results SHOT: takes screenshots into SHOT until a round's results show (the
# border's corner at (4,4) no longer white, text on row 0); false if they never do, or the
# program ends first.
e2e_wait_results() {
    for _ in $(seq 100); do
        kill -0 "$E2E_PID" 2>/dev/null || return 1
        e2e_shot "$1"
        [ "$(e2e_color_at "$1" 640 480 4 4)" != FFFFFF ] &&
            [ "$(e2e_count_color "$1" 640 400 0 0 640 16 AAAAAA)" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}
