#!/usr/bin/env bash
# Runs the core in RetroArch, headless with null drivers and no content, takes
# its screenshot after N frames, and compares it pixel for pixel with the
# frame kelvane-host draws after the same number of frames.
# usage: retroarch_frame.sh CORE HOST PNG_DIFF WORKDIR [FRAMES]
set -euo pipefail
core=$1 host=$2 png_diff=$3 work=$4 frames=${5:-5}

retroarch=$(command -v retroarch || true)
if [ -z "$retroarch" ]; then
    echo "retroarch is not installed (scripts/bootstrap installs it)" >&2
    exit 1
fi

rm -rf "$work" && mkdir -p "$work/home"
source "$(dirname "$0")/retroarch_null.sh"
retroarch_null_config "$work"
cat >> "$work/retroarch.cfg" <<CFG
video_gpu_screenshot = "false"
auto_screenshot_filename = "false"
screenshot_directory = "$work"
CFG

# A private HOME and XDG dirs keep the user's own configuration out of it.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" timeout 120 \
    "$retroarch" -v -c "$work/retroarch.cfg" -L "$core" \
    --max-frames="$frames" --max-frames-ss --max-frames-ss-path="$work/retroarch.png" \
    > "$work/retroarch.log" 2>&1 || { echo "retroarch exited with $?" >&2; tail -20 "$work/retroarch.log" >&2; exit 1; }

expect() {
    grep -qF -- "$1" "$work/retroarch.log" || { echo "retroarch log lacks: $1" >&2; tail -40 "$work/retroarch.log" >&2; exit 1; }
}
expect "SET_SUPPORT_NO_GAME: yes"
expect "SET_PIXEL_FORMAT: XRGB8888"
expect "Content ran for a total of"
[ -s "$work/retroarch.png" ] || { echo "retroarch wrote no screenshot" >&2; exit 1; }

"$host" --core "$core" --frames "$frames" --png "$work/host.png" --trace "$work/host.trace"
"$png_diff" "$work/retroarch.png" "$work/host.png" "$work/diff.png"
echo "retroarch frame $frames equals kelvane-host frame $frames"
