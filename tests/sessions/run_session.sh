#!/usr/bin/env bash
# Runs one traced session through kelvane-host, matches its trace against the
# expectation file (with check_host.sh, whose header describes the format) and
# compares every PNG that the session saved with the golden frame of the same
# name, pixel for pixel.
#
# usage: run_session.sh CHECK_HOST PNG_DIFF GOLDEN_DIR OUT_DIR EXPECT -- HOST ARGS...
# (absolute paths: the session runs in OUT_DIR)
#
# The session runs in OUT_DIR, so its trace and PNGs stay there. A frame that
# differs from its golden gets NAME.diff.png beside it (differing pixels red).
# scripts/update-goldens writes new goldens, to be looked at before a commit.
set -uo pipefail
check_host=$1 png_diff=$2 golden=$3 out=$4 expect=$5
shift 5
[ "${1-}" = -- ] && shift

mkdir -p "$out"
cd "$out" || exit 1
rm -f ./*.png trace.txt stderr.txt

failed=0
problem() {
    echo "FAIL: $*" >&2
    failed=1
}

"$@" --trace trace.txt 2>stderr.txt </dev/null
status=$?
[ $status -eq 0 ] || problem "kelvane-host exited with status $status"
if [ -s stderr.txt ]; then
    problem "kelvane-host wrote to standard error:"
    head -20 stderr.txt >&2
fi
"$check_host" --trace "$expect" -- cat trace.txt || problem "the trace ($out/trace.txt) does not match $expect"

saved=$(sed -nE 's/^png file=([^ ]+) .*/\1/p' trace.txt)
[ -n "$saved" ] || [ $status -ne 0 ] || problem "the session saved no frame"
for name in $saved; do
    if [ ! -f "$golden/$name" ]; then
        problem "no golden frame $golden/$name; this run's frame is $out/$name"
    elif ! "$png_diff" "$name" "$golden/$name" "${name%.png}.diff.png"; then
        problem "$name differs from $golden/$name"
        echo "      this run's frame: $out/$name" >&2
        [ -f "${name%.png}.diff.png" ] && echo "      diff image:       $out/${name%.png}.diff.png" >&2
    fi
done
exit $failed
