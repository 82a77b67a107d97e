#!/usr/bin/env bash
# Writes the guide's screenshots anew: runs every script in docs/scripts/ in
# kelvane-host and copies the frame it saves into docs/images/. `make docs`
# runs it with the release build.
#
# usage: docs/screenshots.sh [BUILD_DIR]
#   BUILD_DIR  a build with host/kelvane-host and the core (default: build/release)
#
# The tests hold each frame to its screenshot pixel for pixel, so look at
# every image this names before you commit it: a frame that changed without
# a reason is a bug, not a new screenshot.
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$docs")
build=$(cd "${1:-$top/build/release}" && pwd)
host=$build/host/kelvane-host
core=$build/kelvane_libretro.so
for f in "$host" "$core"; do
    [ -e "$f" ] || { echo "screenshots: $f is missing; build first (make release)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs/images"
changed=0
for script in "$docs"/scripts/*.kvs; do
    name=$(basename "$script" .kvs)
    mkdir -p "$work/$name"
    (cd "$work/$name" && "$host" --core "$core" --script "$script" --trace trace.txt)
    for png in $(sed -nE 's/^png file=([^ ]+) .*/\1/p' "$work/$name/trace.txt"); do
        new=$work/$name/$png old=$docs/images/$png
        if [ ! -f "$old" ]; then
            echo "new      docs/images/$png"
        elif cmp -s "$new" "$old"; then
            continue
        else
            echo "changed  docs/images/$png"
        fi
        cp "$new" "$old"
        changed=1
    done
done

for old in "$docs"/images/*.png; do
    [ -e "$old" ] || continue
    png=$(basename "$old")
    grep -q "^png file=$png " "$work"/*/trace.txt || echo "unused   docs/images/$png (no script saves it)"
done
if [ $changed = 0 ]; then
    echo "screenshots: every screenshot is up to date"
else
    echo "screenshots: look at each image named above before you commit it"
fi
