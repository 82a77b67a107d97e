#!/usr/bin/env bash
# Runs the core in RetroArch under Xvfb and clicks the window's arrows with a
# real X pointer moved and pressed by xdotool, and types on it with X keys. It
# plays a kelvane-host script (retroarch_input.kvs; with --walk a generated
# walk to 2048x2048, with --script another one): the steps go to RetroArch as
# pointer moves, button presses and keys, each "#>" line waits for its text in
# RetroArch's log, and each png is a screenshot that must equal kelvane-host's
# frame of the same script, but for the cursor's box. At the end RetroArch's
# log must hold the core's change lines of kelvane-host's trace, no more.
#
# usage: retroarch_input.sh [--walk | --script KVS] [--drivers gl|sdl2] [--threaded]
#                           CORE HOST PNG_DIFF WORKDIR POLL_MODE
#   POLL_MODE is RetroArch's input_poll_type_behavior: 0 early, 1 normal, 2 late.
#   --drivers: the video and input drivers, gl with x (default) or sdl2 with sdl2.
#   --threaded: video_threaded on, so the video thread hands over the keys.
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
    echo "usage: retroarch_input.sh [--walk | --script KVS] [--drivers gl|sdl2] [--threaded]" \
         "CORE HOST PNG_DIFF WORKDIR POLL_MODE" >&2
    exit 2
}
walk=0 drivers=gl script=$here/retroarch_input.kvs threaded=false
while [ $# -gt 0 ]; do
    case $1 in
        --walk) walk=1; shift ;;
        --script) [ $# -ge 2 ] || usage; script=$(realpath "$2"); shift 2 ;;
        --drivers) [ $# -ge 2 ] || usage; drivers=$2; shift 2 ;;
        --threaded) threaded=true; shift ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -eq 5 ] || usage
core=$1 host=$2 png_diff=$3 work=$4 poll=$5
case $drivers in
    gl) video_driver=gl input_driver=x ;;
    sdl2) video_driver=sdl2 input_driver=sdl2 ;;
    *) usage ;;
esac
case $poll in 0 | 1 | 2) ;; *) usage ;; esac

# The arrow cursor's box (input/cursor.cpp), with its hot spot at the top left.
cursor_w=32 cursor_h=20

source "$here/retroarch_session.sh"
mkdir -p "$work/host"

# The walk: Width + 44 times (640 -> 2048), then Height + 49 times
# (480 -> 2048), each click waited for, with a frame kept at each end.
write_walk() {
    local w=640 h=480 i
    ratio() { awk -v w="$1" -v h="$2" 'BEGIN { printf "%.3f", w / h }'; }
    click() {
        local x=$1 y=$2 nw=$3 nh=$4
        printf 'point %d %d\nrun 1\ninput 0 mouse 0 left 1\nrun 1\n' "$x" "$y"
        printf '#> SET_GEOMETRY: %dx%d, Aspect: %s.\n' "$nw" "$nh" "$(ratio "$w" "$h")"
        printf 'input 0 mouse 0 left 0\nrun 1\n'
        printf '#> SET_GEOMETRY: %dx%d, Aspect: %s.\n' "$nw" "$nh" "$(ratio "$nw" "$nh")"
        w=$nw h=$nh
    }
    printf 'clock auto 16667\npoint 486 96\nrun 2\npng walk-640x480.png\n'
    for i in $(seq 44); do click 486 96 $((w + 32)) "$h"; done
    printf 'point 486 125\nrun 2\npng walk-2048x480.png\n'
    for i in $(seq 49); do click 486 125 "$w" $((h + 32)); done
    printf 'point 486 125\nrun 2\npng walk-2048x2048.png\n'
}

if [ "$walk" = 1 ]; then
    script=$work/walk.kvs
    write_walk > "$script"
fi

# kelvane-host first: its frames are what RetroArch's screenshots must equal.
(cd "$work/host" && "$host" --core "$core" --script "$script" --trace trace.txt) ||
    fail "kelvane-host failed on $script"
read -r frame_w frame_h aspect < <(sed -nE \
    's/^return retro_get_system_av_info base=([0-9]+)x([0-9]+) .*aspect=([0-9.]+) .*/\1 \2 \3/p' "$work/host/trace.txt") || true
[ -n "${aspect:-}" ] || fail "no av information in kelvane-host's trace"
say "kelvane-host ran $(basename "$script")"

start_xvfb
# In this mode RetroArch reads its input, network commands included, only
# when the core polls.
[ "$poll" != 1 ] || hint=" (poll mode 1: does the core call input_poll?)"
start_retroarch "$core"

# RetroArch keeps its window size and letterboxes the frame at the core's
# aspect ratio. Its x driver reports the pointer's window pixel in the
# viewport as 2 * p * 32767 / size - 32767, which the core maps onto a frame
# pixel. Prints the first window pixel that lands on frame pixel (x, y) or
# past it, and the frame pixel it lands on: on a frame larger than the
# viewport a window pixel spans more than one frame pixel.
frame_to_window() {
    window_size
    awk -v W="$WIDTH" -v H="$HEIGHT" -v a="$aspect" -v n="$frame_w" -v m="$frame_h" -v x="$1" -v y="$2" '
        function round(v) { return int(v + 0.5) }
        function lands(p, size, frame) {
            return int((frame * int(2 * p * 32767 / size) + int(frame / 2) - 1) / 65534)
        }
        function first(target, size, frame,   p) {
            for (p = int(target * size / frame) - 2; p < 0 || lands(p, size, frame) < target; ++p) {}
            return p
        }
        BEGIN {
            vx = 0; vy = 0; vw = W; vh = H; d = W / H
            if (d - a > 0.0001) { vw = round(H * a); vx = round((W - H * a) / 2) }
            else if (a - d > 0.0001) { vh = round(W / a); vy = round((H - W / a) / 2) }
            cx = first(x, vw, n); cy = first(y, vh, m)
            printf "%d %d %d %d %dx%d\n", vx + cx, vy + cy, lands(cx, vw, n), lands(cy, vh, m), W, H
        }'
}

# The frame's size and aspect ratio as the core last logged them.
follow_frame() {
    local last
    last=$(grep -a '\[KELVANE\] Resolution changed' "$log" | tail -1 || true)
    [ -n "$last" ] || return 0
    read -r frame_w frame_h aspect < <(sed -E 's/.*=> ([0-9]+)x([0-9]+) @ [0-9.]+Hz AR: ([0-9.]+).*/\1 \2 \3/' <<< "$last") || true
}

# Paused, so that RetroArch encodes a frame the core is not drawing into.
# The first one may come before any frame: it is retried.
screenshot() {
    local out=$1 try t
    send PAUSE_TOGGLE
    wait_status PAUSED 10
    for try in 1 2 3 4 5; do
        rm -f "$work/shots/.png"
        send SCREENSHOT
        for t in $(seq 60); do
            if [ -f "$work/shots/.png" ] && [ "$(tail -c 8 "$work/shots/.png" | head -c 4)" = IEND ]; then
                mv "$work/shots/.png" "$out"
                break 2
            fi
            sleep 0.05
        done
    done
    send PAUSE_TOGGLE
    wait_status PLAYING 10
    [ -f "$out" ] || fail "retroarch wrote no screenshot for $out"
}

# The cursor's box is left out: from kelvane-host's pointer to where
# RetroArch's lands, and a pixel around it for the viewport's rounding.
# A frame taken while RetroArch had not yet run the last step differs; a few
# tries give it the frames it needs.
check_frame() {
    local name=$1 try x0 y0 x1 y1
    x0=$(((px < lx ? px : lx) - 1)) x1=$(((px > lx ? px : lx) + cursor_w + 1))
    y0=$(((py < ly ? py : ly) - 1)) y1=$(((py > ly ? py : ly) + cursor_h + 1))
    for try in 1 2 3 4 5 6 7 8; do
        screenshot "$work/retroarch-$name"
        if "$png_diff" --ignore "$x0" "$y0" $((x1 - x0)) $((y1 - y0)) \
            "$work/retroarch-$name" "$work/host/$name" "$work/diff-$name" 2>"$work/png_diff.txt"; then
            say "screenshot $name equals kelvane-host's frame (try $try)"
            return
        fi
        sleep 0.25
    done
    fail "screenshot $work/retroarch-$name differs from kelvane-host's: $(cat "$work/png_diff.txt")"
}

# A run of key lines goes out as one xdotool call with no delay between
# keys: a burst that reaches the core while it runs frames.
burst=()
key_step() {
    local dir code name
    read -r _ dir code _ <<< "$1"
    case $code in
        4[89] | 5[0-7]) name=$((code - 48)) ;;
        271) name=KP_Enter ;;
        8) name=BackSpace ;;
        13) fail "$script: RetroArch keeps Return (the joypad's Start) from the core outside game focus: use 271, the keypad's Enter" ;;
        *) fail "$script: not a key retroarch_input.sh types: $1" ;;
    esac
    burst+=("key$dir" --delay 0 "$name")
}
send_burst() {
    [ ${#burst[@]} -gt 0 ] || return 0
    xdotool "${burst[@]}"
    say "typed $((${#burst[@]} / 4)) key events in one burst"
    burst=()
}

px=0 py=0 lx=0 ly=0 changes=0
while IFS= read -r line <&4; do
    case $line in 'key '*) ;; *) send_burst ;; esac
    case $line in
        '#> '*)
            wait_log "${line#'#> '}"
            changes=$((changes + 1))
            ;;
        '#'* | '' | 'run '* | 'clock '*) ;;
        'point '*)
            read -r _ px py <<< "$line"
            follow_frame
            read -r wx wy lx ly win <<< "$(frame_to_window "$px" "$py")"
            xdotool mousemove --window "$wid" "$wx" "$wy"
            say "point $px $py of ${frame_w}x${frame_h} at aspect $aspect: window $win pixel $wx $wy, lands on $lx $ly"
            ;;
        'input 0 mouse 0 left 1')
            # The x driver reads the button once a frame: hold it for a few.
            xdotool mousedown 1
            sleep 0.2
            ;;
        'input 0 mouse 0 left 0')
            xdotool mouseup 1
            sleep 0.1
            ;;
        'png '*) check_frame "${line#png }" ;;
        'key down '* | 'key up '*) key_step "$line" ;;
        *) fail "$script: not a step retroarch_input.sh plays: $line" ;;
    esac
done 4< "$script"
send_burst

window_size
say "quitting; the window is ${WIDTH}x${HEIGHT}"
quit_retroarch

logged=$(grep -acE '\[Environ\]: (SET_GEOMETRY|SET_SYSTEM_AV_INFO):' "$log" || true)
[ "$logged" -eq "$changes" ] || fail "retroarch logged $logged size and timing changes, the script expects $changes"
# The core's own lines: a key lost or given twice would change a value.
sed -n 's/^\[libretro INFO\] \(\[KELVANE\] Resolution changed .*\)$/\1/p' "$log" > "$work/changes.txt"
sed -n 's/^log 1 "\(\[KELVANE\] Resolution changed .*\)\\n"$/\1/p' "$work/host/trace.txt" > "$work/host/changes.txt"
cmp -s "$work/host/changes.txt" "$work/changes.txt" ||
    fail "retroarch's log has other changes than kelvane-host's trace: $(diff "$work/host/changes.txt" "$work/changes.txt" | head -6)"
say "retroarch ($video_driver/$input_driver, video_threaded $threaded, poll mode $poll) applied all $changes changes of $(basename "$script"), as kelvane-host did"
