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

# benchmark, counter, target: x_full draws every frame whole, x_damage only
# the rows that changed.
targets="BM_Frame640x480VsWrite x_full 2.5
BM_Frame640x480VsWrite x_damage 0.5
BM_Frame2048x2048VsWrite x_full 1.10
BM_Frame2048x2048VsWrite x_damage 0.05
BM_PointerMoving640x480VsWrite x_damage 1.2
BM_FullInputStateVsDefault x_default 1.1"

echo "$out" | awk -v margin="$margin" -v targets="$targets" '
    BEGIN {
        n = split(targets, lines, "\n")
        for (i = 1; i <= n; i++) {
            split(lines[i], f, " ")
            key[i] = f[1] " " f[2]; target[key[i]] = f[3]
        }
    }
    $1 ~ /_median$/ {
        name = $1; sub(/\/.*/, "", name)
        label = $NF
        for (i = 2; i <= NF; i++) {
            split($i, kv, "=")
            k = name " " kv[1]
            if (!(k in target)) continue
            value[k] = kv[2] + 0
            fill[k] = label
        }
    }
    END {
        for (i = 1; i <= n; i++) {
            k = key[i]
            split(k, f, " ")
            if (!(k in value)) { printf "%s %s: no result\n", f[1], f[2]; failed = 1; continue }
            limit = target[k] * (1 + margin / 100)
            verdict = value[k] <= limit ? "ok" : "FAIL"
            if (value[k] > limit) failed = 1
            printf "%-31s median %-8s %.3f, target %.2f, limit %.3f, fill %s: %s\n", f[1], f[2], value[k], target[k], limit, fill[k], verdict
        }
        exit failed
    }'
