#!/usr/bin/env bash
# Starts from the desktop menu's command line (each installed entry's Exec) in a fresh HOME:
# the first makes ~/.config/kormivex/kormivex.cfg with the shipped bytes, the game and the
# editor share it, and an existing file there is never replaced. From a terminal, a folder
# with a kormivex.cfg is used as it is, --here keeps to the folder, and a folder without one
# gives way to the per-user folder, with a line on stderr. Then, in a window under Xvfb, the editor started from the menu saves
# its settings into that folder, not into the folder it was started from.
#
#   menu_start.sh BUILD APP_ID EDITOR_ID

source "$(dirname "$0")/lib.sh"
build=$1 app=$2 editor=$3

root=$INSTALL_TMP/root
install_into "$root" "$build"
prefix=$root/usr/local
shipped=$prefix/share/kormivex/kormivex.cfg
exec_of() { sed -n 's/^Exec=//p' "$prefix/share/applications/$1.desktop"; }
game_command=$(exec_of "$app")
editor_command=$(exec_of "$editor")

home=$INSTALL_TMP/home
here=$INSTALL_TMP/here
mkdir -p "$home" "$here"
folder=$home/.config/kormivex

# run_in_home DRIVER COMMAND...: the installed program, from $here, in the fresh HOME, with no
# display, and the SDL video driver DRIVER ("" for none); its status.
run_in_home() {
    local driver=$1
    shift
    (cd "$here" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_CONFIG_HOME \
        ${driver:+SDL_VIDEODRIVER=$driver} HOME="$home" XDG_RUNTIME_DIR="$INSTALL_TMP" \
        PATH="$prefix/bin:$PATH" "$@" </dev/null >"$INSTALL_TMP/out.txt" 2>"$INSTALL_TMP/err.txt")
    echo $?
}
# run_without_display COMMAND...: the start makes the folder, then finds no window to open
# (status 1).
run_without_display() { run_in_home "" "$@"; }

cp "$shipped" "$here/kormivex.cfg"
check "terminal start where a kormivex.cfg is: status with no display" 1 \
    "$(run_without_display kormivex)"
check "terminal start where a kormivex.cfg is: nothing under HOME" "" "$(ls -A "$home")"
check "terminal start where a kormivex.cfg is: only the window was missing" \
    "kormivex: cannot open a window:" "$(grep -o '^kormivex: cannot open a window:' "$INSTALL_TMP/err.txt")"
rm "$here/kormivex.cfg"
check "terminal start with --here: status with no display" 1 "$(run_without_display kormivex --here)"
check "terminal start with --here: nothing under HOME" "" "$(ls -A "$home")"

check "the game from the menu: status with no display" 1 "$(run_without_display $game_command)"
check "the game from the menu: only the window was missing" \
    "kormivex: cannot open a window:" "$(grep -o '^kormivex: cannot open a window:' "$INSTALL_TMP/err.txt")"
check "the per-user folder holds the shipped settings" "$(bytes_of "$shipped")" \
    "$(bytes_of "$folder/kormivex.cfg" 2>&1)"
check "the per-user folder is private" 700 "$(stat -c %a "$folder" "$home/.config" | sort -u)"
check "nothing in the folder started from" "" "$(ls -A "$here")"

printf 'ega\r\n1\r\n2\r\n3\r\n4\r\n' >"$folder/kormivex.cfg"
own=$(bytes_of "$folder/kormivex.cfg")
check "the editor from the menu: status with no display" 1 "$(run_without_display $editor_command)"
check "the game from the menu again: status with no display" 1 "$(run_without_display $game_command)"
check "an existing settings file is never replaced" "$own" "$(bytes_of "$folder/kormivex.cfg")"
check "only the settings file in the folder" kormivex.cfg "$(ls -A "$folder")"

# With no display, a recording is not made at all. With a driver that shows nothing (chosen,
# so the program runs until SIGTERM ends it), a recording named on the command line goes to
# the folder the program was started from; its header holds the settings of the folder the
# program runs in.
check "the game from the menu, recording: status with no display" 1 \
    "$(run_without_display $game_command --record game.keys)"
check "no display: no recording" no "$([ -e "$here/game.keys" ] && echo yes || echo no)"
check "the game from the menu, recording, ended by SIGTERM: status" 255 \
    "$(run_in_home offscreen timeout --preserve-status 2 $game_command --record game.keys)"
check "the recording where it was started" yes "$([ -f "$here/game.keys" ] && echo yes || echo no)"
check "the recording's header: the per-user settings" \
    "# kormivex.cfg: $(od -An -tx1 -v "$folder/kormivex.cfg" | tr -d ' \n')" \
    "$(grep '^# kormivex.cfg: ' "$here/game.keys" 2>&1)"
check "still only the settings file in the folder" kormivex.cfg "$(ls -A "$folder")"
rm -f "$here/game.keys"

# Root started with a user's HOME (sudo -E keeps it): the folders and the settings it makes in
# the home are the home owner's, who then starts from the menu and saves there as before.
if [ "$(id -u)" -eq 0 ]; then
    user=65534  # nobody, and nogroup
    as_user="setpriv --reuid=$user --regid=$user --clear-groups"
    chmod 755 "$INSTALL_TMP"
    user_home=$INSTALL_TMP/user-home
    mkdir "$user_home" && chown $user:$user "$user_home"
    user_folder=$user_home/.config/kormivex
    check "root with the user's HOME: status with no display" 1 \
        "$(home=$user_home run_without_display $game_command)"
    check "root with the user's HOME: what it made is the user's" \
        "$user:$user $user:$user $user:$user" \
        "$(stat -c %u:%g "$user_home/.config" "$user_folder" "$user_folder/kormivex.cfg" 2>&1 | tr '\n' ' ' | sed 's/ $//')"
    check "then the user from the menu: only the window was missing" \
        "1 kormivex: cannot open a window:" \
        "$(home=$user_home run_without_display $as_user $game_command) $(grep -o '^kormivex: cannot open a window:' "$INSTALL_TMP/err.txt")"
    check "then the user can change the settings" ok \
        "$($as_user sh -c 'printf ega >"$1" && mkdir "$2"' - "$user_folder/kormivex.cfg" "$user_folder/own" 2>&1 && echo ok)"
else
    echo "skipped: root's start with a user's HOME (needs root)"
fi

# From a terminal, in a folder with no kormivex.cfg, and in a fresh HOME: the per-user folder.
rm -rf "$home"
mkdir "$home"
check "terminal start where no kormivex.cfg is: status with no display" 1 \
    "$(run_without_display kormivex)"
check "terminal start where no kormivex.cfg is: which folder, on stderr" \
    "kormivex: no kormivex.cfg in the folder it started in; using the one in $folder (--here to stay)" \
    "$(grep -v '^kormivex: cannot open a window:' "$INSTALL_TMP/err.txt")"
check "terminal start where no kormivex.cfg is: the per-user folder made with the shipped settings" \
    "$(bytes_of "$shipped")" "$(bytes_of "$folder/kormivex.cfg" 2>&1)"
check "terminal start where no kormivex.cfg is: nothing in the folder started from" "" "$(ls -A "$here")"

# The window needs Xvfb, whose absence skips the test: a failure so far is reported first.
[ "$INSTALL_FAILURES" -eq 0 ] || { finish; exit; }

# In a window: the editor from the menu loads the shipped settings from a fresh folder, takes
# the mode answer 3 (SVGA, "800") and saves with 0.
source "$(dirname "$0")/../e2e/lib.sh"
trap 'e2e_cleanup; rm -rf "$INSTALL_TMP"' EXIT
rm -rf "$home"
mkdir "$home"
e2e_start_display
e2e_start "$here" env -u XDG_CONFIG_HOME HOME="$home" PATH="$prefix/bin:$PATH" $editor_command
e2e_wait_window kxcfg
# The window's class is its desktop entry's StartupWMClass, and its icon the installed one.
check "the editor's window: its class" \
    "WM_CLASS = \"$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$editor.desktop")\", \"$editor\"" \
    "$(xprop -id "$E2E_WINDOW" -notype WM_CLASS)"
window_icon=$(xprop -id "$E2E_WINDOW" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -d ' ' |
    tr ',' '\n' | awk 'NR > 2 { printf "%06x\n", $1 % 16777216 }')
installed_icon=$(convert "$prefix/share/icons/hicolor/64x64/apps/$editor.png" -depth 8 txt:- |
    awk 'NR > 1 { print tolower(substr($3, 2, 6)) }')
check "the editor's window: its icon, 64 x 64" "64, 64" \
    "$(xprop -id "$E2E_WINDOW" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | cut -d, -f1,2)"
check "the editor's window: its icon's pixels are the installed icon's" yes \
    "$([ -n "$installed_icon" ] && [ "$window_icon" = "$installed_icon" ] && echo yes || echo no)"
e2e_keys 5 Return 3 Return 0 Return
e2e_wait_exit 20
check "the editor in its window: exit status" 0 "$E2E_STATUS"
{ printf '800'; tail -c +4 "$shipped"; } >"$INSTALL_TMP/expected.cfg"
check "the editor saved into the per-user folder" "$(bytes_of "$INSTALL_TMP/expected.cfg")" \
    "$(bytes_of "$folder/kormivex.cfg" 2>&1)"
check "nothing in the folder it was started from" "" "$(ls -A "$here")"

finish
