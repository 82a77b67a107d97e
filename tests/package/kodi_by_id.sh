#!/usr/bin/env bash
# Installs both Debian packages with dpkg into a private root
# (private_root.sh), links Kodi's own files and add-ons into that root's
# Kodi directories beside the packaged add-on, and starts Debian's Kodi
# under Xvfb with KODI_HOME and KODI_BIN_HOME there and an empty private
# home, so that the add-on must come from the packages' layout: Kodi finds
# it by its id, starts Kelvane from it as a standalone game, through the
# add-on's link to the core, and shows its frames. Then the packages are
# removed again.
# usage: kodi_by_id.sh KODI_BIN DEB KODI_DEB X_SCREEN WORKDIR
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kodi_bin=$1 deb=$2 kodi_deb=$3 x_screen=$4 work=$5
id=game.libretro.kelvane

for d in "$deb" "$kodi_deb"; do
    [ -f "$d" ] || { echo "FAIL: no package $d (make deb builds it)" >&2; exit 1; }
done
deb=$(realpath "$deb") kodi_deb=$(realpath "$kodi_deb")

source "$here/../e2e/kodi_session.sh"
source "$here/private_root.sh"
root=$work/root
private_install "$root" "$deb" "$kodi_deb" || exit 1

# Kodi's data (KODI_HOME) and its binaries (KODI_BIN_HOME) as Debian
# installs them, each an addons folder: the packaged add-on's share part and
# library part live there, Kodi's own entries are links to the system's.
kodi_share=/usr/share/kodi kodi_lib=$(dirname "$kodi_bin")
link_kodi() {
    local from=$1 to=$root$1 entry
    for entry in "$from"/* "$from"/addons/*; do
        [ "$entry" != "$from/addons" ] || continue
        [ -e "$to/${entry#"$from"/}" ] || ln -s "$entry" "$to/${entry#"$from"/}"
    done
}
link_kodi "$kodi_share"
link_kodi "$kodi_lib"
unlink_kodi() { find "$root$kodi_share" "$root$kodi_lib" -type l -lname '/*' -delete; }
export KODI_HOME=$root$kodi_share KODI_BIN_HOME=$root$kodi_lib

start_xvfb
start_kodi
path=$(rpc Addons.GetAddonDetails "{\"addonid\":\"$id\",\"properties\":[\"path\"]}") || fail "Kodi does not know $id"
[[ $path == *"\"path\":\"$root$kodi_share/addons/$id/\""* ]] || fail "$id is not the packaged one: $path"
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

unlink_kodi
left=$(private_remove "$root" kodi-game-libretro-kelvane kelvane) || fail "dpkg -r failed"
# Kodi's libretro wrapper makes the game add-on's resources/system, its
# system directory, where it may write (a user's Kodi may not in /usr);
# dpkg -r leaves that directory. Anything else left is a fault.
system_dir="usr/share
usr/share/kodi
usr/share/kodi/addons
usr/share/kodi/addons/$id
usr/share/kodi/addons/$id/resources
usr/share/kodi/addons/$id/resources/system"
case $left in
'') ;;
"$system_dir") say "dpkg -r left the empty $kodi_share/addons/$id/resources/system that Kodi's libretro wrapper made" ;;
*) fail "dpkg -r left: $(echo $left)" ;;
esac
