#!/usr/bin/env bash
# Removes what `make install` put in place, as its RECORD (scripts/install.sh) lists it: each
# file, under the DESTDIR it was installed with, then each folder the install made, once empty.
# Nothing else: no folder that was there before the install (the prefix, bin, share/man/man6,
# ...), nor a file put beside the installed ones. A DESTDIR (taken from the environment, as
# make install takes it) other than the install's removes nothing and fails. The record goes
# last, once every file it lists is gone.
#
#   uninstall.sh RECORD
set -uo pipefail
record=$1
destdir=${DESTDIR:-}
[ -f "$record" ] || { echo "nothing installed from $(dirname "$record")" >&2; exit 1; }

installed_with=
files=()
folders=()
while IFS= read -r line || [ -n "$line" ]; do
    case $line in
        "destdir "*) installed_with=${line#destdir } ;;
        "file "*) files+=("${line#file }") ;;
        "folder "*) folders+=("${line#folder }") ;;
    esac
done <"$record"

# The same folder by another spelling (a trailing slash, a link) is the same DESTDIR.
if [ "$destdir" != "$installed_with" ] &&
    ! { [ -n "$destdir" ] && [ -n "$installed_with" ] && [ "$destdir" -ef "$installed_with" ]; }; then
    echo "this was installed with DESTDIR=${installed_with:-(none)}, not DESTDIR=${destdir:-(none)}: nothing removed; $record is kept" >&2
    exit 1
fi

failed=0
for file in "${files[@]}"; do
    path=$destdir$file
    if [ -e "$path" ] || [ -L "$path" ]; then
        if rm -f -- "$path"; then echo "removed $path"; else failed=1; fi
    fi
done

if [ ${#folders[@]} -gt 0 ]; then
    while IFS= read -r folder; do
        path=$destdir$folder
        if [ -d "$path" ] && [ ! -L "$path" ] && [ -z "$(ls -A -- "$path")" ]; then
            if rmdir -- "$path"; then echo "removed $path/"; else failed=1; fi
        elif [ -d "$path" ]; then
            echo "kept $path/: it holds files not installed"
        fi
    done < <(printf '%s\n' "${folders[@]}" | sort -ru)  # a folder before the one it is in
fi

[ "$failed" -eq 0 ] || { echo "some installed files could not be removed; $record is kept" >&2; exit 1; }
rm -f -- "$record"
