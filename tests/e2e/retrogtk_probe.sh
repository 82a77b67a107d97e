#!/usr/bin/env bash
# Runs the probe core in retro-gtk (headless) and checks, from its log, what
# retro-gtk answers to each command, what it makes of 37, and what the core
# reads from the joypad and the pointer (retrogtk_probe.kvs). With
# --keyboard, under Xvfb, only which keys reach the keyboard callback
# (retrogtk_probe_keyboard.kvs): keys need a GTK widget, hence a display.
# usage: retrogtk_probe.sh [--keyboard] RETROGTK_RUN PROBE_CORE SCRIPT WORKDIR
set -euo pipefail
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
# says no variable changed. The frame keeps its own size under 37; only the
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
