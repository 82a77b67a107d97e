#!/usr/bin/env bash
# Runs the same kelvane-host scripts through a reference host and core (the
# native build) and through a test host and core (a cross build, run through
# an emulator such as qemu-aarch64 or wine), and requires the same exit status,
# the same standard error and byte-identical traces: every environment
# command, log line and frame hash. The native suite checks the reference
# traces against their expectations and golden frames, so equal traces carry
# those checks over to the cross build.
#
# usage: compare_traces.sh OUT_DIR REF_HOST REF_CORE -- [RUNNER...] TEST_HOST TEST_CORE -- SCRIPT...
#
#   OUT_DIR    each script runs in OUT_DIR/NAME/ref and OUT_DIR/NAME/test, NAME
#              being the script's directory and file name (sessions-size for
#              tests/sessions/size.kvs); its trace.txt, stderr.txt and PNGs stay there
#   RUNNER...  words put before TEST_HOST (none, `qemu-aarch64 -L /usr/aarch64-linux-gnu`,
#              `wine`); the last two words before the second -- are the host and the core
#   SCRIPT...  .kvs files; each is copied into the run directory and passed to the
#              host as `--script script.kvs`, so no path needs translating for wine
#
# Relative paths of hosts and cores that exist are made absolute; others go
# to the runner as given (such as Z:\... for wine).
#
# Environment:
#   COMPARE_JOBS      scripts run at the same time (default 2)
#   COMPARE_PNG_DIFF  a png_diff command, its words split on spaces (a native
#                     png_diff, or an emulator's words and a cross-built one);
#                     when set, every PNG a script saves is also compared pixel
#                     for pixel (the trace's frame hashes already cover each
#                     frame handed over)
#
# Exit status: 0 when every script matched, 1 otherwise (the first lines of
# each difference are printed), 2 for a bad command line.
set -uo pipefail

usage() {
    sed -n '/^# usage/,/^# Environment/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}
[ $# -ge 7 ] || usage
out=$1 ref_host=$2 ref_core=$3
shift 3
[ "$1" = -- ] || usage
shift
test_cmd=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    test_cmd+=("$1")
    shift
done
[ $# -gt 0 ] && [ ${#test_cmd[@]} -ge 2 ] || usage
shift
[ $# -gt 0 ] || usage
test_core=${test_cmd[-1]}
unset 'test_cmd[-1]'

# Each run changes into its own directory: relative paths of files that
# exist here are made absolute.
absolute() {
    if [[ $1 != /* ]] && [ -e "$1" ]; then echo "$PWD/$1"; else echo "$1"; fi
}
ref_host=$(absolute "$ref_host")
ref_core=$(absolute "$ref_core")
test_core=$(absolute "$test_core")
test_cmd[-1]=$(absolute "${test_cmd[-1]}")
jobs=${COMPARE_JOBS:-2}
read -ra png_diff <<<"${COMPARE_PNG_DIFF:-}"

mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)

# run_one DIR SCRIPT CORE CMD...: one session in DIR, its exit status in DIR/status.
run_one() {
    local dir=$1 script=$2 core=$3
    shift 3
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$script" "$dir/script.kvs"
    (cd "$dir" && "$@" --core "$core" --script script.kvs --trace trace.txt \
        >stdout.txt 2>stderr.txt </dev/null)
    echo $? >"$dir/status"
}

# compare NAME: prints what differs between NAME's two runs; fails if anything does.
compare() {
    local name=$1 ref=$out/$1/ref test=$out/$1/test same=0 png
    for f in status stdout.txt stderr.txt trace.txt; do
        if ! cmp -s "$ref/$f" "$test/$f"; then
            echo "FAIL: $name: $f differs ($ref/$f against $test/$f)"
            diff -u "$ref/$f" "$test/$f" 2>&1 | head -20
            same=1
        fi
    done
    if [ "$(cd "$ref" && ls -- *.png 2>/dev/null)" != "$(cd "$test" && ls -- *.png 2>/dev/null)" ]; then
        echo "FAIL: $name: the two runs saved different PNG files"
        same=1
    elif [ ${#png_diff[@]} -gt 0 ]; then
        for png in "$ref"/*.png; do
            [ -e "$png" ] || continue
            png=$(basename "$png")
            "${png_diff[@]}" "$ref/$png" "$test/$png" "$test/${png%.png}.diff.png" >/dev/null ||
                { echo "FAIL: $name: $png differs in its pixels"; same=1; }
        done
    fi
    if [ "$(cat "$ref/status")" != 0 ]; then
        echo "FAIL: $name: the reference host exited with status $(cat "$ref/status")"
        same=1
    fi
    [ $same -eq 0 ] && echo "same: $name ($(grep -c '^video ' "$ref/trace.txt") frames)"
    return $same
}

names=()
running=0
for script in "$@"; do
    if [ ! -f "$script" ]; then
        echo "compare_traces.sh: $script: no such script" >&2
        exit 2
    fi
    name=$(basename "$(dirname "$script")")-$(basename "$script" .kvs)
    if [[ " ${names[*]} " == *" $name "* ]]; then
        echo "compare_traces.sh: two scripts would share $out/$name" >&2
        exit 2
    fi
    names+=("$name")
    (run_one "$out/$name/ref" "$script" "$ref_core" "$ref_host"
     run_one "$out/$name/test" "$script" "$test_core" "${test_cmd[@]}") &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=0
for name in "${names[@]}"; do
    compare "$name" || failed=1
done
[ $failed -eq 0 ] && echo "all ${#names[@]} scripts gave the same traces"
exit $failed
