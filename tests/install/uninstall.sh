#!/usr/bin/env bash
# `make uninstall` after an install, with prefixes and DESTDIRs that a shell or a sed pattern
# would read as its own (a folder named kormivex, &, |, a space, a quote): it removes
# exactly the files the manifest lists and then the package's own folders once empty, and
# leaves everything else: the prefix and the folders in it, a home folder named kormivex, files
# put beside the installed ones.
#
#   uninstall.sh MAKEFILE BUILD

source "$(dirname "$0")/lib.sh"
makefile=$1 build=$2
manifest=$build/install_manifest.txt
top=$INSTALL_TMP/case

# Every path under $top, one a line, sorted.
tree() { find "$top" -mindepth 1 | sort; }

# The manifest's files under DESTDIR, and the package's own folders of PREFIX with the folders
# in them.
installed_paths() {
    local dest=$1 prefix=$2 file
    while IFS= read -r file || [ -n "$file" ]; do printf '%s\n' "$dest$file"; done <"$manifest"
    find "$dest$prefix/share/kormivex" "$dest$prefix/share/doc/kormivex" -type d 2>/dev/null
}

# make uninstall with DESTDIR=$1 (in the environment when $2 says so, else on the command line).
make_uninstall() {
    if [ "$2" = environment ]; then
        DESTDIR=$1 make -f "$makefile" --no-print-directory uninstall DIST_BUILD="$build"
    else
        make -f "$makefile" --no-print-directory uninstall DIST_BUILD="$build" DESTDIR="$1"
    fi
}

# uninstall_case WHAT DESTDIR PREFIX HOW: installs beside things that are not the install's,
# uninstalls, and finds what was there before the install, with the folders it made in the
# prefix for files of others' too (bin, share/man/man6, ...).
uninstall_case() {
    local what=$1 dest=$2 prefix=$3 how=$4
    rm -rf "$top"
    mkdir -p "$top/home/kormivex" "$dest$prefix/bin" "$dest$prefix/share/doc"
    echo "a file of the home folder named kormivex" >"$top/home/kormivex/notes"
    echo "another program" >"$dest$prefix/bin/other"
    install_into "$dest" "$build" "$prefix"
    check "$what: the install put the listed files in place" "" \
        "$(installed_paths "$dest" "$prefix" | while IFS= read -r path; do [ -e "$path" ] || echo "$path"; done)"
    local expected output status
    expected=$(tree | grep -vxF -f <(installed_paths "$dest" "$prefix"))
    output=$(make_uninstall "$dest" "$how" 2>&1)
    status=$?
    check "$what: make uninstall succeeds" 0 "$status"
    [ "$status" -eq 0 ] || echo "$output" >&2
    check "$what: exactly the install's files and own folders are gone" "$expected" "$(tree)"
    check "$what: the manifest is gone" no "$([ -e "$manifest" ] && echo yes || echo no)"
}

uninstall_case "a plain DESTDIR" "$top/stage" /usr/local command-line
uninstall_case "a DESTDIR with &" "$top/stage&more" /usr/local command-line
# (cmake --install takes a backslash in DESTDIR for a slash.)
uninstall_case "a DESTDIR with | a space and a quote" "$top/st|age \"q\"" /usr/local environment
uninstall_case "a prefix in a folder named kormivex, no DESTDIR" "" "$top/home/kormivex/.local" command-line
uninstall_case "a prefix with /kormivex/ and a DESTDIR" "$top/stage" /opt/kormivex/games environment

# A file of someone else's in the package's own folder keeps that folder (and the file).
rm -rf "$top"
install_into "$top/stage" "$build" /usr/local
echo mine >"$top/stage/usr/local/share/kormivex/mine.cfg"
make_uninstall "$top/stage" command-line >/dev/null 2>&1
check "a file not installed in share/kormivex: kept, with its folder" "mine no" \
    "$(cat "$top/stage/usr/local/share/kormivex/mine.cfg" 2>&1) $([ -e "$top/stage/usr/local/share/doc/kormivex" ] && echo yes || echo no)"

output=$(make_uninstall "$top/stage" command-line 2>&1)
check "with nothing installed: make fails and says why" "2 nothing installed from $build" \
    "$? $(grep -o '^nothing installed from .*' <<<"$output")"

finish
