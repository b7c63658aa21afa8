#!/usr/bin/env bash
# `make package`'s Debian package, built into a scratch folder: its name, its fields and
# computed dependencies, lintian with no error, apt-get able to install it, the unpacked
# programs' --help, and network play in the unpacked game (its options, a relay that cannot be
# reached told before anything is made) and its relay (kxrelay, its manual page and unit).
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
for library in libc6 libsdl2-2.0-0 libstdc++6 libpng16-16 libwebsockets17 libwebsockets-evlib-ev; do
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
for file in usr/games/kxrelay usr/share/man/man6/kxrelay.6.gz usr/lib/systemd/system/kxrelay.service; do
    check "the package holds /$file" yes "$([ -f "$root/$file" ] && echo yes || echo no)"
done
check "the unit starts the package's kxrelay" "ExecStart=/usr/games/kxrelay \$KXRELAY_OPTIONS" \
    "$(grep '^ExecStart=' "$root/usr/lib/systemd/system/kxrelay.service")"
check "no maintainer script enables the unit" "" \
    "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|prerm|postrm|preinst')"
for program in kormivex kxcfg kxsim kxrelay; do
    file=$root/usr/games/$program
    check "$program stripped" yes "$(file "$file" | grep -q 'not stripped' && echo no || echo yes)"
    "$file" --help >"$INSTALL_TMP/help.txt" 2>&1
    check "unpacked $program --help: status" 0 $?
    check "unpacked $program --help: the usage" "usage: $program" \
        "$(grep -o "^usage: $program" "$INSTALL_TMP/help.txt")"
    [ "$program" = kxrelay ] ||
        check "unpacked $program --help: the version" "$program $version" \
            "$(grep -x "$program $version" "$INSTALL_TMP/help.txt")"
done
"$root/usr/games/kormivex" --help >"$INSTALL_TMP/help.txt" 2>&1
check "unpacked kormivex --help: --host and --join" "--host|--join" \
    "$(grep -o -e '^  --host' -e '^  --join' "$INSTALL_TMP/help.txt" | tr -d ' ' | paste -sd '|')"

# Hosting at a relay that cannot be reached (nothing listens on port 1), started as from a
# terminal in a folder without kormivex.cfg, where the installed game would use the per-user
# folder: the network's failure, told before any window and before that folder is made.
home=$INSTALL_TMP/home
mkdir -p "$home/started-here"
(cd "$home/started-here" && HOME=$home XDG_CONFIG_HOME='' DISPLAY='' \
    "$root/usr/games/kormivex" --host ws://127.0.0.1:1) >"$INSTALL_TMP/host.txt" 2>&1
check "unpacked kormivex --host ws://127.0.0.1:1: status" 2 $?
check "unpacked kormivex --host ws://127.0.0.1:1: the network's failure" \
    "kormivex: cannot open a room at ws://127.0.0.1:1:" \
    "$(grep -o '^kormivex: cannot open a room at ws://127.0.0.1:1:' "$INSTALL_TMP/host.txt")"
check "unpacked kormivex --host: nothing made before the refusal" "started-here" \
    "$(cd "$home" && find . -mindepth 1 -printf '%P\n')"

finish
