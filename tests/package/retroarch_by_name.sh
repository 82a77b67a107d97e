#!/usr/bin/env bash
# Installs the Debian package for real (apt-get install ./DEB), runs Debian's
# RetroArch headless with its own /etc/retroarch.cfg and `-L kelvane` alone,
# so that the short name must resolve to the installed core, and removes the
# package again (dpkg -r), even when the run fails.
# Needs root, and skips (77) without it, without RetroArch, or when a kelvane
# package is already installed: the test leaves the machine as it found it.
# usage: retroarch_by_name.sh DEB WORKDIR
set -uo pipefail
deb=$1 work=$2

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing the package needs root"; exit 77; }
command -v retroarch >/dev/null || { echo "SKIP: no retroarch (scripts/bootstrap installs it)"; exit 77; }
if dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIP: a kelvane package is installed already; it is left alone"
    exit 77
fi
[ -f "$deb" ] || { echo "FAIL: no package $deb (make deb builds it)" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

rm -rf "$work" && mkdir -p "$work/home"
remove() { dpkg -r kelvane >"$work/remove.log" 2>&1 || cat "$work/remove.log" >&2; }
trap remove EXIT
trap 'exit 1' INT TERM
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "$deb" \
    >"$work/install.log" 2>&1 || { echo "FAIL: apt-get install $deb" >&2; tail -20 "$work/install.log" >&2; exit 1; }

# Only the drivers are replaced; the core and info directories come from
# Debian's /etc/retroarch.cfg, read because the private HOME has no config.
cat > "$work/null.cfg" <<CFG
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
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" timeout 120 \
    retroarch -v --appendconfig="$work/null.cfg" -L kelvane \
    --max-frames=5 --max-frames-ss --max-frames-ss-path="$work/retroarch.png" \
    >"$work/retroarch.log" 2>&1 || { echo "FAIL: retroarch exited with $?" >&2; tail -20 "$work/retroarch.log" >&2; exit 1; }

expect() {
    grep -qE -- "$1" "$work/retroarch.log" || { echo "FAIL: the retroarch log lacks: $1" >&2; tail -40 "$work/retroarch.log" >&2; exit 1; }
}
expect '"kelvane" matches core file ".*/libretro/kelvane_libretro\.so"'
expect 'SET_SUPPORT_NO_GAME: yes'
expect 'Content ran for a total of'
[ -s "$work/retroarch.png" ] || { echo "FAIL: retroarch wrote no screenshot" >&2; exit 1; }
echo "retroarch -L kelvane ran the installed core: $(grep -oE 'matches core file "[^"]*"' "$work/retroarch.log" | head -1)"
