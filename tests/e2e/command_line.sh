#!/usr/bin/env bash
# A program's command line: --help prints the usage with status 0; anything it does not take,
# a recording it cannot read, one that is no key script, one it cannot write, or one named as the
# settings file of the folder the program will run in (there yet or not), is a clear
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

# A recording named as the settings file of the folder the program will run in is refused,
# whether that file is there yet or not, by any path to it or link: else the next start reads
# the recording as its settings.
mkdir -p empty/sub
ln -s kormivex.cfg empty/link.cfg
ln -s . empty/here
cd empty || exit 1
for target in kormivex.cfg ./kormivex.cfg "$PWD/kormivex.cfg" sub/../kormivex.cfg link.cfg \
    here/kormivex.cfg; do
    refuse "--here --record $target, no kormivex.cfg yet" \
        "the recording $target would replace the settings file kormivex.cfg" --here --record "$target"
done
e2e_expect "no kormivex.cfg made" no "$([ -e kormivex.cfg ] && echo yes || echo no)"
# The per-user folder's, before that folder is made, and from within it.
config=$folder/config
XDG_CONFIG_HOME=$config refuse "--user-folder --record into a per-user folder not made yet" \
    "the recording $config/kormivex/kormivex.cfg would replace the settings file kormivex.cfg" \
    --user-folder --record "$config/kormivex/kormivex.cfg"
e2e_expect "a refused recording: no per-user folder made" no "$([ -e "$config" ] && echo yes || echo no)"
mkdir -p "$config/kormivex"
cd "$config/kormivex" || exit 1
XDG_CONFIG_HOME=$config refuse "--user-folder --record kormivex.cfg in a per-user folder without one" \
    "the recording kormivex.cfg would replace the settings file kormivex.cfg" \
    --user-folder --record kormivex.cfg
# The start folder's kormivex.cfg is no settings file of a program run in the per-user folder:
# it goes on to open its window (and, with no display, cannot).
cd "$folder/empty" || exit 1
XDG_CONFIG_HOME=$config run --user-folder --record kormivex.cfg
e2e_expect "--user-folder --record kormivex.cfg of the start folder: not refused" \
    "1 $name: cannot open a window:" "$? $(grep -o "^$name: cannot open a window:" err.txt)"
rm -rf "$config"
cd "$folder" || exit 1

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
