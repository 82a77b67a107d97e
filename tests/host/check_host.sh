#!/usr/bin/env bash
# Runs kelvane-host once and checks its exit status, trace and messages.
#
# usage: check_host.sh [checks] -- HOST ARGS...
#   --exit N|nonzero      expected exit status (default 0)
#   --stdin TEXT          feed TEXT (printf %b escapes) to standard input
#   --trace EXPECT        standard output must satisfy the expectation file
#   --stderr-empty        nothing on standard error
#   --stderr-exact TEXT   standard error is exactly TEXT (printf %b escapes)
#   --stderr-line RE      standard error is exactly one line, matching RE
#   --png FILE DUMP       png_dump of FILE must equal the file DUMP
#   --png-dump BIN        the png_dump program
#
# An expectation file has one check per line, each about whole lines of the
# trace, matched in order; '#' lines and blank lines are skipped:
#   TEXT      a later line is exactly TEXT
#   = TEXT    the line right after the previous match is exactly TEXT
#   ! TEXT    no line anywhere is TEXT
#   ~ RE, =~ RE, !~ RE    the same with an extended regular expression
set -uo pipefail

expect_exit=0 stdin_text="" have_stdin=0 trace_expect="" stderr_mode="" stderr_arg="" png_dump=""
pngs=()
while [ $# -gt 0 ]; do
    case $1 in
    --exit) expect_exit=$2; shift 2 ;;
    --stdin) stdin_text=$2; have_stdin=1; shift 2 ;;
    --trace) trace_expect=$2; shift 2 ;;
    --stderr-empty) stderr_mode=empty; shift ;;
    --stderr-exact) stderr_mode=exact; stderr_arg=$2; shift 2 ;;
    --stderr-line) stderr_mode=line; stderr_arg=$2; shift 2 ;;
    --png) pngs+=("$2" "$3"); shift 3 ;;
    --png-dump) png_dump=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "check_host.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/stdout err=$work/stderr
for ((i = 0; i < ${#pngs[@]}; i += 2)); do rm -f "${pngs[i]}"; done

if [ $have_stdin = 1 ]; then
    printf '%b' "$stdin_text" | "$@" >"$out" 2>"$err"
else
    "$@" >"$out" 2>"$err" </dev/null
fi
status=$?

failed=0
problem() {
    echo "FAIL: $*" >&2
    failed=1
}

if [ "$expect_exit" = nonzero ]; then
    [ $status -ne 0 ] || problem "exit status 0, expected non-zero"
    # A signal or a sanitizer report is a crash, not a clean refusal.
    [ $status -lt 128 ] || problem "exit status $status: the host crashed"
    [ $status -ne 23 ] || problem "exit status 23: a sanitizer report"
else
    [ $status -eq "$expect_exit" ] || problem "exit status $status, expected $expect_exit"
fi

case $stderr_mode in
empty) [ ! -s "$err" ] || problem "standard error is not empty" ;;
exact)
    printf '%b' "$stderr_arg" >"$work/want"
    cmp -s "$work/want" "$err" || problem "standard error differs from the expected text"
    ;;
line)
    lines=$(wc -l <"$err")
    [ "$lines" -eq 1 ] || problem "standard error has $lines lines, expected one"
    grep -qxE -- "$stderr_arg" "$err" || problem "standard error does not match: $stderr_arg"
    ;;
esac

# Line number of the first line after $2 that matches check $1 (kind, text).
find_after() {
    local kind=$1 text=$2 after=$3 flags=-xF
    [ "$kind" = re ] && flags=-xE
    grep -n $flags -- "$text" "$out" | awk -F: -v after="$after" '$1 > after { print $1; exit }'
}

if [ -n "$trace_expect" ]; then
    # After the first ordered check that fails the position is lost, so only
    # the absence checks go on.
    last=0 n=0 lost=0
    while IFS= read -r check || [ -n "$check" ]; do
        n=$((n + 1))
        case $check in '' | '#'*) continue ;; esac
        mode=later kind=fixed text=$check
        case $check in
        '=~ '*) mode=next kind=re text=${check#=~ } ;;
        '!~ '*) mode=absent kind=re text=${check#!~ } ;;
        '~ '*) mode=later kind=re text=${check#\~ } ;;
        '= '*) mode=next text=${check#= } ;;
        '! '*) mode=absent text=${check#! } ;;
        esac
        [ $mode != absent ] && [ $lost = 1 ] && continue
        case $mode in
        absent)
            flags=-xF
            [ $kind = re ] && flags=-xE
            if grep -q $flags -- "$text" "$out"; then
                problem "$trace_expect:$n: present but must not be: $text"
            fi
            ;;
        next)
            line=$(sed -n "$((last + 1))p" "$out")
            ok=1
            if [ $kind = re ]; then
                printf '%s\n' "$line" | grep -qxE -- "$text" || ok=0
            else
                [ "$line" = "$text" ] || ok=0
            fi
            if [ $ok = 1 ]; then
                last=$((last + 1))
            else
                problem "$trace_expect:$n: line $((last + 1)) is \"$line\", expected: $text"
                lost=1
            fi
            ;;
        later)
            at=$(find_after $kind "$text" $last)
            if [ -n "$at" ]; then
                last=$at
            else
                problem "$trace_expect:$n: not found after line $last: $text"
                lost=1
            fi
            ;;
        esac
    done <"$trace_expect"
fi

for ((i = 0; i < ${#pngs[@]}; i += 2)); do
    if ! "$png_dump" "${pngs[i]}" >"$work/png.txt"; then
        problem "cannot read ${pngs[i]}"
    elif ! cmp -s "$work/png.txt" "${pngs[i + 1]}"; then
        problem "${pngs[i]} differs from ${pngs[i + 1]}:"
        diff "${pngs[i + 1]}" "$work/png.txt" >&2
    fi
done

if [ $failed = 1 ]; then
    echo "--- command: $*" >&2
    echo "--- standard output (first 80 lines):" >&2
    head -80 "$out" >&2
    echo "--- standard error:" >&2
    head -20 "$err" >&2
    exit 1
fi
exit 0
