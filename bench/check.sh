#!/usr/bin/env bash
# make bench-check: a few seconds of the frame benchmarks; fails when the
# median of a frame ratio passes its target by more than the noise margin.
# A benchmark run, not a test: pin it (taskset -c N) on a quiet machine.
#   bench/check.sh BENCH_BINARY [MARGIN_PERCENT]
set -euo pipefail
bench=${1:?usage: bench/check.sh BENCH_BINARY [MARGIN_PERCENT]}
margin=${2:-10}

out=$("$bench" --benchmark_filter='VsWrite|VsDefault' 2>/dev/null)
echo "$out" | grep -E '_(median|min) '

# benchmark, counter, target
targets="BM_DefaultFrame640x480VsWrite x_write 2.5
BM_Frame2048x2048VsWrite x_write 1.10
BM_FullInputStateVsDefault x_default 1.1"

echo "$out" | awk -v margin="$margin" -v targets="$targets" '
    BEGIN {
        n = split(targets, lines, "\n")
        for (i = 1; i <= n; i++) {
            split(lines[i], f, " ")
            counter[f[1]] = f[2]; target[f[1]] = f[3]
        }
    }
    $1 ~ /_median$/ {
        name = $1; sub(/\/.*/, "", name)
        if (!(name in target)) next
        for (i = 2; i <= NF; i++)
            if (index($i, counter[name] "=") == 1) {
                value = substr($i, length(counter[name]) + 2) + 0
                seen[name] = 1
                limit = target[name] * (1 + margin / 100)
                verdict = value <= limit ? "ok" : "FAIL"
                if (value > limit) failed = 1
                printf "%-28s median %s %.3f, target %.2f, limit %.3f: %s\n", name, counter[name], value, target[name], limit, verdict
            }
    }
    END {
        for (name in target)
            if (!(name in seen)) { printf "%s: no result\n", name; failed = 1 }
        exit failed
    }'
