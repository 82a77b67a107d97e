#!/usr/bin/env bash
# Runs Kelvane Probe in RetroArch, headless with null drivers and no content,
# until the probe's done line: its check lines and the done line reach
# RetroArch's log. Nobody answers the prompts, so the person's checks end
# not-seen after their 20 s each, and the null video driver runs the frames
# as fast as it can: only the lines are checked, not the verdicts.
# usage: retroarch_probe_headless.sh PROBE_CORE WORKDIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: retroarch_probe_headless.sh PROBE_CORE WORKDIR" >&2; exit 2; }
core=$1 work=$2
command -v retroarch >/dev/null || { echo "retroarch is not installed (scripts/bootstrap installs it)" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/home"
source "$(dirname "$0")/retroarch_null.sh"
retroarch_null_config "$work"
log=$work/retroarch.log
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    retroarch -v -c "$work/retroarch.cfg" -L "$core" > "$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
# Three prompts of 20 s and the rate phases' few seconds.
for _ in $(seq 1200); do
    grep -q '\[KELVANE PROBE\] done ' "$log" && break
    kill -0 "$pid" 2>/dev/null || { echo "retroarch quit before the done line" >&2; tail -20 "$log" >&2; exit 1; }
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
trap - EXIT

sed -n 's/^\[libretro INFO\] \[KELVANE PROBE\] //p' "$log" > "$work/probe.txt"
failed=0
for id in no-game pixel-format log perf clock keyboard key-thread controller-info port-device descriptors \
          variable-update geometry av-info pacing audio poll pointer mouse joypad-mask analog-rest; do
    grep -qE "^$id (ok|differs|refused|not-seen|info) " "$work/probe.txt" || { echo "no check line for $id" >&2; failed=1; }
done
grep -qE '^done ok=[0-9]+ differs=[0-9]+ refused=[0-9]+ not-seen=[0-9]+$' "$work/probe.txt" ||
    { echo "no done line" >&2; failed=1; }
[ "$failed" = 0 ] || { echo "the probe's lines in RetroArch's log ($log):" >&2; cat "$work/probe.txt" >&2; exit 1; }
echo "retroarch logged every check line and: $(grep '^done ' "$work/probe.txt")"
