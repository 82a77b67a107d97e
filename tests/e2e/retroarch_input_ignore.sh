#!/usr/bin/env bash
# png_diff --ignore X Y W H: two frames that differ only where kelvane-host's
# pointer sits, at (560, 400) in one and (561, 401) in the other, over the
# empty part of the frame. The first one's cursor is black at its hot spot,
# so (560, 400) is the first pixel that differs.
# usage: retroarch_input_ignore.sh CORE HOST PNG_DIFF WORKDIR
set -uo pipefail
core=$1 host=$2 png_diff=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
printf 'point 560 400\nrun 1\npng a.png\npoint 561 401\nrun 1\npng b.png\n' |
    "$host" --core "$core" --script - --trace trace.txt || { echo "kelvane-host failed" >&2; exit 1; }

failed=0
# want status, and the first differing pixel png_diff names ("" when equal)
check() {
    local want=$1 first=$2 status
    shift 2
    "$png_diff" "$@" 2>err.txt
    status=$?
    if [ $status -ne "$want" ] || { [ -n "$first" ] && ! grep -qF "first at ($first)" err.txt; }; then
        echo "FAIL: png_diff $* gave $status (want $want${first:+, first at ($first)}): $(cat err.txt)" >&2
        failed=1
    fi
}
check 1 "560, 400" a.png b.png
check 0 "" --ignore 559 399 34 22 a.png b.png
check 0 "" --ignore -100 -100 10000 10000 a.png b.png
# The rectangle ends before X + W and Y + H.
check 1 "560, 400" --ignore 0 0 560 480 a.png b.png
check 1 "560, 400" --ignore 0 0 640 400 a.png b.png
# An ignored pixel is not the first difference any more.
check 1 "560, 401" --ignore 560 400 1 1 a.png b.png
check 1 "" --ignore 0 0 0 0 a.png b.png
check 0 "" --ignore 0 0 640 420 --ignore 0 420 640 60 a.png b.png
check 2 "" --ignore 1 2 3 a.png b.png
check 2 "" --ignore 1 2 3 -4 a.png b.png
check 2 "" --ignore 1 2 x 4 a.png b.png
exit $failed
