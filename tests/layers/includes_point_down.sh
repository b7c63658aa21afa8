#!/usr/bin/env bash
# No include points up a layer: a C++ file in a layer's folder includes only from the folders of
# that layer and of the layers it may use, as the kx_layer declarations of CMakeLists.txt say
# (cmake writes them to layers.txt in the build folder, which cmake/layers.cmake describes). A
# quoted include is read from the tree's root, as the build reads it, unless it has no folder
# or starts with ./ or ../ (then beside the file); an include in angle brackets counts where the
# tree has that file. Every folder of the tree that holds C++ files must be a layer's or one of
# those above every layer (which may include anything). Prints each include that points
# elsewhere, and each folder that no declaration covers, and fails.
#
#   includes_point_down.sh LAYERS-TXT SOURCE-ROOT

set -uo pipefail
[ -r "$1" ] || { echo "no layer declarations at $1" >&2; exit 2; }
layers=$(realpath "$1")
cd "$2" || exit 2

# The tree's C++ files in its folders, without build folders (build*, or any with a
# CMakeCache.txt) and installed packages.
source_files() {
    local folder
    for folder in */; do
        folder=${folder%/}
        [[ $folder == build* || $folder == node_modules || -f $folder/CMakeCache.txt ]] && continue
        find "$folder" -name node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
            -printf '%p\0'
    done
}

{
    # Each folder that holds one, then each include of each, as FILE:LINE:TEXT.
    source_files | tr '\0' '\n' | cut -d/ -f1 | sort -u | sed 's/^/folder:/'
    source_files | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]'
} | awk -v declarations="$layers" '
    BEGIN {
        while ((getline line < declarations) > 0) {
            if (line ~ /^#/ || line == "") continue
            split(line, field, "|")
            n = split(field[2], folders, " ")
            for (i = 1; i <= n; ++i) {
                if (field[1] == "*") above[folders[i]] = 1
                else layerOf[folders[i]] = field[1]
            }
            if (field[1] != "*") {
                mayUse[field[1]] = field[3]
                ++layerCount
            }
        }
        if (layerCount == 0) { print "no layers declared in " declarations; bad = 1 }
    }
    # The layer whose folder is the longest leading part of `path`, or "".
    function layer(path,    best, folder) {
        best = ""
        for (folder in layerOf)
            if ((path == folder || index(path, folder "/") == 1) && length(folder) > length(best))
                best = folder
        return best == "" ? "" : layerOf[best]
    }
    # `path` without its . and .. parts.
    function normal(path,    n, part, kept, k, i, out) {
        n = split(path, part, "/")
        k = 0
        for (i = 1; i <= n; ++i) {
            if (part[i] == "." || part[i] == "") continue
            if (part[i] == ".." && k > 0) { --k; continue }
            kept[++k] = part[i]
        }
        out = ""
        for (i = 1; i <= k; ++i) out = out (i > 1 ? "/" : "") kept[i]
        return out
    }
    function mayInclude(from, to,    n, allowed, i) {
        n = split(mayUse[from], allowed, " ")
        for (i = 1; i <= n; ++i) if (allowed[i] == to) return 1
        return 0
    }
    /^folder:/ {
        folder = substr($0, 8)
        present[folder] = 1
        if (!(folder in layerOf) && !(folder in above)) {
            print folder "/: in no layer of CMakeLists.txt, nor above them (kx_above_layers)"
            bad = 1
        }
        next
    }
    {
        split($0, part, ":")
        file = part[1]
        text = substr($0, length(part[1]) + length(part[2]) + 3)
        from = layer(file)
        if (from == "") next  # above the layers
        target = text
        sub(/^[^"<]*["<]/, "", target)
        sub(/[">].*$/, "", target)
        if (text ~ /^[^"]*</) {
            # A header of the system or a library, unless the tree has that file.
            if ((getline ignored < target) < 0) next
            close(target)
        } else if (target !~ /\// || target ~ /^\.\.?\//) {
            dir = file
            sub(/\/[^\/]*$/, "", dir)
            target = normal(dir "/" target)
        }
        to = layer(target)
        if (to != "" && mayInclude(from, to)) next
        printf "%s:%s:%s\n    %s (layer %s) may use only %s; %s is %s\n", file, part[2], text, file,
            from, mayUse[from], target, to == "" ? "in no layer" : "of the layer " to
        bad = 1
    }
    END {
        for (folder in layerOf) {
            top = folder
            sub(/\/.*/, "", top)
            if (!(top in present)) {
                print folder "/: the layer " layerOf[folder] "'"'"'s folder holds no C++ file"
                bad = 1
            }
        }
        exit bad
    }
'
