#!/usr/bin/env bash
# `make package`'s Debian package, built into a scratch folder: its name, its fields and
# computed dependencies, lintian with no error, apt-get able to install it, and the unpacked
# programs' --help.
#
#   debian_package.sh BUILD VERSION

source "$(dirname "$0")/lib.sh"
build=$1 version=$2
arch=$(dpkg --print-architecture)

out=$INSTALL_TMP/out
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$INSTALL_TMP/cpack.log" 2>&1 ||
    { cat "$INSTALL_TMP/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$out/kormivex_${version}_$arch.deb
check "the package's name" "kormivex_${version}_$arch.deb" "$(cd "$out" && ls *.deb)"

field() { dpkg-deb --field "$deb" "$1"; }
check "Package" kormivex "$(field Package)"
check "Version" "$version" "$(field Version)"
check "Section" games "$(field Section)"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libstdc++6 libpng16-16; do
    check "Depends names $library" "$library" "$(grep -o "\b$library\b" <<<"$depends" | head -n 1)"
done

lintian --fail-on error "$deb" \
    >"$INSTALL_TMP/lintian.log" 2>&1
check "lintian: no error" 0 $?
grep '^E:' "$INSTALL_TMP/lintian.log" >&2

# What apt-get install ./kormivex_*.deb would do on this Debian machine were no kormivex
# installed: a simulation, which installs nothing but resolves every dependency, against a
# copy of dpkg's status without any package of that name (installed here or not, of this
# version or another, the answer is the same).
awk -v RS= -v ORS='\n\n' '!/(^|\n)Package: kormivex\n/' /var/lib/dpkg/status >"$INSTALL_TMP/status"
apt-get install --simulate --no-install-recommends -o Dir::State::status="$INSTALL_TMP/status" \
    "$deb" >"$INSTALL_TMP/apt.log" 2>&1
check "apt-get install --simulate: status" 0 $?
check "apt-get would install it" "Inst kormivex ($version" \
    "$(grep -o "^Inst kormivex ($version" "$INSTALL_TMP/apt.log")"

root=$INSTALL_TMP/root
dpkg-deb -x "$deb" "$root"
check "man pages and the rest under /usr/share" yes \
    "$([ -f "$root/usr/share/man/man6/kormivex.6.gz" ] && echo yes || echo no)"
for program in kormivex kxcfg kxsim; do
    file=$root/usr/games/$program
    check "$program stripped" yes "$(file "$file" | grep -q 'not stripped' && echo no || echo yes)"
    "$file" --help >"$INSTALL_TMP/help.txt" 2>&1
    check "unpacked $program --help: status" 0 $?
    check "unpacked $program --help: the usage and the version" "usage: $program|$program $version" \
        "$(grep -o "^usage: $program" "$INSTALL_TMP/help.txt")|$(grep -x "$program $version" "$INSTALL_TMP/help.txt")"
done

finish
