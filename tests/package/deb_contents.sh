#!/usr/bin/env bash
# Unpacks the Debian packages into a scratch root (dpkg -x) and checks their
# control fields and that they hold exactly their files, each owned by root
# with its mode: the core and the info file where Debian's RetroArch looks;
# the Kodi add-on where Debian's Kodi game add-ons are, its library a link
# to the core; and each its changelog and the licence of LICENSE_FILE, which
# the info file and the add-on name too.
# usage: deb_contents.sh DEB KODI_DEB VERSION ARCH MULTIARCH INFO_FILE ADDON_DIR LICENSE_FILE WORKDIR
set -uo pipefail
deb=$1 kodi_deb=$2 version=$3 arch=$4 multiarch=$5 info=$6 addon=$7 licence_file=$8 work=$9
# "MIT License" names the licence MIT; its text follows the copyright line.
licence=$(sed -n '1s/ License$//p' "$licence_file")
licence_text=$(sed '1,/^Copyright/d' "$licence_file" | sed '/./,$!d')
# The text of a copyright file's last "License: NAME" paragraph, unindented.
licence_paragraph() {
    awk -v head="License: $licence" '
        $0 == head { text = ""; n = 0; grab = 1; next }
        grab && /^ / { line = substr($0, 2); if (line == ".") line = ""; text = text (n++ ? "\n" : "") line; next }
        { grab = 0 }
        END { print text }' "$1"
}

failed=0
problem() {
    echo "FAIL: $*" >&2
    failed=1
}
# A package's control fields (PACKAGE, DEPENDS: a pattern of its Depends,
# SUMMARY: one of its summary) and its entries with their modes and owners,
# as dpkg will install them; its licence and changelog; then it is unpacked
# into $work.
check_package() {
    local deb=$1 package=$2 depends=$3 summary_has=$4 entries=$5 field description summary listed changelog
    [ -f "$deb" ] || { echo "FAIL: no package $deb (make deb builds it)" >&2; exit 1; }
    [ "$(basename "$deb")" = "${package}_${version}_${arch}.deb" ] || problem "package file name $(basename "$deb")"
    for field in "Package $package" "Version $version" "Architecture $arch" "Section games"; do
        [ "$(dpkg-deb -f "$deb" "${field%% *}")" = "${field#* }" ] ||
            problem "$package: ${field%% *}: $(dpkg-deb -f "$deb" "${field%% *}")"
    done
    [[ $(dpkg-deb -f "$deb" Depends) =~ $depends ]] || problem "$package: Depends: $(dpkg-deb -f "$deb" Depends)"
    # A summary line and a long description of its own. Read whole first:
    # under pipefail, a reader that stops early can kill dpkg-deb with SIGPIPE.
    description=$(dpkg-deb -f "$deb" Description)
    [ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || problem "$package: the description has no long part"
    summary=${description%%$'\n'*}
    [[ $summary == *"$summary_has"* ]] || problem "$package: summary: $summary"

    entries+="
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/$package/
-rw-r--r-- root/root ./usr/share/doc/$package/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/$package/copyright"
    listed=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort)
    if [ "$listed" != "$(sort <<<"$entries")" ]; then
        problem "$package: the package's files differ from the expected ones:"
        diff <(sort <<<"$entries") <(echo "$listed") >&2
    fi
    dpkg -x "$deb" "$work" || { echo "FAIL: dpkg -x $deb failed" >&2; exit 1; }
    # Every paragraph under the licence of LICENSE, whose text it holds as
    # Debian writes it (each line indented, blank ones a dot).
    [ "$(grep '^License:' "$work/usr/share/doc/$package/copyright" | sort -u)" = "License: $licence" ] ||
        problem "$package: the copyright file names other licences than $licence"
    [ "$(licence_paragraph "$work/usr/share/doc/$package/copyright")" = "$licence_text" ] ||
        problem "$package: the copyright file's $licence text is not LICENSE's"
    changelog=$(gzip -dc "$work/usr/share/doc/$package/changelog.gz")
    [[ ${changelog%%$'\n'*} == "$package ($version) "* ]] || problem "$package: changelog: ${changelog%%$'\n'*}"
}

core=usr/lib/$multiarch/libretro/kelvane_libretro.so
info_dest=usr/share/libretro/info/kelvane_libretro.info
kodi_share=usr/share/kodi/addons/game.libretro.kelvane
kodi_lib=usr/lib/$multiarch/kodi/addons/game.libretro.kelvane

rm -rf "$work" && mkdir -p "$work"
check_package "$deb" kelvane '^libc6 ' libretro "drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/$multiarch/
drwxr-xr-x root/root ./usr/lib/$multiarch/libretro/
-rw-r--r-- root/root ./$core
drwxr-xr-x root/root ./usr/share/libretro/
drwxr-xr-x root/root ./usr/share/libretro/info/
-rw-r--r-- root/root ./$info_dest"
check_package "$kodi_deb" kodi-game-libretro-kelvane "^kelvane \\(= $version\\), kodi-game-libretro$" Kodi \
    "drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/$multiarch/
drwxr-xr-x root/root ./usr/lib/$multiarch/kodi/
drwxr-xr-x root/root ./usr/lib/$multiarch/kodi/addons/
drwxr-xr-x root/root ./$kodi_lib/
lrwxrwxrwx root/root ./$kodi_lib/kelvane_libretro.so
drwxr-xr-x root/root ./usr/share/kodi/
drwxr-xr-x root/root ./usr/share/kodi/addons/
drwxr-xr-x root/root ./$kodi_share/
-rw-r--r-- root/root ./$kodi_share/addon.xml
drwxr-xr-x root/root ./$kodi_share/resources/
-rw-r--r-- root/root ./$kodi_share/resources/buttonmap.xml
-rw-r--r-- root/root ./$kodi_share/resources/topology.xml"

cmp -s "$work/$info_dest" "$info" || problem "the packaged info file differs from $info"
# The add-on's link leads to the core of the other package; its files are
# the build's add-on folder, which the Kodi tests run.
[ "$(realpath -m "$work/$kodi_lib/kelvane_libretro.so")" = "$work/$core" ] ||
    problem "the add-on's library links to $(readlink "$work/$kodi_lib/kelvane_libretro.so"), not to the core"
for file in addon.xml resources/buttonmap.xml resources/topology.xml; do
    cmp -s "$work/$kodi_share/$file" "$addon/$file" || problem "the packaged $file differs from $addon/$file"
done
grep -qx "license = \"$licence\"" "$work/$info_dest" || problem "the info file's licence is not $licence"
grep -q "<license>$licence</license>" "$work/$kodi_share/addon.xml" || problem "the add-on's licence is not $licence"
# The core as packaged: stripped, and exporting only the libretro entry points.
readelf -h "$work/$core" | grep -q 'Type: *DYN' || problem "$core is not a shared object"
! readelf -S "$work/$core" | grep -q '\.symtab' || problem "$core is not stripped"
exports=$(nm -D --defined-only "$work/$core" | awk '{print $3}')
[ -n "$exports" ] && ! grep -v '^retro_' <<<"$exports" >/dev/null || problem "$core exports more than retro_*"
[ $failed -eq 0 ] && echo "$(basename "$deb") holds the core and its info file, $(basename "$kodi_deb") the Kodi add-on"
exit $failed
