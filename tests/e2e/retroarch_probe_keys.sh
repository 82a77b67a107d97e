#!/usr/bin/env bash
# Types keys on RetroArch's window with the probe core loaded, under Xvfb,
# and checks from the probe's log which thread of RetroArch calls the
# keyboard callback and where the thread that runs retro_run was at that
# moment: between frames, inside the core's input_poll or input_state call,
# or elsewhere in retro_run. Every key must come once, pressed then
# released, in the order typed, but for Return, which RetroArch keeps (with
# the sdl2 video driver threaded, RetroArch loses a few: see below).
#
# usage: retroarch_probe_keys.sh PROBE_CORE WORKDIR DRIVERS THREADED POLL_MODE WANT
#   DRIVERS: gl-x, gl-sdl2 or sdl2 (video and input driver), THREADED:
#   video_threaded true or false, POLL_MODE: input_poll_type_behavior.
#   WANT, where every key must come:
#     run:between  on the retro_run thread, between frames
#     run:poll     on the retro_run thread, inside the core's input_poll
#     run:state    on the retro_run thread, inside an input_state call
#     other:during on another thread, three in four or more of them while
#                  retro_run runs (a thread of its own is not in step with
#                  the frames, so a few come between them)
set -Eeuo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
    echo "usage: retroarch_probe_keys.sh PROBE_CORE WORKDIR gl-x|gl-sdl2|sdl2 true|false POLL_MODE WANT" >&2
    exit 2
}
[ $# -eq 6 ] || usage
core=$1 work=$2 drivers=$3 threaded=$4 poll=$5 want=$6
case $drivers in
    gl-x) video_driver=gl input_driver=x ;;
    gl-sdl2) video_driver=gl input_driver=sdl2 ;;
    sdl2) video_driver=sdl2 input_driver=sdl2 ;;
    *) usage ;;
esac
case $threaded in true | false) ;; *) usage ;; esac
case $poll in 0 | 1 | 2) ;; *) usage ;; esac
case $want in run:between | run:poll | run:state | other:during) ;; *) usage ;; esac
# The probe's window at its frames' size; its raw lines, keys among them.
video_scale=1
export KELVANE_PROBE_TRACE=1
source "$here/retroarch_session.sh"

start_xvfb
start_retroarch "$core"
wait_log "in frame=10 "
xdotool windowfocus "$wid"
# Digits: RetroArch binds none of them to a hotkey or a joypad. Two runs at
# 1 ms a key, then one burst with no delay at all. Return is the joypad's
# Start in RetroArch's default binds, and outside game focus RetroArch keeps
# a bound key from the keyboard callback: of the two Enter keys only the
# keypad's reaches the core. The sdl2 video driver's window (SDL's own event
# handling) puts a release after the next key's press, and on a busy machine
# loses one now and then, when keys come a millisecond apart: its keys go
# 12 ms apart.
typed=0123456789876543210123456789876543210123456789
burst=(1 2 3 Return 4 5 KP_Enter 6 7 8 9 0)
apart=1 burst_apart=0
[ "$video_driver" != sdl2 ] || apart=12 burst_apart=12
xdotool type --delay "$apart" "$typed"
xdotool type --delay "$apart" "$typed"
xdotool key --delay "$burst_apart" "${burst[@]}"
# The RETROK_ codes that must come, in order.
codes=()
for key in $(echo "$typed$typed" | fold -w1) "${burst[@]}"; do
    case $key in
        [0-9]) codes+=($((48 + key))) ;;
        KP_Enter) codes+=(271) ;;
    esac
done
keys=$((${#codes[@]} * 2))
# With video_threaded the sdl2 video driver's window lives on RetroArch's
# video thread, so SDL's events are read on two threads, that one and the
# input driver's poll on the main thread: under load a key event now and
# then is lost or comes out of order (9 of 120 runs at a load of 25 on 15
# CPUs; none of 120 with the video on the main thread). RetroArch's fault:
# said, not failed, as long as nine in ten come; where they came is checked.
lossy=0
if [ "$video_driver" = sdl2 ] && [ "$threaded" = true ]; then lossy=1; fi
key_events() { grep -ac '\[libretro INFO\] key ' "$log" || true; }
deadline=$(($(now_ms) + 20000)) seen=0 since=$(now_ms)
until [ "$(key_events)" -ge "$keys" ]; do
    alive
    n=$(key_events)
    if [ "$n" != "$seen" ]; then seen=$n since=$(now_ms); fi
    # A lost key is not waited for: 5 s without a new one ends the wait.
    if [ $lossy = 1 ] && [ $(($(now_ms) - since)) -ge 5000 ]; then break; fi
    [ "$(now_ms)" -lt "$deadline" ] || fail "the probe logged $n of $keys key events"
    sleep 0.05
done
came=$(key_events)
quit_retroarch

sed -n 's/^\[libretro INFO\] //p' "$log" > "$work/probe.log"
# Presses in the order typed, releases too, each after its own press.
awk -v codes="${codes[*]}" '
    BEGIN { n = split(codes, code, " ") }
    $1 == "key" {
        split($3, d, "="); split($4, c, "=")
        if (d[2] == 1) {
            i = ++pressed
            if (c[2] != code[i]) { print "press " i " is key " c[2] ", not " code[i]; bad = 1 }
        } else {
            i = ++released
            if (c[2] != code[i]) { print "release " i " is key " c[2] ", not " code[i]; bad = 1 }
            if (released > pressed) { print "release " i " came before its press"; bad = 1 }
        }
        if (bad) exit 1
    }
    END { if (!bad && (pressed != n || released != n)) { print pressed + 0 " presses and " released + 0 " releases of " n " keys"; exit 1 } }
' "$work/probe.log" > "$work/order.txt" || {
    if [ $lossy = 1 ] && [ "$came" -ge $((keys * 9 / 10)) ]; then
        say "RetroArch's threaded sdl2 video handed the core $came of $keys key events, otherwise than typed" \
            "($(head -1 "$work/order.txt")): its fault, not the core's"
    else
        fail "the keys came otherwise than typed ($came of $keys events): $(head -3 "$work/order.txt" | tr '\n' ' ')"
    fi
}

# Where they came, as counts of thread:place.
places=$(awk '$1 == "key" { sub(/thread=/, "", $7); sub(/at=/, "", $8); n[$7 ":" $8]++ }
              END { for (p in n) printf "%s=%d ", p, n[p] }' "$work/probe.log")
say "retroarch ($video_driver/$input_driver, video_threaded $threaded, poll mode $poll) handed the core $came key events: $places"
awk -v want="$want" -v keys="$keys" '
    $1 == "key" {
        thread = $7; at = $8; sub(/thread=/, "", thread); sub(/at=/, "", at)
        if (want == "other:during") {
            if (thread != "other") { print "a key came on the retro_run thread: " $0; bad = 1 }
            if (at != "between") ++during
        } else if (thread ":" at != want) {
            print "a key came at " thread ":" at ", not " want ": " $0; bad = 1
        }
    }
    END {
        if (want == "other:during" && during * 4 < keys * 3) {
            print during + 0 " of " keys " keys came while retro_run ran, fewer than three in four"; bad = 1
        }
        exit bad
    }' "$work/probe.log" || fail "the keys did not come at $want (the probe's log: $work/probe.log)"
say "every key came at $want"
