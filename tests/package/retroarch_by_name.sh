#!/usr/bin/env bash
# Installs the Debian package with dpkg into a private root (private_root.sh),
# runs Debian's RetroArch headless with `-L kelvane` alone and the core and
# info directories of Debian's /etc/retroarch.cfg, moved into that root, so
# that the short name must resolve to the packaged core where Debian's
# RetroArch looks; then removes the package again, which must leave nothing.
# usage: retroarch_by_name.sh DEB WORKDIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$1 work=$2
source "$here/private_root.sh"

command -v retroarch >/dev/null || { echo "FAIL: no retroarch (scripts/bootstrap installs it)" >&2; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no package $deb (make deb builds it)" >&2; exit 1; }
deb=$(realpath "$deb")

rm -rf "$work" && mkdir -p "$work/home" && work=$(cd "$work" && pwd)
root=$work/root
private_install "$root" "$deb" || exit 1

# Debian's RetroArch finds cores and info files where its /etc/retroarch.cfg says.
debian_dir() {
    local dir
    dir=$(sed -n "s|^$1 *= *\"\\(.*\\)\"|\\1|p" /etc/retroarch.cfg)
    [ -n "$dir" ] || { echo "FAIL: /etc/retroarch.cfg sets no $1" >&2; exit 1; }
    echo "$root/${dir#/}"
}
# RetroArch caches what it read of the info files in their directory when it
# may write there, as root may: not in a user's install, so not here.
cat > "$work/null.cfg" <<CFG
core_info_cache_enable = "false"
libretro_directory = "$(debian_dir libretro_directory)"
libretro_info_path = "$(debian_dir libretro_info_path)"
video_driver = "null"
audio_driver = "null"
input_driver = "null"
input_joypad_driver = "null"
menu_driver = "null"
audio_enable = "false"
config_save_on_exit = "false"
video_gpu_screenshot = "false"
screenshot_directory = "$work"
savefile_directory = "$work"
savestate_directory = "$work"
system_directory = "$work"
CFG
(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" timeout 120 \
    retroarch -v --appendconfig="$work/null.cfg" -L kelvane \
    --max-frames=5 --max-frames-ss --max-frames-ss-path="$work/retroarch.png") \
    >"$work/retroarch.log" 2>&1 || { echo "FAIL: retroarch exited with $?" >&2; tail -20 "$work/retroarch.log" >&2; exit 1; }

expect() {
    grep -qE -- "$1" "$work/retroarch.log" || { echo "FAIL: the retroarch log lacks: $1" >&2; tail -40 "$work/retroarch.log" >&2; exit 1; }
}
expect "\"kelvane\" matches core file \"$root/usr/lib/[^/]*/libretro/kelvane_libretro\\.so\""
expect 'SET_SUPPORT_NO_GAME: yes'
expect 'Content ran for a total of'
[ -s "$work/retroarch.png" ] || { echo "FAIL: retroarch wrote no screenshot" >&2; exit 1; }
echo "retroarch -L kelvane ran the packaged core: $(grep -oE 'matches core file "[^"]*"' "$work/retroarch.log" | head -1)"

left=$(private_remove "$root" kelvane) || exit 1
[ -z "$left" ] || { echo "FAIL: dpkg -r kelvane left: $left" >&2; exit 1; }
