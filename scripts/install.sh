#!/usr/bin/env bash
# make install: installs BUILD under PREFIX, with DESTDIR (from the environment, as cmake takes
# it) in front, and writes RECORD, what make uninstall (scripts/uninstall.sh) reads: the
# DESTDIR, each folder the install made (one that was not there before: only those go again),
# and each file it put in place. cmake's own install_manifest.txt is no such record: it lists
# no folder, and make package rewrites it with the package's files.
#
#   install.sh BUILD PREFIX RECORD
set -uo pipefail
build=$1 prefix=$2 record=$3
destdir=${DESTDIR:-}

# The files the install puts in place, listed by an install into a scratch folder first.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-install.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch/stage cmake --install "$build" --prefix "$prefix" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; exit 1; }
mapfile -t files <"$build/install_manifest.txt"

# The folders of those files, and the folders they are in, that are not there yet.
declare -A seen=()
made=()
for file in "${files[@]}"; do
    folder=${file%/*}
    while [ -n "$folder" ] && [ -z "${seen[$folder]+known}" ]; do
        seen[$folder]=1
        [ -d "$destdir$folder" ] || made+=("$folder")
        folder=${folder%/*}
    done
done

# An earlier install into the same DESTDIR that was not uninstalled: what it made and put in
# place is this one's to remove too.
earlier=()
if [ -f "$record" ] && [ "$(head -n 1 "$record")" = "destdir $destdir" ]; then
    mapfile -t earlier < <(tail -n +2 "$record")
elif [ -f "$record" ]; then
    echo "note: make uninstall no longer removes the install of $(head -n 1 "$record")" >&2
fi

DESTDIR=$destdir cmake --install "$build" --prefix "$prefix"
status=$?

# Whatever is in place now, even after an install that failed half-way.
{
    printf 'destdir %s\n' "$destdir"
    for line in "${earlier[@]}"; do printf '%s\n' "$line"; done
    for folder in "${made[@]}"; do
        [ -d "$destdir$folder" ] && printf 'folder %s\n' "$folder"
    done
    for file in "${files[@]}"; do
        if [ -e "$destdir$file" ] || [ -L "$destdir$file" ]; then printf 'file %s\n' "$file"; fi
    done
} | awk 'NR == 1 || !seen[$0]++' >"$record.new" && mv -f -- "$record.new" "$record" ||
    { echo "cannot write $record: make uninstall will not know this install" >&2; exit 1; }
exit "$status"
