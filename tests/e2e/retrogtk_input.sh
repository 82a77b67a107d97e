#!/usr/bin/env bash
# Runs the core in retro-gtk (headless: retro-runner needs no display) and in
# kelvane-host with the same script of pointer and joypad input, and checks
# that the input reached the core in the same frames: the same log lines in
# the same frames, the frame sizes and aspect ratios retro-gtk took from the
# core's geometry and timing commands, what retro-runner says it did with each
# of the core's commands, and every saved frame equal in RGB.
# usage: retrogtk_input.sh RETROGTK_RUN CORE HOST PNG_DIFF SCRIPT WORKDIR
set -euo pipefail
# Made absolute: the runs below happen inside the work directory.
runner=$(realpath "$1") core=$(realpath "$2") host=$(realpath "$3") png_diff=$(realpath "$4")
script=$(realpath "$5") work=$6

rm -rf "$work" && mkdir -p "$work/gtk" "$work/host"
cd "$work"
# retro-runner warns about PulseAudio on every frame when no sound server
# runs, and about the commands it does not implement (28, 35). With
# RETRO_DEBUG=1 it also tells what it did with each command.
(cd gtk && RETRO_DEBUG=1 G_MESSAGES_DEBUG=RetroEnvironment timeout 90 "$runner" "$core" "$script" gtk.log > runner.txt 2>&1) ||
    { echo "retrogtk_run failed with $?" >&2; grep -v pa_simple gtk/runner.txt | tail -20 >&2; exit 1; }
(cd host && "$host" --core "$core" --script "$script" --trace host.trace)

failed=0
fail() { echo "$*" >&2; failed=1; }

# Each log line in the frame that wrote it. retrogtk_run writes "frame N ..."
# when frame N arrives and the log lines of that iteration after it.
sed -n 's/^\(frame [0-9]*\)$/\1/p; s/^log [0-9]* "\(.*\)\\n"$/\1/p' host/host.trace > host/events
sed 's/^\(frame [0-9]*\) .*/\1/' gtk/gtk.log > gtk/events
diff -u host/events gtk/events > events.diff ||
    fail "retro-gtk's log lines differ from kelvane-host's (- host, + retro-gtk):$(printf '\n'; grep '^[-+][^-+]' events.diff | head -20)"

# What retro-gtk made of 37, in the frame that sent it: the frame brings its
# own width, and the aspect ratio of 37 is kept.
for want in \
    "frame 13 672x480 aspect=1.33333" \
    "[KELVANE] Resolution changed 640x480 @ 60.000Hz AR: 1.33333 => 672x480 @ 60.000Hz AR: 1.33333" \
    "frame 14 672x480 aspect=1.40000" \
    "[KELVANE] Resolution changed 672x480 @ 60.000Hz AR: 1.40000 => 672x480 @ 61.000Hz AR: 1.40000"; do
    grep -qxF -- "$want" gtk/gtk.log || fail "retro-gtk's log lacks: $want"
done

# retro-runner's own account of the core's commands (its "x" in sizes is
# printed in the locale's charset).
while IFS='|' read -r count pattern; do
    seen=$(grep -cE -- "RetroEnvironment-[A-Z]+( \*\*)?: [0-9:.]+: $pattern\$" gtk/runner.txt || true)
    [ "$seen" = "$count" ] || fail "retro-runner said $seen times, not $count: $pattern"
done <<'RUNNER'
1|Set support no game: true
1|Get log callback
1|Unimplemented command RETRO_ENVIRONMENT_GET_PERF_INTERFACE
1|Set keyboard callback
1|Unimplemented command RETRO_ENVIRONMENT_SET_CONTROLLER_INFO
14|Set input descriptor: port 0, .*
1|Set pixel format: XRGB8888
18|Get variable update: false
1|Set geometry: base 672.+480, max 2048.+2048, aspect ratio 1\.333333
1|Set geometry: base 672.+480, max 2048.+2048, aspect ratio 1\.400000
1|Set system AV info: base 672.+480, max 2048.+2048, aspect ratio 1\.400000, 61\.000000 FPS, 44100\.000000 Hz
RUNNER

for png in $(awk '$1 == "png" { print $2 }' "$script"); do
    "$png_diff" "gtk/$png" "host/$png" "gtk/diff-$png" || fail "retro-gtk's $png differs from kelvane-host's"
done

if [ "$failed" = 1 ]; then
    echo "retro-gtk's log: $work/gtk/gtk.log" >&2
    exit 1
fi
echo "retro-gtk saw the hover and the clicks in the frames kelvane-host did"
