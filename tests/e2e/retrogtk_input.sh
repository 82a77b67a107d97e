#!/usr/bin/env bash
# Runs the core in retro-gtk (headless: retro-runner needs no display) and in
# kelvane-host with the same script of pointer and joypad input, and checks
# that the input reached the core in the same frames: the same log lines in
# the same frames, the frame sizes and aspect ratios retro-gtk took from the
# core's geometry and timing commands, and every saved frame equal in RGB.
# usage: retrogtk_input.sh RETROGTK_RUN CORE HOST PNG_DIFF SCRIPT WORKDIR
set -euo pipefail
# Made absolute: the runs below happen inside the work directory.
runner=$(realpath "$1") core=$(realpath "$2") host=$(realpath "$3") png_diff=$(realpath "$4")
script=$(realpath "$5") work=$6

rm -rf "$work" && mkdir -p "$work/gtk" "$work/host"
cd "$work"
# retro-runner warns on stderr about PulseAudio on every frame when no sound
# server runs, and about the commands it does not implement (28, 35).
(cd gtk && timeout 90 "$runner" "$core" "$script" gtk.log 2> gtk.err) ||
    { echo "retrogtk_run failed with $?" >&2; grep -v pa_simple gtk/gtk.err | tail -20 >&2; exit 1; }
(cd host && "$host" --core "$core" --script "$script" --trace host.trace)

failed=0
fail() { echo "$*" >&2; failed=1; }

# Each log line in the frame that wrote it. retrogtk_run writes "frame N ..."
# when frame N arrives and the log lines of that iteration after it.
sed -n 's/^\(frame [0-9]*\)$/\1/p; s/^log [0-9]* "\(.*\)\\n"$/\1/p' host/host.trace > host/events
sed 's/^\(frame [0-9]*\) .*/\1/' gtk/gtk.log > gtk/events
diff -u host/events gtk/events > events.diff ||
    fail "retro-gtk's log lines differ from kelvane-host's (- host, + retro-gtk):$(printf '\n'; grep '^[-+][^-+]' events.diff | head -20)"

# What retro-gtk made of the commands, in the frames that sent them: the
# width of 37 comes with the frame itself and its aspect ratio is kept; the
# rate of 32 shows from the next frame on.
for want in \
    "frame 13 672x480 aspect=1.33333 fps=60.000" \
    "[KELVANE] Resolution changed 640x480 @ 60.000Hz AR: 1.33333 => 672x480 @ 60.000Hz AR: 1.33333" \
    "frame 14 672x480 aspect=1.40000 fps=60.000" \
    "[KELVANE] Resolution changed 672x480 @ 60.000Hz AR: 1.40000 => 672x480 @ 61.000Hz AR: 1.40000" \
    "frame 18 672x480 aspect=1.40000 fps=61.000"; do
    grep -qxF -- "$want" gtk/gtk.log || fail "retro-gtk's log lacks: $want"
done

for png in $(awk '$1 == "png" { print $2 }' "$script"); do
    "$png_diff" "gtk/$png" "host/$png" "gtk/diff-$png" || fail "retro-gtk's $png differs from kelvane-host's"
done

if [ "$failed" = 1 ]; then
    echo "retro-gtk's log: $work/gtk/gtk.log" >&2
    exit 1
fi
echo "retro-gtk saw the hover and the clicks in the frames kelvane-host did"
