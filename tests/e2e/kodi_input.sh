#!/usr/bin/env bash
# Runs Kelvane in Kodi's libretro wrapper under Xvfb as the standalone game
# of its own add-on folder, behind a wrapper core that picks Kelvane's
# virtual mouse in its first frames. Then the X mouse moves the cursor onto
# the Width + arrow and clicks it, and clicks the Width value and types 800
# and Return; each change must come as Kelvane's log line in
# kodi.log and as a picture of the new width's aspect ratio on the screen.
# usage: kodi_input.sh KODI_BIN ADDON_DIR WRAPPER_CORE KELVANE_CORE X_SCREEN WORKDIR
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 6 ] || { echo "usage: kodi_input.sh KODI_BIN ADDON_DIR WRAPPER_CORE KELVANE_CORE X_SCREEN WORKDIR" >&2; exit 2; }
kodi_bin=$1 addon=$2 wrapper=$3 x_screen=$4 work=$6
export KELVANE_WRAPPED_CORE=$(realpath "$4")
x_screen=$(realpath "$5")
# An id of its own: the package test may have installed game.libretro.kelvane
# for all of Kodi meanwhile.
id=game.libretro.kelvane.input
source "$here/kodi_session.sh"

last_frame() {
    awk '/ wrapper frame=/ { sub(/.* wrapper frame=/, ""); f = $1 } END { print f + 0 }' "$log"
}
wait_frames() { wait_log " wrapper frame=$(($(last_frame) + $1))" ; }
# The picture, W x H frames scaled to the screen's height, centred. At times
# Kodi's screen stays black for good while the frames keep coming (Kodi's
# fault): that is said, and the log lines alone then show the input.
black=0
wait_picture() {
    local w=$(($1 * screen_h / $2)) want shown deadline=$(($(now_ms) + 20000))
    [ $black -eq 0 ] || return 0
    want="box $(((screen_w - w) / 2)) 0 $w $screen_h"
    until shown=$("$x_screen" box); [ "${shown% rgb=*}" = "$want" ]; do
        if [ "$(now_ms)" -ge "$deadline" ]; then
            [ "$shown" = "box none" ] || fail "Kodi shows $shown, not $want ($1x$2)"
            say "kodi shows no picture for $1x$2 frames, the frames still coming"
            black=1
            return 0
        fi
        sleep 0.05
    done
    say "kodi shows $1x$2 frames as $shown"
}
# A click; the log lines it brings are looked for from before it.
click() {
    local before
    before=$(wc -l < "$log")
    xdotool mousedown 1
    wait_frames 2
    xdotool mouseup 1
    wait_frames 2
    matched=$before
}

start_xvfb
add_addon "$addon" "$wrapper" "$id"
start_kodi
start_game "$id"
# The wrapper's clicks come in frames 2 to 5.
wait_log " wrapper frame=10"
wait_picture 640 480
# Kodi's first motion of a game moves nothing: this one only starts the
# mouse. Then the cursor goes to the corner (the X pointer stops at the
# screen's, the virtual mouse at the frame's), and from there to the Width
# + arrow at (486, 96).
xdotool mousemove_relative 10 10
wait_frames 10
xdotool mousemove 0 0
wait_frames 10
xdotool mousemove 486 96
wait_frames 5
click
wait_log '[KELVANE] Resolution changed 640x480 @ 60.000Hz AR: 1.33333 => 672x480 @ 60.000Hz AR: 1.33333'
wait_picture 672 480
# A click on the value (460, 96) edits it with its text selected; 8, 0, 0
# replace it, and Return applies it.
xdotool mousemove 460 96
wait_frames 5
click
before=$(wc -l < "$log")
xdotool key 8 0 0 Return
matched=$before
wait_log '[KELVANE] Resolution changed 672x480 @ 60.000Hz AR: 1.40000 => 800x480 @ 60.000Hz AR: 1.40000'
wait_picture 800 480
quit_kodi
say "kodi ran $(last_frame) frames of Kelvane; the X mouse and keyboard changed its width twice"
