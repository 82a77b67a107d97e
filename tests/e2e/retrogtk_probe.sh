#!/usr/bin/env bash
# Runs the probe core in retro-gtk (headless) and checks, from its log, what
# retro-gtk answers to each command, what it makes of 37, and what the core
# reads from the joypad and the pointer (retrogtk_probe.kvs). With
# --keyboard, under Xvfb, only which keys reach the keyboard callback
# (retrogtk_probe_keyboard.kvs): keys need a GTK widget, hence a display.
# With --report, under Xvfb, the probe runs as a person runs it instead (no
# raw trace, retrogtk_run --live: a window of retro-gtk's core view, which
# is the keyboard and every controller): its prompts answered through X,
# the verdicts of the report it writes into the save directory must be
# those of KEPT (docs/probe-reports/).
# usage: retrogtk_probe.sh [--keyboard] RETROGTK_RUN PROBE_CORE SCRIPT WORKDIR
#        retrogtk_probe.sh --report KEPT X_SCREEN RETROGTK_RUN PROBE_CORE WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --report ] && [ $# -eq 6 ]; then
    kept=$(realpath "$2") x_screen=$3 runner=$4 core=$5 work=$6
    screen_w=1280 screen_h=1024 frontend=retro-gtk log=$work/probe.log xvfb_pid='' frontend_pid=''
    source "$here/x_session.sh"
    trap 'stop_session 100' EXIT
    rm -rf "$work" && mkdir -p "$work" && touch "$log"
    start_x_server
    # A private home for what GTK and Mesa keep there. GTK's accessibility
    # bridge would want a D-Bus session. Mesa's software GL under the core
    # view, and GTK, leave allocations at exit that a sanitized
    # retrogtk_run would report as leaks.
    mkdir -p "$work/home"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
        XDG_DATA_HOME=$work/home/.local/share NO_AT_BRIDGE=1 \
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
        "$runner" --live "$core" "$work" "$log" > "$work/runner.txt" 2>&1 &
    frontend_pid=$!
    wait_log '[KELVANE PROBE] no-game ' 60
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name retrogtk_run | head -1) || true
    [ -n "$wid" ] || fail "no retrogtk_run window"
    # retro-gtk's default keys for the joypad are hardware codes; the
    # keyboard callback takes the answer as well: y or n.
    answer_probe "$wid" y n "$x_screen"
    check_probe_report "$kept" "$work/kelvane-probe-report.md"
    # retrogtk_run ends by itself one frame after the done line.
    wait_quit 30
    exit 0
fi
keyboard=0
if [ "${1:-}" = --keyboard ]; then keyboard=1; shift; fi
[ $# -eq 4 ] || { echo "usage: retrogtk_probe.sh [--keyboard] RETROGTK_RUN PROBE_CORE SCRIPT WORKDIR" >&2; exit 2; }
runner=$(realpath "$1") core=$(realpath "$2") script=$(realpath "$3") work=$4
# The probe's raw lines, which retro-runner passes on to the core.
export KELVANE_PROBE_TRACE=1

rm -rf "$work" && mkdir -p "$work"
cd "$work"
xvfb_pid=''
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid"' EXIT
if [ "$keyboard" = 1 ]; then
    # -displayfd: a free display, whatever else runs.
    Xvfb -displayfd 3 -noreset -nolisten tcp 3>display 2>xvfb.log &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -s display ] && break; sleep 0.05; done
    [ -s display ] || { echo "Xvfb did not start: $(cat xvfb.log)" >&2; exit 1; }
    export DISPLAY=:$(head -1 display)
    # GTK's accessibility bridge leaks D-Bus memory at exit, which a
    # sanitized retrogtk_run reports as a failure.
    export NO_AT_BRIDGE=1
fi
timeout 90 "$runner" "$core" "$script" probe.log > runner.txt 2>&1 ||
    { echo "retrogtk_run failed with $?" >&2; grep -v pa_simple runner.txt | tail -20 >&2; exit 1; }

failed=0
fail() { echo "$*" >&2; failed=1; }

# The key on the other window never comes; the one on the keyboard widget
# comes down and up, the release with its character too, on the thread that
# runs retro_run, between frames.
if [ "$keyboard" = 1 ]; then
    keys=$(grep '^key ' probe.log || true)
    want=$(printf '%s\n' "key frame=4 down=1 code=100 char=100 mods=0 thread=run at=between" \
                        "key frame=4 down=0 code=100 char=100 mods=0 thread=run at=between")
    [ "$keys" = "$want" ] || { printf 'retro-gtk handed the core these keys:\n%s\nnot:\n%s\n' "$keys" "$want" >&2; exit 1; }
    echo "retro-gtk handed the core the keys of its keyboard widget only"
    exit 0
fi

# The answers: 28 (perf) and 35 (controller info) are not implemented; 17
# says no variable changed. The controller set on port 0 is announced with
# retro_set_controller_port_device (in the live run, with only the default
# controllers, it is not). The frame keeps its own size under 37; only the
# aspect ratio is taken, and an aspect of 0 becomes 37's base 256 / 160.
while IFS= read -r want; do
    grep -qxF -- "$want" probe.log || fail "retro-gtk's log lacks: $want"
done <<'WANT'
env 18 -> 1
env 27 -> 1
env 28 -> 0
env 12 -> 1
env 35 -> 0
env 11 -> 1
env 10 -> 1
env 17 -> 1 updated=0
env 37 -> 1 aspect=2.0
env 37 -> 1 aspect=0
env 32 -> 1
set_controller_port_device port=0 device=1
frame 3 800x600 aspect=2.00000
frame 4 800x600 aspect=1.60000
frame 5 800x600 aspect=1.33333
WANT

# Input, frame by frame. Joypad id 256 (the button mask) reads 0 with Y held.
# Pointer index 0 reads what was set. Index 1 and POINTER_COUNT read memory
# past index 0's x, y and pressed: not index 0's values, different in every
# run, and POINTER_COUNT is always index 1's x (the same word).
awk '
    function bad(what) { print "frame " f ": " what ": " $0; failed = 1 }
    $1 == "in" {
        for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
        f = v["frame"]; ++frames
        split(v["p0"], p0, ","); split(v["p1"], p1, ",")
        if (f == 4 && (v["y"] != 1 || v["mask"] != 0)) bad("Y held: y=1 and mask=0 expected")
        if (f != 4 && v["y"] != 0) bad("Y released: y=0 expected")
        if (f >= 3 && (p0[1] != -16383 || p0[2] != -16383)) bad("pointer index 0 is not (-16383, -16383)")
        if (f >= 3 && v["p1"] == v["p0"]) bad("pointer index 1 reads index 0")
        if (v["count"] != p1[1]) bad("POINTER_COUNT is not index 1 x")
        seen[v["p1"] " count=" v["count"]] = 1
    }
    END {
        if (frames != 7) { print "the core logged " frames " frames of input, not 7"; failed = 1 }
        for (s in seen) print "pointer index 1 read " s
        exit failed
    }' probe.log || failed=1

if [ "$failed" = 1 ]; then
    echo "the probe's log: $work/probe.log" >&2
    exit 1
fi
echo "retro-gtk answered and read input as measured"
