#!/usr/bin/env bash
# Holds the frontend guide to the files its test runs, so the two cannot
# drift apart:
#   - a ```kvs block is the script named by the last scripts/NAME.kvs link
#     before it, byte for byte, and every script in scripts/ is shown once;
#   - a ```trace block shows lines of the last scripts/NAME.expect linked
#     before it as the expectation file checks them: it may skip ahead only
#     at its first line, after a blank line and at a "frame N" line, so each
#     frame it shows is shown whole ("hash=..." stands for the hash pattern
#     of a video line);
#   - every script saves exactly one frame, NAME.png, which the guide shows
#     as images/NAME.png, and every image the guide shows exists;
#   - every test that a row of "Measured in real frontends" names in its last
#     cell is a test of tests/ (a name with * stands for several);
#   - the table of Kelvane Probe's reports, whose header links each kept
#     report (probe-reports/NAME.md), has in each report's column that
#     report's verdicts, check by check (a cell's first word), and every kept
#     report has its column.
#
# usage: check_guide.sh GUIDE.md   (scripts/ and images/ lie beside it)
set -uo pipefail
guide=$1
docs=$(cd "$(dirname "$guide")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
problem() {
    echo "FAIL: $*" >&2
    failed=1
}

# Every fenced block of kind kvs or trace goes to its own file,
# BLOCK.KIND.NAME.N, without the indentation of its fence (a block in a
# list item); a block with no link before it is reported.
awk -v out="$work" '
    function last_link(line, ext,    m, name) {
        name = ""
        while (match(line, "scripts/[A-Za-z0-9_-]+\\." ext)) {
            m = substr(line, RSTART + 8, RLENGTH - 8 - length(ext) - 1)
            name = m
            line = substr(line, RSTART + RLENGTH)
        }
        return name
    }
    inblock && /^ *```/ { inblock = 0; if (file != "") close(file); next }
    inblock {
        if (file != "") print (substr($0, 1, indent) == pad ? substr($0, indent + 1) : $0) > file
        next
    }
    /^ *```/ {
        inblock = 1
        match($0, /^ */)
        indent = RLENGTH
        pad = substr($0, 1, indent)
        kind = substr($0, indent + 4)
        file = ""
        if (kind == "kvs" || kind == "trace") {
            name = (kind == "kvs") ? kvs : expect
            if (name == "") {
                printf "FAIL: %s:%d: a %s block with no scripts/ link before it\n", FILENAME, NR, kind > "/dev/stderr"
                bad = 1
            } else {
                file = sprintf("%s/BLOCK.%s.%s.%d", out, kind, name, ++count[kind, name])
                printf "" > file
            }
        }
        next
    }
    {
        n = last_link($0, "kvs"); if (n != "") kvs = n
        n = last_link($0, "expect"); if (n != "") expect = n
        while (match($0, /images\/[A-Za-z0-9_-]+\.png/)) {
            print substr($0, RSTART, RLENGTH) > (out "/IMAGES")
            $0 = substr($0, RSTART + RLENGTH)
        }
    }
    END { if (inblock) { print "FAIL: the guide ends inside a code block" > "/dev/stderr"; bad = 1 } exit bad }
' "$guide" || failed=1
touch "$work/IMAGES"

for script in "$docs"/scripts/*.kvs; do
    name=$(basename "$script" .kvs)
    blocks=("$work"/BLOCK.kvs."$name".*)
    if [ ! -e "${blocks[0]}" ]; then
        problem "scripts/$name.kvs is not shown in the guide"
        continue
    fi
    [ ${#blocks[@]} -eq 1 ] || problem "scripts/$name.kvs is shown ${#blocks[@]} times"
    if ! cmp -s "${blocks[0]}" "$script"; then
        problem "the guide's copy of scripts/$name.kvs (<) differs from the file (>):"
        diff "${blocks[0]}" "$script" | sed 's/^/    /' >&2
    fi
    [ -f "$docs/scripts/$name.expect" ] || problem "scripts/$name.kvs has no scripts/$name.expect"
    saved=$(grep -E '^[[:space:]]*png[[:space:]]' "$script" | awk '{print $2}')
    [ "$saved" = "$name.png" ] || problem "scripts/$name.kvs must save exactly one frame, $name.png (it saves: ${saved:-nothing})"
    grep -qx "images/$name.png" "$work/IMAGES" || problem "the guide does not show images/$name.png"
done

for block in "$work"/BLOCK.kvs.*; do
    [ -e "$block" ] || continue
    name=${block#"$work"/BLOCK.kvs.}
    name=${name%.*}
    [ -f "$docs/scripts/$name.kvs" ] || problem "the guide shows scripts/$name.kvs, which does not exist"
done

for block in "$work"/BLOCK.trace.*; do
    [ -e "$block" ] || continue
    name=${block#"$work"/BLOCK.trace.}
    name=${name%.*}
    expect=$docs/scripts/$name.expect
    if [ ! -f "$expect" ]; then
        problem "the guide links scripts/$name.expect, which does not exist"
        continue
    fi
    # The check texts of the expectation file, in order, against the lines
    # of the block.
    missing=$(awk '
        NR == FNR {
            if ($0 ~ /^#/ || $0 ~ /^[[:space:]]*$/ || $0 ~ /^!/) next
            sub(/^(=~|=|~) /, "")
            check[++n] = $0
            next
        }
        {
            line = $0
            gsub(/hash=\.\.\./, "hash=[0-9a-f]{16}", line)
            if (line == "") { skip = 1; next }
            if (FNR == 1 || skip || line ~ /^frame [0-9]+$/) {
                skip = 0
                while (at < n && check[at + 1] != line) at++
                if (at >= n) { print FNR ": " $0; exit }
            } else if (at >= n || check[at + 1] != line) {
                print FNR ": " $0; exit
            }
            at++
        }' "$expect" "$block")
    [ -z "$missing" ] || problem "a trace block for scripts/$name.expect shows a line that it does not check there (or not in that order): block line $missing"
done

while read -r image; do
    [ -f "$docs/$image" ] || problem "the guide shows $image, which does not exist"
done <"$work/IMAGES"

# The tests' names as globs: a CMake variable in a name matches anything.
mapfile -t defined < <(grep -rhoE 'add_test\(NAME [^ )]+' "$docs/../tests" | sed -E 's/^add_test\(NAME //; s/\$\{[^}]*\}/*/g')
rows=$(awk '/^## / { inside = ($0 == "## Measured in real frontends") } inside && /^\| / && !/^\|---/' "$guide")
[ -n "$rows" ] || problem "the guide has no \"Measured in real frontends\" table"
while IFS= read -r row; do
    cell=${row% |}
    cell=${cell##*|}
    [[ $cell == *'`'* ]] || continue  # the header
    for name in $(grep -oE '`[^`]+`' <<<"$cell" | tr -d '`'); do
        found=0
        for d in "${defined[@]}"; do
            # shellcheck disable=SC2053 # both sides are globs on purpose
            if [[ $name == $d || $d == $name ]]; then found=1; break; fi
        done
        [ $found = 1 ] || problem "the table names the test $name, which tests/ does not define"
    done
done <<<"$rows"

source "$docs/../tests/e2e/probe_report.sh"
table=$(awk '/^\| check \| \[[^]]*\]\(probe-reports\// { inside = 1 } inside && !/^\|/ { exit } inside' "$guide")
[ -n "$table" ] || problem "the guide has no table of the probe's reports (| check | [NAME](probe-reports/NAME.md) | ...)"
column=2
for report in $(head -1 <<<"$table" | grep -oE '\]\(probe-reports/[A-Za-z0-9._-]+\.md\)' | sed 's/^](//; s/)$//'); do
    column=$((column + 1))
    if [ ! -f "$docs/$report" ]; then
        problem "the probe's reports table links $report, which does not exist"
        continue
    fi
    shown=$(tail -n +3 <<<"$table" | awk -F '|' -v c="$column" '{
        id = $2; gsub(/[ `]/, "", id)
        v = $c; gsub(/\*/, "", v); sub(/^ */, "", v); match(v, /^[a-z-]+/)
        print id, substr(v, 1, RLENGTH)
    }')
    [ "$shown" = "$(probe_verdicts "$docs/$report")" ] ||
        problem "the probe's reports table shows other verdicts than $report (< the table, > the report):$(printf '\n'; diff <(echo "$shown") <(probe_verdicts "$docs/$report") | grep '^[<>]')"
done
for report in "$docs"/probe-reports/*.md; do
    [ -e "$report" ] || continue
    grep -qF "](probe-reports/$(basename "$report"))" <<<"$(head -1 <<<"$table")" ||
        problem "the probe's reports table has no column for probe-reports/$(basename "$report")"
done

exit $failed
