#!/usr/bin/env bash
# No include points up a layer: the programs include no machine or entry, the DOS layer no
# program, the PC's parts and the machines nothing of the DOS layer or the programs, the host
# nothing above it, the network messages nothing but the host's, the relay only those and the
# host's. Prints each include that does and fails.
#
#   includes_point_down.sh SOURCE-ROOT

cd "$1" || exit 2
status=0
# forbid "LAYER-FOLDERS" FOLDER-ABOVE...: no file under LAYER-FOLDERS includes from those.
forbid() {
    local layer=$1 above
    shift
    for above in "$@"; do
        # shellcheck disable=SC2086 # the layer is a list of folders
        grep -rnE --include='*.cpp' --include='*.h' "^#include \"$above/" $layer && status=1
    done
}
forbid "game editor settings" machines entries
forbid dos game editor settings machines entries
forbid "pc machines" dos game editor settings entries
forbid host pc dos game editor settings machines entries
forbid net pc dos game editor settings machines entries relay
forbid relay pc dos game editor settings machines entries
exit $status
