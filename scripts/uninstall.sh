#!/usr/bin/env bash
# Removes what `make install` put in place: each file its manifest lists, under DESTDIR (taken
# from the environment, as make install takes it), then the package's own folders
# (share/kormivex and share/doc/kormivex and the folders in them, as the manifest's paths name
# them) once they are empty.
# Nothing else: no folder the install may have found in place (the prefix, bin, share/man/man6,
# ...), nor a file put beside the installed ones. The manifest goes last, once every listed file
# is gone.
#
#   uninstall.sh MANIFEST
set -uo pipefail
manifest=$1
destdir=${DESTDIR:-}
[ -f "$manifest" ] || { echo "nothing installed from $(dirname "$manifest")" >&2; exit 1; }

failed=0
own_folders=()
while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    path=$destdir$file
    if [ -e "$path" ] || [ -L "$path" ]; then
        if rm -f -- "$path"; then echo "removed $path"; else failed=1; fi
    fi
    folder=${file%/*}
    while [[ $folder == */share/kormivex/* || $folder == */share/doc/kormivex/* ]]; do
        own_folders+=("$destdir$folder")
        folder=${folder%/*}
    done
    case $folder in
        */share/kormivex | */share/doc/kormivex) own_folders+=("$destdir$folder") ;;
    esac
done <"$manifest"

if [ ${#own_folders[@]} -gt 0 ]; then
    while IFS= read -r folder; do
        if [ -d "$folder" ] && [ ! -L "$folder" ] && [ -z "$(ls -A -- "$folder")" ]; then
            if rmdir -- "$folder"; then echo "removed $folder/"; else failed=1; fi
        elif [ -d "$folder" ]; then
            echo "kept $folder/: it holds files not installed"
        fi
    done < <(printf '%s\n' "${own_folders[@]}" | sort -ru)  # a folder before the one it is in
fi

[ "$failed" -eq 0 ] || { echo "some installed files could not be removed; $manifest is kept" >&2; exit 1; }
rm -f -- "$manifest"
