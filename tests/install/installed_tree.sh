#!/usr/bin/env bash
# `make install` into a scratch DESTDIR: exactly the files it should put in place, each valid
# for the tools that read it (desktop-file-validate, appstreamcli, man), the icon in each of
# its sizes, the shipped settings, the installed programs' --help with the version, and the
# relay's systemd unit as systemd-analyze verifies it.
#
#   installed_tree.sh BUILD VERSION APP_ID EDITOR_ID SETTINGS

source "$(dirname "$0")/lib.sh"
build=$1 version=$2 app=$3 editor=$4 settings=$5
sizes="16 32 48 64 128 256"

root=$INSTALL_TMP/root
install_into "$root" "$build"
prefix=$root/usr/local

expected=$(
    printf '%s\n' bin/kormivex bin/kxcfg bin/kxsim bin/kxrelay lib/systemd/system/kxrelay.service \
        share/kormivex/kormivex.cfg share/man/man6/kxrelay.6.gz \
        share/doc/kormivex/examples/nginx-kxrelay.conf \
        share/kormivex/screenshots/round.png share/kormivex/screenshots/editor.png \
        "share/applications/$app.desktop" "share/applications/$editor.desktop" \
        "share/metainfo/$app.metainfo.xml" share/man/man6/kormivex.6.gz \
        share/man/man6/kxcfg.6.gz share/man/man6/kxsim.6.gz share/doc/kormivex/copyright \
        share/doc/kormivex/changelog.gz
    for size in $sizes; do
        echo "share/icons/hicolor/${size}x$size/apps/$app.png"
        echo "share/icons/hicolor/${size}x$size/apps/$editor.png"
    done
)
check "the installed files" "$(sort <<<"$expected" | tr '\n' ' ')" \
    "$(cd "$root" && find . ! -type d | sed 's|^\./usr/local/||' | sort | tr '\n' ' ')"
check "nothing outside the prefix" "" "$(cd "$root" && find . ! -type d ! -path './usr/local/*')"

for program in kormivex kxcfg kxsim; do
    check "$program is executable" yes "$([ -x "$prefix/bin/$program" ] && echo yes || echo no)"
    "$prefix/bin/$program" --help >"$INSTALL_TMP/help.txt" 2>&1
    check "$program --help: status" 0 $?
    check "$program --help: the usage and the version" "usage: $program|$program $version" \
        "$(grep -o "^usage: $program" "$INSTALL_TMP/help.txt")|$(grep -x "$program $version" "$INSTALL_TMP/help.txt")"
done

check "kxrelay is executable" yes "$([ -x "$prefix/bin/kxrelay" ] && echo yes || echo no)"
check "kxrelay --help: the usage" "usage: kxrelay" "$("$prefix/bin/kxrelay" --help | grep -o '^usage: kxrelay')"
check "kormivex --help: --host and --join" "--host|--join" \
    "$("$prefix/bin/kormivex" --help | grep -o -e '^  --host' -e '^  --join' | tr -d ' ' | paste -sd '|')"

# The relay's unit names the installed kxrelay, and systemd-analyze finds no fault in it run
# from where it is staged here (verify needs the program it starts to be there).
unit=$prefix/lib/systemd/system/kxrelay.service
check "the unit starts the installed kxrelay" "ExecStart=/usr/local/bin/kxrelay \$KXRELAY_OPTIONS" \
    "$(grep '^ExecStart=' "$unit")"
mkdir -p "$INSTALL_TMP/unit"
sed "s|^ExecStart=/usr/local/bin/kxrelay|ExecStart=$prefix/bin/kxrelay|" "$unit" \
    >"$INSTALL_TMP/unit/kxrelay.service"
check_runs "systemd-analyze verify kxrelay.service" \
    systemd-analyze verify --man=no "$INSTALL_TMP/unit/kxrelay.service"
for setting in DynamicUser=yes NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes \
    PrivateTmp=yes PrivateDevices=yes 'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX'; do
    check "the unit: $setting" "$setting" "$(grep -x "$setting" "$unit")"
done
check "the unit's options in one place" 1 "$(grep -c '^Environment="KXRELAY_OPTIONS=--listen ' "$unit")"

check "the shipped settings" "$(bytes_of "$settings")" \
    "$(bytes_of "$prefix/share/kormivex/kormivex.cfg")"

# Each entry has an icon of its own, and names its window's class as the program sets it.
for entry in "$app" "$editor"; do
    file=$prefix/share/applications/$entry.desktop
    check_runs "desktop-file-validate $entry.desktop" desktop-file-validate "$file"
    check "$entry.desktop: its icon" "Icon=$entry" "$(grep '^Icon=' "$file")"
    check "$entry.desktop: its window's class" "StartupWMClass=$entry" "$(grep '^StartupWMClass=' "$file")"
done
check "the game's entry starts it in the per-user folder" "Exec=kormivex --user-folder" \
    "$(grep '^Exec=' "$prefix/share/applications/$app.desktop")"
check "the editor's entry starts it in the per-user folder" "Exec=kxcfg --user-folder" \
    "$(grep '^Exec=' "$prefix/share/applications/$editor.desktop")"

check_runs "appstreamcli validate --no-net" \
    appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml"
check "the metadata's release is the version" "<release version=\"$version\"" \
    "$(grep -o "<release version=\"[^\"]*\"" "$prefix/share/metainfo/$app.metainfo.xml")"

metainfo=$prefix/share/metainfo/$app.metainfo.xml
check "the metadata names the project's home" 1 "$(grep -c '<url type="homepage">https://' "$metainfo")"
# Each screenshot the metadata names is one the build made, of the size it says.
for shot in round:640x480 editor:640x400; do
    name=${shot%:*} size=${shot#*:}
    check "the metadata's screenshot $name.png, $size" 1 \
        "$(grep -c "<image type=\"source\" width=\"${size%x*}\" height=\"${size#*x}\">https://.*/$name.png</image>" "$metainfo")"
    check "the installed screenshot $name.png" "PNG $size" \
        "$(identify -format '%m %wx%h' "$prefix/share/kormivex/screenshots/$name.png" 2>&1)"
done
check "the round's screenshot shows the four players' colours" 4 "$(
    convert "$prefix/share/kormivex/screenshots/round.png" -format %c histogram:info: |
        grep -ciE '#(00AA00|00AAAA|AA0000|AA00AA)'
)"

for page in kormivex kxcfg kxsim kxrelay; do
    file=$prefix/share/man/man6/$page.6.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
    check "man --warnings $page.6: no warning" "" "$warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$file" 2>/dev/null)
    check "$page.6: its version" "kormivex $version" "$(grep -o "kormivex $version" <<<"$text" | head -n 1)"
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        check "$page.6: a section $heading" "$heading" "$(grep -x "$heading" <<<"$text")"
    done
done
for page in kormivex kxcfg; do
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$prefix/share/man/man6/$page.6.gz" 2>/dev/null)
    for heading in KEYS FILES ENVIRONMENT; do
        check "$page.6: a section $heading" "$heading" "$(grep -x "$heading" <<<"$text")"
    done
    check "$page.6: the option --user-folder" 1 "$(grep -c '^ *--user-folder$' <<<"$text")"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$prefix/share/man/man6/kormivex.6.gz" 2>/dev/null)
for option in '--host URL' '--join URL/CODE' '--player N'; do
    check "kormivex.6: the option $option" 1 "$(grep -c "^ *$option$" <<<"$text")"
done
check "kormivex.6: a section NETWORK PLAY" "NETWORK PLAY" "$(grep -x "NETWORK PLAY" <<<"$text")"
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$prefix/share/man/man6/kxrelay.6.gz" 2>/dev/null)
for option in --listen --cert --allow-origin --max-peers --max-rooms --max-stream-bytes \
    --idle-seconds --host-grace-seconds; do
    check "kxrelay.6: the option $option" 1 "$(grep -cE "^ {7}$option( |$)" <<<"$text")"
done

# Each size of each icon holds the same 16 x 16 picture, every pixel of it a square of whole
# pixels; the game's and the editor's differ.
for entry in "$app" "$editor"; do
    small=$prefix/share/icons/hicolor/16x16/apps/$entry.png
    for size in $sizes; do
        file=$prefix/share/icons/hicolor/${size}x$size/apps/$entry.png
        check "$entry icon ${size}x$size: a PNG of that size" "PNG ${size}x$size" \
            "$(identify -format '%m %wx%h' "$file" 2>&1)"
        convert "$file" -sample 16x16 "$INSTALL_TMP/sampled.png"
        check "$entry icon ${size}x$size: the 16 x 16 picture scaled up" 0 \
            "$(compare -metric AE "$small" "$INSTALL_TMP/sampled.png" null: 2>&1)"
    done
    check "$entry icon: more than one colour" yes \
        "$([ "$(identify -format %k "$small")" -gt 1 ] && echo yes || echo no)"
done
check "the editor's icon is not the game's" yes "$(
    compare -metric AE "$prefix/share/icons/hicolor/16x16/apps/$app.png" \
        "$prefix/share/icons/hicolor/16x16/apps/$editor.png" null: 2>/dev/null && echo no || echo yes
)"

finish
