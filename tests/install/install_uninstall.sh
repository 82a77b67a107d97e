#!/usr/bin/env bash
# make install, then make uninstall, of BUILD into a DESTDIR below WORKDIR.
# The install puts the core and its info file where frontends look below
# the prefix (CORE_DIR, INFO_DIR). Then another core, its info file, its
# Kodi add-on and its docs share Kelvane's folders: the uninstall takes out
# every file of the install manifest and Kelvane's own folders, and leaves
# the other files and the shared folders; a second uninstall says that
# nothing is installed.
# usage: install_uninstall.sh BUILD PREFIX CORE_DIR INFO_DIR WORKDIR
set -uo pipefail
build=$1 prefix=$2 core_dir=$3 info_dir=$4 work=$5
root=$work/root

fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$root"
DESTDIR=$root cmake --install "$build" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "the install failed"; }
manifest=$build/install_manifest.txt
[ -s "$manifest" ] || fail "the install wrote no $manifest"
installed=$(grep -c "" "$manifest")
[ -f "$root$prefix/$core_dir/kelvane_libretro.so" ] || fail "no core in $prefix/$core_dir"
grep -q 'supports_no_game = "true"' "$root$prefix/$info_dir/kelvane_libretro.info" ||
    fail "no info file saying supports_no_game in $prefix/$info_dir"
n=0
while read -r file || [ -n "$file" ]; do
    [ -e "$root$file" ] || [ -L "$root$file" ] || fail "the install lacks $file"
    # Beside each installed file, or in the nearest folder above it that is
    # not Kelvane's own, a file of another package.
    dir=$(dirname "$file")
    while [[ $dir == *kelvane* ]]; do dir=$(dirname "$dir"); done
    n=$((n + 1))
    echo other > "$root$dir/other-$n"
done <"$manifest"
others=$(cd "$root" && find . -type f -name 'other-*' | sort)

DESTDIR=$root cmake -P "$build/cmake_uninstall.cmake" >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log" >&2; fail "the uninstall failed"; }
left=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sort)
[ "$left" = "$others" ] || fail "the uninstall left otherwise than the other packages' files:
$(diff <(echo "$others") <(echo "$left"))"
kelvane_dirs=$(cd "$root" && find . -type d -path '*kelvane*')
[ -z "$kelvane_dirs" ] || fail "the uninstall left Kelvane's folders: $kelvane_dirs"

DESTDIR=$root cmake -P "$build/cmake_uninstall.cmake" >"$work/again.log" 2>&1 && fail "a second uninstall succeeded"
# CMake wraps its messages.
tr -s ' \n' '  ' <"$work/again.log" | grep -q 'nothing is installed from this build' ||
    fail "a second uninstall says: $(cat "$work/again.log")"
echo "make uninstall took out the $installed files it installed and left the $(wc -l <<<"$others") others"
