#!/usr/bin/env bash
# A program's command line: --help prints the usage with status 0; anything it does not take,
# a recording it cannot read, one that is no key script, or one it cannot write, is a clear
# message on stderr and status 2, before any window opens (there is no display here: trying
# one would end with status 1).
#
#   command_line.sh PROGRAM NAME

source "$(dirname "$0")/lib.sh"
program=$1
name=$2
folder=$E2E_TMP
cd "$folder" || exit 1

run() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" "$@" </dev/null >out.txt 2>err.txt; }

run --help
e2e_expect "--help: status" 0 $?
e2e_expect "--help: the usage on stdout" \
    "usage: $name [--fullscreen] [--integer-scaling] [--record FILE | --replay FILE]" \
    "$(head -n 1 out.txt)"
e2e_expect "--help: nothing on stderr" "" "$(cat err.txt)"

printf "'2' wait 5 enter\nwait many\n" >bad.keys
mkdir folder.keys
# refuse WHAT MESSAGE ARGS...: status 2 and MESSAGE as the first line on stderr.
refuse() {
    local what=$1 message=$2
    shift 2
    run "$@"
    e2e_expect "$what: status" 2 $?
    e2e_expect "$what: message" "$name: $message" "$(head -n 1 err.txt)"
    e2e_expect "$what: nothing on stdout" "" "$(cat out.txt)"
}
refuse "an unknown option" "unknown option --window" --window
refuse "an argument" "no arguments but options, not 'kormivex.cfg'" kormivex.cfg
refuse "--replay with no FILE" "--replay needs a FILE" --fullscreen --replay
refuse "both --record and --replay" "--record and --replay cannot go together" \
    --record a.keys --replay bad.keys
refuse "a missing recording" "cannot read the recording none.keys: No such file or directory" \
    --replay none.keys
refuse "a folder as the recording" \
    "cannot read the recording folder.keys: not a regular file or a pipe" \
    --replay folder.keys
refuse "a recording that is no key script" \
    "bad.keys is no key script: line 2: wait needs a count of key checks, not 'many'" \
    --replay bad.keys
refuse "a recording that cannot be written" \
    "cannot write the recording no/such/folder.keys: No such file or directory" \
    --record no/such/folder.keys
if [ "$name" = kxcfg ]; then
    refuse "--host, which only kormivex takes" "no network game to host: --host is for kormivex" \
        --host ws://127.0.0.1:7777
    refuse "--join, which only kormivex takes" "no network game to join: --join is for kormivex" \
        --join ws://127.0.0.1:7777/abcdefghijklmnop
    run --help
    e2e_expect "--help: no network game's options" "" "$(grep -E -e '--(host|join|player)' out.txt)"
else
    run --help
    e2e_expect "--help: the network game's options" 3 \
        "$(grep -cE '^  --(host|join|player) ' out.txt)"
fi
e2e_expect "nothing written to the folder" "bad.keys err.txt folder.keys out.txt" "$(ls | tr '\n' ' ' | sed 's/ $//')"

# --user-folder where no folder can be made (a file stands where ~/.config would be): status
# 1, the reason on stderr first; then the window that would show it too cannot open.
HOME=$folder/bad.keys XDG_CONFIG_HOME='' XDG_RUNTIME_DIR=$folder run --user-folder
e2e_expect "--user-folder that cannot be made: status" 1 $?
e2e_expect "--user-folder that cannot be made: message" \
    "$name: cannot make the folder $folder/bad.keys/.config: Not a directory" "$(head -n 1 err.txt)"
e2e_expect "--user-folder that cannot be made: then no window to show it in" \
    "$name: cannot open a window:" "$(sed -n '2s/^\([^:]*: cannot open a window:\).*/\1/p' err.txt)"
e2e_expect "--user-folder that cannot be made: nothing else on stderr" 2 "$(wc -l <err.txt)"

e2e_finish
