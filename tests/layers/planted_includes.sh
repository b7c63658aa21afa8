#!/usr/bin/env bash
# includes_point_down.sh has teeth: on a copy of the tree's C++ files it passes, and with one
# upward include planted (in a file of the layer's folders, each in turn) it fails and prints
# that include; it fails too on a folder that no layer declares and on a layer whose folder is
# gone.
#
#   planted_includes.sh LAYERS-TXT SOURCE-ROOT

set -uo pipefail
layers=$(realpath "$1")
root=$(realpath "$2")
check="$(dirname "$(realpath "$0")")/includes_point_down.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx-planted.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tree=$tmp/tree
mkdir "$tree"
(cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 cp --parents -t "$tree")

# A header of the system whose path starts with a layer's folder is no include of that layer.
printf '#include <net/if.h>\n' >>"$tree/host/end_at_once.cpp"
"$check" "$layers" "$tree" >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "the copy of the tree fails"; }

# expect_failure WHAT EXPECTED-TEXT: the check fails on the tree as it now is, printing that text.
expect_failure() {
    if "$check" "$layers" "$tree" >"$tmp/out" 2>&1; then
        fail "$1: passes"
    elif ! grep -qF -- "$2" "$tmp/out"; then
        cat "$tmp/out" >&2
        fail "$1: does not print $2"
    else
        echo "ok: $1 fails:"
        sed 's/^/    /' "$tmp/out"
    fi
}

# plant FOLDER INCLUDE: INCLUDE added to the first C++ file of FOLDER, which fails the check
# with that line; the file then restored.
plant() {
    local file
    file=$(cd "$tree" && find "$1" -type f \( -name '*.h' -o -name '*.cpp' \) | sort | head -n 1)
    [ -n "$file" ] || { fail "$1 holds no C++ file"; return; }
    cp "$tree/$file" "$tmp/kept"
    printf '#include %s\n' "$2" >>"$tree/$file"
    expect_failure "$2 in $file" "$file:$(wc -l <"$tree/$file"):#include $2"
    cp "$tmp/kept" "$tree/$file"
}
plant pc '"machines/window/window_machine.h"'
plant machines '"relay/relay_rooms.h"'
plant host '"net/messages.h"'
plant pc '"netplay/network_host.h"'
plant netplay '"machines/headless/headless_machine.h"'
plant game '"machines/headless/headless_machine.h"'
plant pc/keyboard '"../../dos/dos.h"'       # from beside the file
plant settings '<machines/page/page_contract.h>'  # angle brackets, a file of the tree
plant dos '"entries/hosts_settings.h"'      # the entries are above every layer
plant netplay '"data/default_settings.h"'   # a layer that netplay may not use

mkdir "$tree/stray" && echo '#include "pc/machine.h"' >"$tree/stray/stray.h"
expect_failure "a folder of no layer" "stray/: in no layer"
rm -r "$tree/stray"
mv "$tree/relay" "$tmp/relay"
expect_failure "a layer's folder gone" "relay/: the layer relay's folder holds no C++ file"
mv "$tmp/relay" "$tree/relay"

"$check" "$layers" "$tree" >"$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "the restored copy fails"; }
[ "$failures" -eq 0 ]
