#!/usr/bin/env bash
# Installs both Debian packages for real (apt-get install), starts Debian's
# Kodi under Xvfb with an empty private home, so that the add-on must come
# from the packages, starts Kelvane from it as a standalone game and waits
# for its frames on the screen; then removes the packages again (dpkg -r),
# even when the run fails.
# Needs root, and skips (77) without it, without Kodi, or when one of the
# packages is already installed: the test leaves the machine as it found it.
# usage: kodi_by_id.sh KODI_BIN DEB KODI_DEB X_SCREEN WORKDIR
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kodi_bin=$1 deb=$2 kodi_deb=$3 x_screen=$4 work=$5
id=game.libretro.kelvane

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing the packages needs root"; exit 77; }
[ -x "$kodi_bin" ] || { echo "SKIP: no Kodi (scripts/bootstrap installs it)"; exit 77; }
for package in kelvane kodi-game-libretro-kelvane; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        echo "SKIP: a $package package is installed already; it is left alone"
        exit 77
    fi
done
for d in "$deb" "$kodi_deb"; do
    [ -f "$d" ] || { echo "FAIL: no package $d (make deb builds it)" >&2; exit 1; }
done
deb=$(realpath "$deb") kodi_deb=$(realpath "$kodi_deb")

source "$here/../e2e/kodi_session.sh"
remove() {
    dpkg -r kodi-game-libretro-kelvane kelvane >"$work/remove.log" 2>&1 || cat "$work/remove.log" >&2
    cleanup
}
trap remove EXIT
trap 'exit 1' INT TERM
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends \
    "$deb" "$kodi_deb" >"$work/install.log" 2>&1 ||
    { echo "FAIL: apt-get install $deb $kodi_deb" >&2; tail -20 "$work/install.log" >&2; exit 1; }

start_xvfb
start_kodi
path=$(rpc Addons.GetAddonDetails "{\"addonid\":\"$id\",\"properties\":[\"path\"]}") || fail "Kodi does not know $id"
[[ $path == *'"path":"/usr/share/kodi/addons/game.libretro.kelvane/"'* ]] || fail "$id is not the packaged one: $path"
start_game "$id"
# Kelvane's 640x480 frames fill the screen's height.
first=$("$x_screen" box)
want="box $(((screen_w - screen_h * 4 / 3) / 2)) 0 $((screen_h * 4 / 3)) $screen_h"
deadline=$(($(now_ms) + 20000))
until [ "${first% rgb=*}" = "$want" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "Kodi shows $first, not $want"
    sleep 0.1
    first=$("$x_screen" box)
done
quit_kodi
say "Kodi found the packaged $id and showed its frames as $first"
