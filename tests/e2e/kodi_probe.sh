#!/usr/bin/env bash
# Runs Kelvane Probe in Kodi's libretro wrapper under Xvfb as a standalone
# game add-on (Kelvane's own add-on folder, with the probe as its library),
# answers its prompts with the X keyboard and mouse, and checks from kodi.log
# what Kodi answers to each command, what the core reads and the probe's
# verdicts, and from the screen how Kodi shows the frames. With KEPT, the
# verdicts of the report the probe writes must be those of KEPT
# (docs/probe-reports/).
# usage: kodi_probe.sh KODI_BIN ADDON_DIR PROBE_CORE X_SCREEN WORKDIR [KEPT]
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 5 ] || [ $# -eq 6 ] || { echo "usage: kodi_probe.sh KODI_BIN ADDON_DIR PROBE_CORE X_SCREEN WORKDIR [KEPT]" >&2; exit 2; }
kodi_bin=$1 addon=$2 core=$3 x_screen=$4 work=$5 kept=${6:-}
id=game.libretro.kelvane.probe
# The probe's raw lines besides its verdicts.
export KELVANE_PROBE_TRACE=1
source "$here/kodi_session.sh"

# The probe's lines, as kodi.log has them.
probe_log() { sed -n "s/.* AddOnLog: $id: //p" "$log"; }
last_frame() {
    awk '/ in frame=/ { sub(/.* in frame=/, ""); f = $1 } END { print f + 0 }' "$log"
}
wait_frames() { wait_log " in frame=$(($(last_frame) + $1)) "; }
marks=$work/marks
mark() { echo "$1 $(last_frame)" >> "$marks"; }
# The picture's box on the screen, once its colour has changed: a new frame.
# "box none" when the screen stays black: at times Kodi shows no picture
# after a 32 for good while the frames keep coming (Kodi's fault, said by
# the caller, not failed).
box() {
    local first now deadline=$(($(now_ms) + 20000))
    first=$("$x_screen" box)
    while now=$("$x_screen" box); [ "${now#* rgb=}" = "${first#* rgb=}" ]; do
        if [ "$(now_ms)" -ge "$deadline" ]; then
            [ "$now" = "box none" ] && { echo "$now"; return 0; }
            fail "the picture stayed $first: no new frame on the screen"
        fi
        sleep 0.05
    done
    echo "$now"
}

start_xvfb
add_addon "$addon" "$core" "$id"
start_kodi
start_game "$id"
# 37 and 32 come in frames 3 to 7.
wait_log " in frame=20 "
# 800x600 frames with square pixels fill the screen's height, centred.
shown=$(box)
want="box $(((screen_w - screen_h * 4 / 3) / 2)) 0 $((screen_h * 4 / 3)) $screen_h"
if [ "$shown" = "box none" ]; then
    say "after 37 and 32 Kodi shows no picture, the frames still coming"
else
    [ "${shown% rgb=*}" = "$want" ] || fail "after 37 and 32 Kodi shows $shown, not $want"
    say "kodi shows the frames as $shown"
fi

# The probe's sequence: its rates at 60, at 30 after a 32 and at 60 again,
# then its prompts. At times (4 of 29 runs) the picture stays black after a
# 32, while the frames keep coming: said, not failed.
wait_log "prompt keyboard"
if [ "$("$x_screen" box)" = "box none" ]; then
    say "after the 32s of the sequence Kodi shows no picture"
else
    shown_30=$(box)
    [ "${shown_30% rgb=*}" = "$want" ] || fail "after the 32s of the sequence Kodi shows $shown_30, not $want"
fi
xdotool key d
wait_log 'down=0 code=100 '

# The pointer prompt, in which the probe skips every other input_poll.
# Kodi's first motion of the game only gives it a position to start from.
wait_log "prompt pointer"
mark before_first_motion
xdotool mousemove_relative -- -20 -10
wait_frames 10
mark before_motion
xdotool mousemove_relative 37 23
wait_log ' m00=37,23,0 '
mark moved
xdotool mousedown 1
wait_log ',1 m01='
wait_frames 2
xdotool mouseup 1
wait_log ' m00=0,0,0 '
# Kodi's pointer reads 0: the probe gives up on it a few seconds after the
# mouse answered, then sends 37, which Kodi refuses.
wait_log "[KELVANE PROBE] done "
quit_kodi
say "kodi ran $(last_frame) frames of the probe"

failed=0
probe_log > "$work/probe.log"
# The answers, the key d, which comes on a thread of Kodi's that does not
# run retro_run, and the verdicts that follow from what Kodi does.
while IFS= read -r want; do
    grep -qxE -- "$want" "$work/probe.log" || { echo "the probe's log lacks: $want" >&2; failed=1; }
done <<'WANT'
env 18 -> 1
env 27 -> 1
env 28 -> 1
env 12 -> 1
env 35 -> 1
env 11 -> 1
env 10 -> 1
env 17 -> 1 updated=1
env 37 -> 0 aspect=2.0
env 37 -> 0 aspect=0
env 32 -> 1
env 32 -> 1 fps=30
key frame=[0-9]+ down=1 code=100 char=100 mods=0 thread=other at=[a-z]+
key frame=[0-9]+ down=0 code=100 char=0 mods=0 thread=other at=[a-z]+
\[KELVANE PROBE\] geometry refused 37 answered false
\[KELVANE PROBE\] clock differs advanced 0\.000000 s .*
\[KELVANE PROBE\] variable-update differs .*
\[KELVANE PROBE\] pointer differs .*
\[KELVANE PROBE\] analog-rest differs left -1,-1 right -1,-1 .*
\[KELVANE PROBE\] keyboard ok key 100 pressed and released
\[KELVANE PROBE\] mouse ok .*
WANT

# The input and the answers, frame by frame.
awk -v marks="$marks" -v id="$id" '
    function bad(what) { print "frame " f ": " what ": " $0; failed = 1 }
    BEGIN { while ((getline line < marks) > 0) { split(line, m, " "); at[m[1]] = m[2] } }
    { sub(/^.* AddOnLog: /, ""); if ($1 != id ":") next; $1 = ""; $0 = substr($0, 2) }
    $1 == "set_controller_port_device" { ports = ports " " $2 "," $3; if (frames) bad("set_controller_port_device after the first frame") }
    $1 == "serialize_size" { ++serialize_sizes; if (frames) bad("serialize_size after the first frame") }
    $1 == "env" && $2 == 37 && $4 != 0 { bad("37 answered true") }
    $1 == "in" {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
        f = v["frame"]; ++frames
        if (f != frames) bad("frame " frames " expected")
        split(v["m00"], m0, ",")
        if (v["p0"] != "0,0,0" || v["p1"] != "0,0,0" || v["count"] != 0) bad("the pointer does not read 0")
        if (v["a"] != "-1,-1,-1,-1") bad("the analog axes do not all read -1")
        if (v["t"] != 0) bad("get_time_usec does not read 0")
        if (f > 1 && v["upd"] != 1) bad("17 did not answer updated=true")
        # The motion is what Kodi saw since the last read: the reads after the first
        # in a frame get 0; the button reads the same in all four.
        split(v["m01"], m1, ","); split(v["m10"], m2, ","); split(v["m00b"], m3, ",")
        if (m1[3] != m0[3] || m2[3] != m0[3] || m3[3] != m0[3]) bad("the left button differs between the reads")
        if (v["m01"] v["m10"] v["m00b"] !~ /^(0,0,[01])+$/) bad("a read after the first saw motion")
        if (f > at["before_first_motion"] && f <= at["before_motion"] && v["m00"] != "0,0,0") bad("the first motion moved")
        if (f > at["before_motion"] && f <= at["moved"]) { dx += m0[1]; dy += m0[2] }
        if (v["poll"] == 0 && m0[3] == 1) ++pressed_unpolled
    }
    END {
        if (ports != " port=0,device=1") { print "set_controller_port_device calls:" ports; failed = 1 }
        if (serialize_sizes != 1) { print "serialize_size called " serialize_sizes + 0 " times"; failed = 1 }
        if (dx != 37 || dy != 23) { print "the motion (37, 23) read as (" dx ", " dy ")"; failed = 1 }
        if (!pressed_unpolled) { print "no frame without input_poll read the button"; failed = 1 }
        exit failed
    }' "$log" || failed=1

# After the 32 to 30 fps the game loop stays at 60 frames a second.
awk '$1 == "[KELVANE" && $3 == "pacing" {
        print
        if ($4 != "differs" || $9 + 0 < 45) { print "the loop did not stay near 60 fps after the 32 to 30"; exit 1 }
    }' "$work/probe.log" || failed=1

[ "$failed" = 0 ] || fail "the probe's log ($work/probe.log) is not as measured"
say "kodi answered and read input as measured"
# Kodi's save directory is the add-on's own.
[ -z "$kept" ] || check_probe_report "$kept" "$kodi_home/userdata/addon_data/$id/save/kelvane-probe-report.md"
