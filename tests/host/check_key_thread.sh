#!/usr/bin/env bash
# Runs a kelvane-host script with each --key-thread mode and holds the traces
# to the one of the default mode (off), as host/README.md says they compare:
#   between  the same trace, each key line ending " thread=key";
#   poll     the same trace but for where the key lines are: each right after
#            an "input poll" line (or another key line), in the same order;
#   free     the same key lines in the same order, the same log lines and the
#            same last frame, wherever the keys fell; run TRIALS times.
# Every mode must save the same PNG.
#
# usage: check_key_thread.sh HOST CORE SCRIPT WORKDIR TRIALS
set -uo pipefail
[ $# -eq 5 ] || { echo "usage: check_key_thread.sh HOST CORE SCRIPT WORKDIR TRIALS" >&2; exit 2; }
host=$(realpath "$1") core=$(realpath "$2") script=$(realpath "$3") work=$4 trials=$5
rm -rf "$work" && mkdir -p "$work" || exit 1

failed=0
problem() {
    echo "FAIL: $*" >&2
    failed=1
}

# run NAME MODE: the trace in NAME/trace.txt, the PNG in NAME/.
run() {
    mkdir -p "$work/$1"
    (cd "$work/$1" && "$host" --core "$core" --script "$script" --key-thread "$2" --trace trace.txt 2>stderr.txt) ||
        problem "$2: kelvane-host failed: $(cat "$work/$1/stderr.txt")"
}
keys() { grep '^key ' "$1" | sed 's/ thread=key$//'; }
no_keys() { grep -v '^key ' "$1"; }
same() {
    local what=$1 name=$2
    cmp -s "$work/off/$what" "$work/$name/$what" || {
        problem "$name: $what differs from the off mode's:"
        diff "$work/off/$what" "$work/$name/$what" | head -8 >&2
    }
}

run off off
keys "$work/off/trace.txt" > "$work/off/keys.txt"
[ -s "$work/off/keys.txt" ] || problem "the script types no keys"
! grep -q ' thread=key$' "$work/off/trace.txt" || problem "off: a key came from the key thread"
grep '^log ' "$work/off/trace.txt" > "$work/off/logs.txt"
sed -n '/^video /h; /^png /{x;p;x;p}' "$work/off/trace.txt" > "$work/off/last.txt"

run between between
sed 's/^\(key .*\) thread=key$/\1/' "$work/between/trace.txt" > "$work/between/plain.txt"
cp "$work/off/trace.txt" "$work/off/plain.txt"
same plain.txt between
[ "$(grep -c '^key ' "$work/between/trace.txt")" = "$(grep -c '^key .* thread=key$' "$work/between/trace.txt")" ] ||
    problem "between: a key did not come from the key thread"

run poll poll
no_keys "$work/off/trace.txt" > "$work/off/rest.txt"
no_keys "$work/poll/trace.txt" > "$work/poll/rest.txt"
keys "$work/poll/trace.txt" > "$work/poll/keys.txt"
same rest.txt poll
same keys.txt poll
awk '/^key / && prev != "input poll" && prev !~ /^key / { print NR ": " $0; bad = 1 } { prev = $0 } END { exit bad }' \
    "$work/poll/trace.txt" > "$work/poll/misplaced.txt" ||
    problem "poll: a key line not inside input_poll: $(head -1 "$work/poll/misplaced.txt")"

for trial in $(seq "$trials"); do
    name=free$trial
    run "$name" free
    keys "$work/$name/trace.txt" > "$work/$name/keys.txt"
    grep '^log ' "$work/$name/trace.txt" > "$work/$name/logs.txt"
    sed -n '/^video /h; /^png /{x;p;x;p}' "$work/$name/trace.txt" > "$work/$name/last.txt"
    same keys.txt "$name"
    same logs.txt "$name"
    same last.txt "$name"
done

for png in "$work"/off/*.png; do
    [ -e "$png" ] || { problem "the script saves no PNG"; break; }
    for dir in "$work"/*/; do
        cmp -s "$png" "$dir$(basename "$png")" || problem "$(basename "$dir"): $(basename "$png") differs from the off mode's"
    done
done
[ $failed = 0 ] && echo "between, poll and $trials free runs traced as the off mode does"
exit $failed
