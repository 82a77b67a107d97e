#!/usr/bin/env bash
# Unpacks the Debian package into a scratch root (dpkg -x) and checks its
# control fields and that it holds exactly the core and the info file where
# Debian's RetroArch looks, and the licence, each owned by root with its mode.
# usage: deb_contents.sh DEB VERSION ARCH MULTIARCH INFO_FILE WORKDIR
set -uo pipefail
deb=$1 version=$2 arch=$3 multiarch=$4 info=$5 work=$6

failed=0
problem() {
    echo "FAIL: $*" >&2
    failed=1
}
[ -f "$deb" ] || { echo "FAIL: no package $deb (make deb builds it)" >&2; exit 1; }
[ "$(basename "$deb")" = "kelvane_${version}_${arch}.deb" ] || problem "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelvane ] || problem "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || problem "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || problem "Section: $(field Section)"
field Depends | grep -q '^libc6 ' || problem "Depends: $(field Depends)"
# A summary line and a long description of its own. Read whole first: under
# pipefail, a reader that stops early can kill dpkg-deb with SIGPIPE.
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || problem "the description has no long part"
summary=${description%%$'\n'*}
[[ $summary == *libretro* ]] || problem "summary: $summary"

core=usr/lib/$multiarch/libretro/kelvane_libretro.so
info_dest=usr/share/libretro/info/kelvane_libretro.info
copyright=usr/share/doc/kelvane/copyright

# Every entry with its mode and owner, as dpkg will install it.
expected="drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/$multiarch/
drwxr-xr-x root/root ./usr/lib/$multiarch/libretro/
-rw-r--r-- root/root ./$core
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/kelvane/
-rw-r--r-- root/root ./$copyright
drwxr-xr-x root/root ./usr/share/libretro/
drwxr-xr-x root/root ./usr/share/libretro/info/
-rw-r--r-- root/root ./$info_dest"
listed=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sort)
if [ "$listed" != "$(sort <<<"$expected")" ]; then
    problem "the package's files differ from the expected ones:"
    diff <(sort <<<"$expected") <(echo "$listed") >&2
fi

rm -rf "$work" && mkdir -p "$work"
dpkg -x "$deb" "$work" || { echo "FAIL: dpkg -x failed" >&2; exit 1; }
cmp -s "$work/$info_dest" "$info" || problem "the packaged info file differs from $info"
grep -q '^License: Expat' "$work/$copyright" || problem "the copyright file names no licence"
grep -q 'license = "MIT"' "$work/$info_dest" || problem "the info file's licence is not MIT"
# The core as packaged: stripped, and exporting only the libretro entry points.
readelf -h "$work/$core" | grep -q 'Type: *DYN' || problem "$core is not a shared object"
! readelf -S "$work/$core" | grep -q '\.symtab' || problem "$core is not stripped"
exports=$(nm -D --defined-only "$work/$core" | awk '{print $3}')
[ -n "$exports" ] && ! grep -v '^retro_' <<<"$exports" >/dev/null || problem "$core exports more than retro_*"
[ $failed -eq 0 ] && echo "package $(basename "$deb") holds the core, the info file and the licence"
exit $failed
