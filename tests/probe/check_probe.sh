#!/usr/bin/env bash
# Runs Kelvane Probe in kelvane-host --realtime with the person's answers
# (person.kvs), with one --fault, one environment command refused
# (refuse-N: the script's refuse N first) or neither, and checks its report:
# every check ok or info, but for the checks named (CHECK, comma-separated),
# which must be flagged (differs, refused or not-seen); the done line's
# counts; the report file in the save directory.
# With PNG_DUMP, also the circle of the geometry prompt (the script's
# round.png): drawn 1.5 times as high as wide, so that it is round at the
# aspect ratio 2.0 of the 37.
# HOST may be a command of several words (an emulator and the host).
# usage: check_probe.sh HOST PROBE_CORE SCRIPT WORKDIR FAULT|refuse-N|none CHECK[,CHECK]|- [PNG_DUMP]
set -euo pipefail
[ $# -eq 6 ] || [ $# -eq 7 ] ||
    { echo "usage: check_probe.sh HOST PROBE_CORE SCRIPT WORKDIR FAULT|refuse-N|none CHECK[,CHECK]|- [PNG_DUMP]" >&2; exit 2; }
read -ra host <<< "$1"
core=$2 script=$3 work=$4 fault=$5 flagged=$6 png_dump=${7:-}
rm -rf "$work" && mkdir -p "$work"
args=()
case $fault in
    none) ;;
    refuse-[0-9]*)
        { echo "refuse ${fault#refuse-}"; cat "$script"; } > "$work/script.kvs"
        script=$work/script.kvs ;;
    *) args=(--fault "$fault") ;;
esac
start=$(date +%s%N)
cd "$work"
"${host[@]}" --realtime --core "$core" --script "$script" --save-dir "$work" --trace "$work/trace.txt" "${args[@]}"
echo "the probe ran in $((($(date +%s%N) - start) / 1000000)) ms"
sed -n 's/^log 1 "\[KELVANE PROBE\] \(.*\)\\n"$/\1/p' "$work/trace.txt" | grep -v '^prompt ' > "$work/verdicts.txt"

failed=0
bad() { echo "$*" >&2; failed=1; }
ids="no-game pixel-format log perf clock keyboard key-thread controller-info port-device descriptors
     variable-update geometry av-info pacing audio poll pointer mouse joypad-mask analog-rest"
declare -A count=([ok]=0 [differs]=0 [refused]=0 [not-seen]=0 [info]=0)
for id in $ids; do
    lines=$(grep -c "^$id " "$work/verdicts.txt" || true)
    [ "$lines" = 1 ] || { bad "$id: $lines verdict lines, not 1"; continue; }
    line=$(grep "^$id " "$work/verdicts.txt")
    verdict=$(echo "$line" | cut -d' ' -f2)
    count[$verdict]=$((${count[$verdict]:-0} + 1))
    if [[ ",$flagged," == *",$id,"* ]]; then
        case $verdict in differs | refused | not-seen) ;; *) bad "$fault did not flag $id: $line" ;; esac
    else
        case $verdict in ok | info) ;; *) bad "$id is flagged: $line" ;; esac
    fi
done
done_line="done ok=${count[ok]} differs=${count[differs]} refused=${count[refused]} not-seen=${count[not-seen]}"
[ "$(tail -1 "$work/verdicts.txt")" = "$done_line" ] ||
    bad "the last line is \"$(tail -1 "$work/verdicts.txt")\", not \"$done_line\""
report=$work/kelvane-probe-report.md
rows=$(grep -c '^| `' "$report" || true)
[ "$rows" = 20 ] || bad "the report file has $rows rows, not 20"
if [ -n "$png_dump" ]; then
    # The circle's colour, which the prompt's text above it has too: how
    # many columns and rows it covers below the text.
    size=$("$png_dump" "$work/round.png" | awk 'NR > 101 {
            for (x = 1; x <= NF; ++x) if ($x == "ffe65a") { cols[x] = 1; rows[NR] = 1 }
        } END { print length(cols), length(rows) }')
    read -r w h <<< "$size"
    [ "$w" -gt 0 ] && [ $((h * 2 - w * 3)) -ge -6 ] && [ $((h * 2 - w * 3)) -le 6 ] ||
        bad "the circle is $w x $h pixels, not 1.5 times as high as wide"
fi
[ "$failed" = 0 ] || { echo "the probe's verdicts: $work/verdicts.txt" >&2; exit 1; }
echo "kelvane-host${fault:+ with $fault}: $done_line"
