#!/usr/bin/env bash
# The README's first command as a newcomer meets it: the repository cloned into a fresh private
# folder, `make play` there under an X server of its own until the game's window shows and
# asks for the number of players, then Ctrl+Break: make ends with status 0 and says how the
# game ended, and the game it built hosts and joins network games. Then `make play` once more, in the checkout whose full build ran the tests,
# from another folder: it plays there too, and leaves the full build as it was.
#
#   make_play.sh CHECKOUT FULL-BUILD
#
# Skipped (77) where Xvfb is not installed or CHECKOUT is no git checkout. The clone has what
# is committed: changes not yet committed are not in it.

source "$(dirname "$0")/../e2e/lib.sh"
checkout=$(realpath "$1")
full_build=$(realpath "$2")
MAKE_PID=

[ -d "$checkout/.git" ] || [ -f "$checkout/.git" ] || {
    echo "SKIP: $checkout is no git checkout"
    exit $E2E_SKIP
}
e2e_start_display
# make and all it started are one process group, ended with it should the test stop early.
trap '[ -n "$MAKE_PID" ] && kill -- -"$MAKE_PID" 2>/dev/null; e2e_cleanup' EXIT

# play_until_window WHAT FOLDER MAKE-ARGS...: `make MAKE-ARGS... play` in FOLDER until the game
# asks for the number of players, then Ctrl+Break; checks make's status and its last line.
play_until_window() {
    local what=$1 folder=$2 log=$E2E_TMP/make-$RANDOM.log
    shift 2
    (cd "$folder" && exec setsid -w make --no-print-directory "$@" play) >"$log" 2>&1 </dev/null &
    MAKE_PID=$!
    E2E_PID=$MAKE_PID
    # Building comes first: minutes on a slow machine that runs other tests meanwhile.
    local deadline=$((SECONDS + 900))
    E2E_WINDOW=
    while [ -z "$E2E_WINDOW" ]; do
        kill -0 "$MAKE_PID" 2>/dev/null || { tail -n 30 "$log" >&2; e2e_abort "$what: make ended first"; }
        [ $SECONDS -lt $deadline ] || e2e_abort "$what: no window after 900 s"
        sleep 0.5
        E2E_WINDOW=$(xdotool search --onlyvisible --name '^kormivex$' 2>/dev/null | head -n 1)
    done
    xdotool windowfocus --sync "$E2E_WINDOW"
    e2e_measure_window
    e2e_wait_players_question
    e2e_keys ctrl+Pause
    e2e_wait_exit 30
    MAKE_PID=
    e2e_expect "$what: make's status" 0 "$E2E_STATUS"
    e2e_expect "$what: make's last line" \
        "kormivex ended with status 255: stopped by Ctrl+Break or by closing its window, as DOS stops a program on Ctrl+Break" \
        "$(tail -n 1 "$log")"
    e2e_expect "$what: the shipped settings copied into the folder" same \
        "$(cmp -s "$folder/kormivex.cfg" "$checkout/data/kormivex.cfg" && echo same || echo different)"
}

# A fresh clone in a folder only its owner can enter, as a home folder is on Debian.
private=$E2E_TMP/home
mkdir -m 700 "$private"
git clone -q "$checkout" "$private/kormivex" || e2e_abort "git clone failed"
start=$SECONDS
play_until_window "a fresh clone" "$private/kormivex"
echo "from the clone to the question: $((SECONDS - start)) s"
e2e_expect "the clone builds nothing but the play build" "build-play" \
    "$(cd "$private/kormivex" && ls -d build* | tr '\n' ' ' | sed 's/ $//')"
e2e_expect "the game links no PNG library" 0 \
    "$(ldd "$private/kormivex/build-play/kormivex" | grep -c png)"
e2e_expect "the game plays online: --host and --join in its --help" "--host|--join" \
    "$("$private/kormivex/build-play/kormivex" --help | grep -o -e '^  --host' -e '^  --join' |
        tr -d ' ' | paste -sd '|')"

# From another folder, in the checkout beside its full build: that build stays as it was.
cache_before=$(sha256sum "$full_build/CMakeCache.txt")
elsewhere=$E2E_TMP/elsewhere
mkdir "$elsewhere"
play_until_window "after the full build, from another folder" "$elsewhere" -f "$checkout/Makefile"
e2e_expect "the full build's configuration is unchanged" "$cache_before" \
    "$(sha256sum "$full_build/CMakeCache.txt")"
e2e_expect "the full build still has kxsim" yes \
    "$([ -x "$full_build/kxsim" ] && echo yes || echo no)"

e2e_finish
