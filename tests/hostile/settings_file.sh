#!/usr/bin/env bash
# kormivex.cfg under hostile conditions, through kxsim as a user runs it: special files under
# the name, saves through symbolic and hard links, folders that cannot be written, files of
# other owners, a file size limit, and stop signals and kills at random moments of a save;
# and kxsim's own input and output (a device as key script, a NUL, a full disk).
# Run as root, every case runs twice: as root, and as an unprivileged user (setpriv, uid and
# gid 65534, no groups); otherwise once, as the user running it, with the cases that need
# root to arrange skipped.
#
#   settings_file.sh KXSIM

set -uo pipefail

KILL_ROUNDS=${KILL_ROUNDS:-40}
NOBODY=65534
FAILURES=0
CHECKS=0
TMP=$(mktemp -d "${TMPDIR:-/tmp}/kx-hostile.XXXXXX")
chmod 755 "$TMP"
# Only the script's own shell removes it, not a subshell that a signal of the tests ends.
trap '[ "$BASHPID" = $$ ] && rm -rf "$TMP"' EXIT
# kxsim runs from a copy in that folder: the build folder may sit where other users cannot go
# (a checkout in a home folder of mode 0700).
mkdir "$TMP/bin"
cp "$1" "$TMP/bin/kxsim"
chmod 755 "$TMP/bin" "$TMP/bin/kxsim"
KXSIM=$TMP/bin/kxsim

fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

expect() {  # expect WHAT EXPECTED ACTUAL
    CHECKS=$((CHECKS + 1))
    if [ "$2" != "$3" ]; then fail "$1: expected '$2', got '$3'"; else echo "ok: $1"; fi
}

# A settings file: the mode line vga, then the keys given as one string of 16 bytes.
settings_bytes() {
    printf 'vga\r\n'
    local keys=$1 i
    for ((i = 0; i < 16; i++)); do printf '%s\r\n' "${keys:i:1}"; done
}
OLD_KEYS=ABCDEFGHIJKLMNOP
NEW_KEYS=wdsaEFGHIJKLMNOP
# kxcfg loads the file, takes w d s a for player 1 and saves.
EDIT_AND_SAVE="'1' enter 'wdsa' '0' enter"

# The user the case's kxsim runs as: "self" or "nobody".
AS=self
as_user() {
    if [ "$AS" = nobody ]; then
        setpriv --reuid="$NOBODY" --regid="$NOBODY" --clear-groups -- "$@"
    else
        "$@"
    fi
}
is_root() { [ "$(id -u)" = 0 ]; }

# A fresh folder for one case, owned by the user the case runs as.
new_case() {  # new_case NAME
    CASE="$1 (as $AS)"
    DIR=$TMP/$AS-$1
    mkdir -p "$DIR/work"
    # The old file is longer than the new one (a line the programs never read after the
    # keys), so a rewrite in place that leaves a tail shows.
    { settings_bytes "$OLD_KEYS" && printf 'an old line after the keys\r\n'; } >"$TMP/old.cfg"
    settings_bytes "$NEW_KEYS" >"$TMP/new.cfg"
}
give_to_user() {  # give_to_user PATH...: the case's user owns them
    [ "$AS" = nobody ] && chown -h $NOBODY:$NOBODY "$@"
    return 0
}

# kxsim PROGRAM with SCRIPT in the case's work folder, as the case's user, killed after 20 s
# should it hang; sets STATUS, OUT (its standard output) and SCREENS (the screen records).
# With a file size limit (in KiB), the screen records go to /dev/null, which it does not limit.
run() {  # run PROGRAM SCRIPT [ULIMIT-F]
    printf '%s' "$2" >"$DIR/keys"
    : >"$DIR/screens"
    chmod 666 "$DIR/keys" "$DIR/screens"
    # Standard output through a pipe, which no file size limit stops.
    OUT=$(
        cd "$DIR/work" || exit 99
        screens=../screens
        if [ -n "${3:-}" ]; then
            ulimit -f "$3"
            screens=/dev/null
        fi
        as_user timeout -s KILL 20 "$KXSIM" --keys ../keys --screens "$screens" "$1" 2>/dev/null
    )
    STATUS=$?
    SCREENS=$(cat "$DIR/screens")
}

same_bytes() { cmp -s "$1" "$2" && echo same || echo different; }
names_in() { (cd "$1" && ls -A | tr '\n' ' '); }
shows() { case "$SCREENS" in *"$1"*) echo yes ;; *) echo no ;; esac; }

# ---- Reading: only a regular file is a settings file ----------------------------------------

# Each of these is a name that cannot be opened as a file: both programs take the file for
# missing, at once.
reading_cases() {
    local kind
    for kind in fifo zero null; do
        new_case "read-$kind"
        case $kind in
            fifo) mkfifo "$DIR/work/kormivex.cfg" ;;
            zero) ln -s /dev/zero "$DIR/work/kormivex.cfg" ;;
            null) ln -s /dev/null "$DIR/work/kormivex.cfg" ;;
        esac
        give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
        run kormivex "enter"
        expect "$CASE: the game ends" 0 "$STATUS"
        expect "$CASE: the game finds no settings" yes "$(shows 'KORMIVEX.CFG) inexistente')"
        run kxcfg "wait 2 '9' enter"
        expect "$CASE: the editor leaves" 0 "$STATUS"
        expect "$CASE: the editor finds no settings" yes "$(shows 'KORMIVEX.CFG) inexistente')"
    done
}

# ---- Saving: the file that kormivex.cfg names, as its owner has it ---------------------------

symlink_cases() {
    # A link to a file in another folder: the link stays, its target gets the new contents,
    # and the temporary file went beside the target.
    new_case save-through-link
    mkdir "$DIR/shared"
    cp "$TMP/old.cfg" "$DIR/shared/real.cfg"
    ln -s ../shared/real.cfg "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/shared" "$DIR/shared/real.cfg" "$DIR/work/kormivex.cfg"
    run kxcfg "$EDIT_AND_SAVE"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: still a link" ../shared/real.cfg "$(readlink "$DIR/work/kormivex.cfg")"
    expect "$CASE: the target is new" same "$(same_bytes "$DIR/shared/real.cfg" "$TMP/new.cfg")"
    expect "$CASE: nothing else in the target's folder" "real.cfg " "$(names_in "$DIR/shared")"
    expect "$CASE: nothing else beside the link" "kormivex.cfg " "$(names_in "$DIR/work")"

    # A chain of relative links, each read from its own folder.
    new_case save-through-two-links
    mkdir "$DIR/links" "$DIR/shared"
    cp "$TMP/old.cfg" "$DIR/shared/real.cfg"
    ln -s ../links/one.cfg "$DIR/work/kormivex.cfg"
    ln -s ../shared/real.cfg "$DIR/links/one.cfg"
    give_to_user "$DIR/work" "$DIR/links" "$DIR/shared" "$DIR/shared/real.cfg" \
        "$DIR/work/kormivex.cfg" "$DIR/links/one.cfg"
    run kxcfg "$EDIT_AND_SAVE"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: the last target is new" same "$(same_bytes "$DIR/shared/real.cfg" "$TMP/new.cfg")"
    expect "$CASE: both links stay" "../links/one.cfg ../shared/real.cfg" \
        "$(readlink "$DIR/work/kormivex.cfg") $(readlink "$DIR/links/one.cfg")"

    # A link whose target does not exist yet: the save makes it, as any write through it would.
    new_case save-through-dangling-link
    mkdir "$DIR/shared"
    ln -s ../shared/real.cfg "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/shared" "$DIR/work/kormivex.cfg"
    run kxcfg "'9' enter"  # the missing-file screen, then leave
    run kxcfg "'1' enter 'wdsa' '0' enter"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: still a link" ../shared/real.cfg "$(readlink "$DIR/work/kormivex.cfg")"
    expect "$CASE: the target is made" yes "$([ -f "$DIR/shared/real.cfg" ] && echo yes || echo no)"

    # A link to itself: no file to read, and a path that cannot be found to save to.
    new_case save-through-link-loop
    ln -s kormivex.cfg "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
    run kxcfg "'0' enter"
    expect "$CASE: status" 3 "$STATUS"
    expect "$CASE: report" "Runtime error 003 at writing kormivex.cfg." "$OUT"
    expect "$CASE: the link stays" kormivex.cfg "$(readlink "$DIR/work/kormivex.cfg")"

    # A link to a device is no file to replace: access denied, and the device stays.
    new_case save-through-link-to-device
    ln -s /dev/null "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
    run kxcfg "'0' enter"
    expect "$CASE: status" 5 "$STATUS"
    expect "$CASE: report" "Runtime error 005 at writing kormivex.cfg." "$OUT"
    expect "$CASE: /dev/null stays a device" yes "$([ -c /dev/null ] && echo yes || echo no)"
}

hard_link_case() {
    # Every name of a hard-linked file sees the new settings.
    new_case save-hard-linked
    mkdir "$DIR/other"
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    ln "$DIR/work/kormivex.cfg" "$DIR/other/keep.cfg"
    give_to_user "$DIR/work" "$DIR/other" "$DIR/work/kormivex.cfg"
    run kxcfg "$EDIT_AND_SAVE"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: this name is new" same "$(same_bytes "$DIR/work/kormivex.cfg" "$TMP/new.cfg")"
    expect "$CASE: the other name is new" same "$(same_bytes "$DIR/other/keep.cfg" "$TMP/new.cfg")"
    expect "$CASE: still one file" 2 "$(stat -c %h "$DIR/work/kormivex.cfg")"
    expect "$CASE: nothing else" "kormivex.cfg " "$(names_in "$DIR/work")"
}

unwritable_folder_case() {
    # The folder cannot be written but the file can: it is rewritten in place (root may write
    # the folder, and replaces the file as usual).
    new_case save-unwritable-folder
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    chmod 644 "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
    chmod 555 "$DIR/work"
    run kxcfg "$EDIT_AND_SAVE"
    chmod 755 "$DIR/work"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: the file is new" same "$(same_bytes "$DIR/work/kormivex.cfg" "$TMP/new.cfg")"
    expect "$CASE: nothing else" "kormivex.cfg " "$(names_in "$DIR/work")"

    # Neither the folder nor the file can be written: access denied, the old file stays.
    new_case save-unwritable-folder-and-file
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
    chmod 444 "$DIR/work/kormivex.cfg"
    chmod 555 "$DIR/work"
    run kxcfg "$EDIT_AND_SAVE"
    chmod 755 "$DIR/work"
    if [ "$AS" = nobody ] || ! is_root; then
        expect "$CASE: status" 5 "$STATUS"
        expect "$CASE: report" "Runtime error 005 at writing kormivex.cfg." "$OUT"
        expect "$CASE: the old file stays" same "$(same_bytes "$DIR/work/kormivex.cfg" "$TMP/old.cfg")"
    else
        expect "$CASE: root saves" 0 "$STATUS"
    fi
}

owner_cases() {
    # The owner's own mode: kept.
    new_case save-keeps-mode
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    chmod 640 "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
    run kxcfg "$EDIT_AND_SAVE"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: mode" 640 "$(stat -c %a "$DIR/work/kormivex.cfg")"
    expect "$CASE: the file is new" same "$(same_bytes "$DIR/work/kormivex.cfg" "$TMP/new.cfg")"

    is_root || return 0
    # Another user's file, saved by the case's user: as root, a new file with the old owner,
    # group and mode; as nobody, who cannot give a file to root, the file rewritten in place.
    new_case save-keeps-another-owner
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work"
    if [ "$AS" = nobody ]; then
        chown 0:0 "$DIR/work/kormivex.cfg"
        chmod 666 "$DIR/work/kormivex.cfg"
        local owner="0:0 666"
    else
        # A group that is not the owner's own: each is kept.
        chown $NOBODY:0 "$DIR/work/kormivex.cfg"
        chmod 640 "$DIR/work/kormivex.cfg"
        local owner="$NOBODY:0 640"
    fi
    run kxcfg "$EDIT_AND_SAVE"
    expect "$CASE: status" 0 "$STATUS"
    expect "$CASE: owner, group and mode" "$owner" "$(stat -c '%u:%g %a' "$DIR/work/kormivex.cfg")"
    expect "$CASE: the file is new" same "$(same_bytes "$DIR/work/kormivex.cfg" "$TMP/new.cfg")"
    expect "$CASE: nothing else" "kormivex.cfg " "$(names_in "$DIR/work")"
}

first_save_case() {
    # A first save under the usual umask makes a file every user may read.
    new_case first-save-mode
    give_to_user "$DIR/work"
    local status
    (umask 022 && run kxcfg "'0' enter" && exit "$STATUS")
    status=$?
    expect "$CASE: status" 0 "$status"
    expect "$CASE: mode" 644 "$(stat -c %a "$DIR/work/kormivex.cfg")"
    if is_root; then
        expect "$CASE: another user reads it" yes \
            "$(setpriv --reuid=12345 --regid=12345 --clear-groups -- cat "$DIR/work/kormivex.cfg" \
                >/dev/null 2>&1 && echo yes || echo no)"
    fi
}

file_size_limit_case() {
    # A write past the file size limit fails as a full disk does; the old file stays.
    new_case save-file-size-limit
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work" "$DIR/work/kormivex.cfg"
    run kxcfg "$EDIT_AND_SAVE" 0
    expect "$CASE: status" 101 "$STATUS"
    expect "$CASE: report" "Runtime error 101 at writing kormivex.cfg." "$OUT"
    expect "$CASE: the old file stays" same "$(same_bytes "$DIR/work/kormivex.cfg" "$TMP/old.cfg")"
    expect "$CASE: nothing else" "kormivex.cfg " "$(names_in "$DIR/work")"
}

# ---- Signals at random moments ---------------------------------------------------------------

# kxcfg saves again and again, and each run gets SIGNAL at a random moment once it takes
# the stop signals (SIGKILL too), within the time the rest of a run takes. Whatever the
# moment, kormivex.cfg is the whole old or the whole new file and no temporary file is left;
# a caught signal ends the run with 255 (after the save, if one was under way), and a run
# that ended first did so with 0 and the new file.
kill_loop() {  # kill_loop SIGNAL
    local signal=$1 round caught=0 finished=0 killed=0 linked=0 pid status file names
    new_case "kill-$signal"
    give_to_user "$DIR/work"
    printf '%s' "$EDIT_AND_SAVE" >"$DIR/keys"
    chmod 644 "$DIR/keys"
    # How long a run goes on once it takes the stop signals, in microseconds: three runs'.
    local rest_us=0 from
    for ((round = 0; round < 3; round++)); do
        start_killed_run
        from=${EPOCHREALTIME/./}
        wait "$pid"
        rest_us=$((rest_us + ${EPOCHREALTIME/./} - from))
    done
    rest_us=$((rest_us / 3))
    for ((round = 0; round < KILL_ROUNDS; round++)); do
        start_killed_run
        # A busy wait on the shell's own clock: no process to start, so no delay of its own.
        local until=$((${EPOCHREALTIME/./} + RANDOM * RANDOM % (rest_us + 1)))
        while ((${EPOCHREALTIME/./} < until)); do :; done
        kill -"$signal" "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=$?
        file=$(cmp -s "$DIR/work/kormivex.cfg" "$TMP/old.cfg" && echo old ||
            { cmp -s "$DIR/work/kormivex.cfg" "$TMP/new.cfg" && echo new || echo broken; })
        case "$status:$file" in
            255:old | 255:new) caught=$((caught + 1)) ;;
            0:new) finished=$((finished + 1)) ;;
            # A kill no program can answer.
            137:old | 137:new) killed=$((killed + 1)) ;;
            *) fail "$CASE round $round: status $status with the $file file" ;;
        esac
        # A SIGKILL between the two calls that put the complete new file in place (its link
        # under a temporary name, then the rename over kormivex.cfg) leaves it under that name,
        # and the next save removes it.
        local left=("$DIR"/work/.kormivex.cfg.kx-unfinished-save-??????)
        if [ "$signal" = KILL ] && [ "$status" = 137 ] && [ ${#left[@]} = 1 ] &&
            [ -f "${left[0]}" ] && cmp -s "${left[0]}" "$TMP/new.cfg"; then
            linked=$((linked + 1))
            (cd "$DIR/work" && "${KILLED_RUN[@]}") >/dev/null 2>&1 ||
                fail "$CASE round $round: the save after the kill failed"
        fi
        names=$(names_in "$DIR/work")
        [ "$names" = "kormivex.cfg " ] || fail "$CASE round $round: left behind: $names"
    done
    CHECKS=$((CHECKS + 1))
    echo "ok: $CASE: $KILL_ROUNDS rounds within ${rest_us} us ($caught caught," \
        "$finished finished first, $killed killed, of which $linked with the new file" \
        "linked in but not yet renamed, which the next save removed)"
}

# Starts the kill loop's kxsim on the old file, as the case's user; sets pid once it takes
# the stop signals. A background job of a script has SIGINT ignored, as a terminal's has not,
# so the signals get their default first.
start_killed_run() {
    cp "$TMP/old.cfg" "$DIR/work/kormivex.cfg"
    give_to_user "$DIR/work/kormivex.cfg"
    (
        cd "$DIR/work" || exit 99
        exec env --default-signal=INT,TERM,HUP "${KILLED_RUN[@]}"
    ) >/dev/null 2>&1 &
    pid=$!
    await_stop_signals_taken "$pid"
}

# Returns once the process PID is kxsim and has blocked the stop signals for its signal
# thread to take (its main thread's blocked mask holds SIGTERM), or has ended. A stop signal
# before that ends it as it ends any program, before it could know.
await_stop_signals_taken() {  # await_stop_signals_taken PID
    local key value name blocked state tries
    for ((tries = 0; tries < 10000; tries++)); do
        name='' blocked=0 state=''
        while read -r key value _; do
            case $key in
                Name:) name=$value ;;
                State:) state=$value ;;
                SigBlk:) blocked=$value ;;
            esac
        done <"/proc/$1/status" 2>/dev/null
        [ "$state" = Z ] && return
        [ "$name" = kxsim ] && (((16#$blocked >> 14) & 1)) && return
    done
}

kill_cases() {
    # The killed kxsim, as the case's user.
    KILLED_RUN=("$KXSIM" --keys ../keys kxcfg)
    [ "$AS" = nobody ] &&
        KILLED_RUN=(setpriv --reuid="$NOBODY" --regid="$NOBODY" --clear-groups -- "${KILLED_RUN[@]}")
    local signal
    for signal in TERM INT HUP KILL; do kill_loop "$signal"; done
}

# ---- kxsim's own input and output ---------------------------------------------------------

# kxsim with ARGS in the case's work folder, as the case's user; sets STATUS and ERR.
run_kxsim() {  # run_kxsim ARGS...
    ERR=$(cd "$DIR/work" && as_user timeout -s KILL 20 "$KXSIM" "$@" 2>&1 >/dev/null)
    STATUS=$?
}

kxsim_cases() {
    new_case kxsim-io
    give_to_user "$DIR/work"
    run_kxsim --keys /dev/zero kxcfg
    expect "$CASE: /dev/zero as the key script" \
        "2 kxsim: cannot read the key script /dev/zero: not a regular file or a pipe" "$STATUS $ERR"
    printf "'a\0b'" >"$DIR/nul-keys"
    chmod 644 "$DIR/nul-keys"
    run_kxsim --keys ../nul-keys kxcfg
    expect "$CASE: a NUL in quotes" \
        "2 kxsim: ../nul-keys: line 1: a NUL byte in quoted text (keys are 1..255)" "$STATUS $ERR"
    printf "'0' enter" >"$DIR/save-keys"
    chmod 644 "$DIR/save-keys"
    run_kxsim --keys ../save-keys --screens /dev/full kxcfg
    expect "$CASE: the screen records to a full disk" \
        "2 kxsim: cannot write the screen records /dev/full: No space left on device" "$STATUS $ERR"
    expect "$CASE: the run went on and saved" yes \
        "$([ -f "$DIR/work/kormivex.cfg" ] && echo yes || echo no)"
}

all_cases() {
    kxsim_cases
    reading_cases
    symlink_cases
    hard_link_case
    unwritable_folder_case
    owner_cases
    first_save_case
    file_size_limit_case
    kill_cases
}

AS=self
all_cases
if is_root; then
    AS=nobody
    if as_user "$KXSIM" --help >/dev/null; then
        all_cases
    else
        fail "uid $NOBODY cannot run $KXSIM: the folder $TMP must be reachable by every user"
    fi
fi

echo "$CHECKS checks, $FAILURES failed"
[ "$FAILURES" = 0 ]
