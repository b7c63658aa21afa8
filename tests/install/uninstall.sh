#!/usr/bin/env bash
# `make uninstall` after an install, with prefixes and DESTDIRs that a shell or a sed pattern
# would read as its own (a folder named kormivex, &, |, a space, a quote): it removes
# exactly the files the install put in place and then the folders it made once empty, and
# leaves everything else: the prefix and the folders that were there before (bin,
# share/applications, ... even in a prefix with /share/kormivex/ in it), a home folder named
# kormivex, files put beside the installed ones. Another DESTDIR than the install's removes
# nothing and fails, and the install's record stays.
#
#   uninstall.sh MAKEFILE BUILD

source "$(dirname "$0")/lib.sh"
makefile=$1 build=$2
manifest=$build/install_manifest.txt
record=$build/install_record.txt
top=$INSTALL_TMP/case

# Every path under $top, one a line, sorted.
tree() { find "$top" -mindepth 1 | sort; }

# The installed files that are not under DESTDIR $1, one a line.
missing_files() {
    local file
    while IFS= read -r file || [ -n "$file" ]; do
        [ -e "$1$file" ] || printf '%s\n' "$1$file"
    done <"$manifest"
}

# make uninstall with DESTDIR=$1 (in the environment when $2 says so, else on the command line).
make_uninstall() {
    if [ "$2" = environment ]; then
        DESTDIR=$1 make -f "$makefile" --no-print-directory uninstall DIST_BUILD="$build"
    else
        make -f "$makefile" --no-print-directory uninstall DIST_BUILD="$build" DESTDIR="$1"
    fi
}

# uninstall_case WHAT DESTDIR PREFIX HOW [EMPTY...]: installs beside things that are not the
# install's, uninstalls, and finds what was there before the install, no more and no less.
# EMPTY are folders of PREFIX there and empty before the install (else bin holds another
# program).
uninstall_case() {
    local what=$1 dest=$2 prefix=$3 how=$4 folder
    shift 4
    rm -rf "$top"
    mkdir -p "$top/home/kormivex" "$dest$prefix/share/doc"
    echo "a file of the home folder named kormivex" >"$top/home/kormivex/notes"
    if [ $# -eq 0 ]; then
        mkdir -p "$dest$prefix/bin"
        echo "another program" >"$dest$prefix/bin/other"
    fi
    for folder in "$@"; do mkdir -p "$dest$prefix/$folder"; done
    local before output status
    before=$(tree)
    install_into "$dest" "$build" "$prefix"
    check "$what: the install put the listed files in place" "" "$(missing_files "$dest")"
    output=$(make_uninstall "$dest" "$how" 2>&1)
    status=$?
    check "$what: make uninstall succeeds" 0 "$status"
    [ "$status" -eq 0 ] || echo "$output" >&2
    check "$what: what was there before the install, exactly" "$before" "$(tree)"
    check "$what: the install's record is gone" no "$([ -e "$record" ] && echo yes || echo no)"
}

uninstall_case "a plain DESTDIR" "$top/stage" /usr/local command-line
uninstall_case "a DESTDIR with &" "$top/stage&more" /usr/local command-line
# (cmake --install takes a backslash in DESTDIR for a slash.)
uninstall_case "a DESTDIR with | a space and a quote" "$top/st|age \"q\"" /usr/local environment
uninstall_case "a prefix in a folder named kormivex, no DESTDIR" "" "$top/home/kormivex/.local" command-line
uninstall_case "a prefix with /kormivex/ and a DESTDIR" "$top/stage" /opt/kormivex/games environment
uninstall_case "a prefix with /share/kormivex/, its bin, share/applications and share/metainfo there" \
    "$top/stage" /opt/share/kormivex/x command-line bin share/applications share/metainfo

# Another DESTDIR than the install's: nothing removed, a failure that says why, the record
# kept; then the install's own DESTDIR, spelt with a slash more, removes the install.
rm -rf "$top"
install_into "$top/stage" "$build" /usr/local
before=$(tree)
output=$(make_uninstall "$top/stgae" command-line 2>&1)
check "another DESTDIR: make fails and says why" \
    "2 this was installed with DESTDIR=$top/stage, not DESTDIR=$top/stgae: nothing removed" \
    "$? $(grep -o '^this was installed with .*: nothing removed' <<<"$output")"
check "another DESTDIR: nothing removed or made" "$before" "$(tree)"
check "another DESTDIR: the install's record is kept" yes "$([ -e "$record" ] && echo yes || echo no)"
output=$(make_uninstall "$top/stage/" command-line 2>&1)
check "then the install's DESTDIR: make uninstall succeeds" 0 "$?"
check "then the install's DESTDIR: only the DESTDIR itself is left" "$top/stage" "$(tree)"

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
