#!/usr/bin/env bash
# Runs the probe core in RetroArch under Xvfb (gl video, x input), moves and
# presses the X pointer and types on the window, and checks from the probe's
# log what RetroArch answers to each command, how often it calls
# retro_set_environment, and what the core reads from the pointer, the mouse,
# the joypad and the keyboard callback.
# With --report, the probe runs as a person runs it instead (no raw trace):
# its prompts answered through X, the verdicts of the report it writes into
# the save directory must be those of KEPT (docs/probe-reports/).
# usage: retroarch_probe.sh PROBE_CORE WORKDIR
#        retroarch_probe.sh --report KEPT X_SCREEN PROBE_CORE WORKDIR
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kept=''
if [ "${1:-}" = --report ] && [ $# -eq 5 ]; then kept=$(realpath "$2") x_screen=$3; shift 3; fi
[ $# -eq 2 ] || { echo "usage: retroarch_probe.sh [--report KEPT X_SCREEN] PROBE_CORE WORKDIR" >&2; exit 2; }
core=$1 work=$2
# The probe's 800x600 frames in a window of the same size, beside which the
# screen leaves room to park the pointer.
video_driver=gl input_driver=x poll=1 video_scale=1
# A person's RetroArch paces the frames (vsync or the audio); here its
# exact rate does. It polls input late (poll mode 2, its default).
if [ -n "$kept" ]; then
    exact_rate=true poll=2
else
    export KELVANE_PROBE_TRACE=1
fi
source "$here/retroarch_session.sh"

if [ -n "$kept" ]; then
    start_xvfb
    start_retroarch "$core"
    # RetroArch's default keys for the joypad's Y and B: the answer holds a
    # joypad button, which joypad-mask needs.
    answer_probe "$wid" a z "$x_screen"
    # The save directory is the work directory.
    check_probe_report "$kept" "$work/kelvane-probe-report.md"
    quit_retroarch
    exit 0
fi

# The frame of the probe's last input line.
last_frame() {
    awk '/ in frame=/ { sub(/.* in frame=/, ""); f = $1 } END { print f + 0 }' "$log"
}
wait_frames() {
    local until=$(($(last_frame) + $1))
    wait_log "in frame=$until "
}
marks=$work/marks
mark() { echo "$1 $(last_frame)" >> "$marks"; }

start_xvfb
start_retroarch "$core"
# 37 and 32 come in frames 3 to 7; the pointer is still outside.
wait_log "in frame=20 "
mark outside
xdotool mousemove --window "$wid" 100 100
wait_frames 5
mark entered
# One motion of (37, 23) window pixels, as many pixels of the frame.
xdotool mousemove --window "$wid" 137 123
wait_frames 5
mark moved
xdotool mousedown 1
wait_log ",1 p1="
wait_frames 2
xdotool mouseup 1
wait_log ",0 p1="
# Keys reach the keyboard callback only while the window has the X focus.
# Without a window manager it has it from the start; the root takes it here,
# with the pointer outside (X gives the root's keys to the window under the
# pointer).
say "X focus on window $(xdotool getwindowfocus), RetroArch's is $wid"
xdotool windowfocus "$(xdotool search --maxdepth 0 --name '' | head -1)"
xdotool mousemove $((screen_w - 1)) $((screen_h - 1))
xdotool key d
wait_frames 10
keys=$(grep -ac ' key frame=' "$log" || true)
[ "$keys" = 0 ] || fail "the keyboard callback got $keys keys while the root had the focus"
xdotool windowfocus "$wid"
xdotool key d
wait_log "down=0 code=100 "
# "a" is RetroArch's default key for the joypad's Y.
xdotool keydown a
wait_log " y=1 "
xdotool keyup a
wait_log " y=0 "
quit_retroarch
say "retroarch ran $(last_frame) frames of the probe"

failed=0
sed -n 's/^\[libretro INFO\] //p' "$log" > "$work/probe.log"
while IFS= read -r want; do
    grep -qxE -- "$want" "$work/probe.log" || { echo "the probe's log lacks: $want" >&2; failed=1; }
done <<'WANT'
env 27 -> 1
env 28 -> 1
env 12 -> 1
env 35 -> 1
env 11 -> 1
env 10 -> 1
env 17 -> 1 updated=0
env 37 -> 1 aspect=2.0
env 37 -> 1 aspect=0
env 32 -> 1
set_controller_port_device port=0 device=1
key frame=[0-9]+ down=1 code=100 char=100 mods=0 thread=run at=between
key frame=[0-9]+ down=0 code=100 char=0 mods=0 thread=run at=between
WANT

# The input, frame by frame, against the marks taken before each step.
awk -v marks="$marks" '
    function bad(what) { print "frame " f ": " what ": " $0; failed = 1 }
    BEGIN { while ((getline line < marks) > 0) { split(line, m, " "); at[m[1]] = m[2] } }
    # retro_set_environment: three calls at the start, two more after each
    # 32, the last of each group answering 18 false. The fixed 32s of the probe
    # come in frames 5 and 7, those of its sequence after a second or more.
    $1 == "env" && $2 == 18 { calls = calls " 18:" $4 }
    $1 == "env" && $2 == 32 { calls = calls " 32" }
    $1 == "set_controller_port_device" { ++port_devices; if (frames) bad("set_controller_port_device after the first frame") }
    $1 == "in" {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
        f = v["frame"]; ++frames
        split(v["p0"], p0, ","); split(v["m00"], m0, ",")
        if (v["p1"] != "0,0,0" || v["count"] != 0) bad("pointer index 1 or POINTER_COUNT not 0")
        if (p0[3] == 1) ++pressed
        # Before the pointer enters the window index 0 reads (-32767, -32767),
        # but for (0, 0) in the frame after each 37 (sent in frames 3 and 4).
        if (f <= at["outside"] && (f == 4 || f == 5) && v["p0"] != "0,0,0") bad("pointer after 37: not (0, 0)")
        if (f <= at["outside"] && f != 4 && f != 5 && v["p0"] != "-32767,-32767,0") bad("pointer outside: not (-32767, -32767)")
        if (v["m01"] != v["m00"] || v["m10"] != v["m00"]) bad("mouse index 1 or port 1 differs from port 0")
        if (m0[3] != p0[3]) bad("mouse left is not pointer pressed")
        if (f > at["entered"] && f <= at["moved"] && (m0[1] != 0 || m0[2] != 0)) {
            ++motions
            if (v["m00"] != "37,23,0") bad("the motion is not (37, 23)")
        }
        if (v["y"] == 1) { ++held; if (v["mask"] != 2) bad("Y held: mask is not 2") }
        if (v["t"] <= last_t) bad("get_time_usec did not advance")
        last_t = v["t"]
    }
    END {
        if (calls !~ /^ 18:1 18:1 18:0 18:1 18:0 32 18:1 18:0 32( 18:1 18:0 32)*$/) { print "18 and 32 in this order:" calls; failed = 1 }
        if (motions != 1) { print "the motion came in " motions + 0 " frames, not 1"; failed = 1 }
        if (port_devices != 1) { print "set_controller_port_device called " port_devices + 0 " times, not once"; failed = 1 }
        if (!pressed) { print "no frame read the button pressed"; failed = 1 }
        if (!held) { print "no frame read Y held"; failed = 1 }
        exit failed
    }' "$work/probe.log" || failed=1

[ "$failed" = 0 ] || fail "the probe's log ($work/probe.log) is not as measured"
say "retroarch answered and read input as measured"
