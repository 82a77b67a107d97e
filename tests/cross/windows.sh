#!/usr/bin/env bash
# Checks a Windows build (cmake/mingw-w64.cmake, or mingw-w64-i686.cmake for
# 32-bit Windows) against this machine's:
#  - kelvane_libretro.dll and kelvane_probe_libretro.dll export exactly the
#    retro_* functions core/retro_api.h declares, and they and
#    kelvane-host.exe import only KERNEL32 and msvcrt (the C++ runtime is
#    linked in);
#  - Kelvane Probe in kelvane-host.exe --realtime, with the person's answers
#    of tests/probe/person.kvs, flags nothing;
#  - the unit tests pass under wine, when the build has them;
#  - the host scripts run under wine give the same exit status, standard
#    error (but for CRLF line ends), traces (frame hashes included) and PNG
#    pixels as the reference host and core (compare_traces.sh).
#
# usage: windows.sh OBJDUMP WIN_BUILD OUT_DIR REF_HOST REF_CORE PNG_DIFF
#
# Wine runs in a private prefix, WIN_BUILD/wineprefix, made on the first run
# (the slow part), with one wineserver kept up for all the runs and stopped
# at the end.
set -uo pipefail

# As compare_traces.sh's runner: wine, with standard error's CRLF line ends
# made LF. Text-mode stderr writes CRLF on Windows (the core's fallback log
# goes there); that is the one difference the platform must have. The trace
# is binary, so traces are compared as written.
if [ "${1-}" = --wine ]; then
    shift
    { wine "$@" 2>&1 >&3 3>&- | sed 's/\r$//' >&2; } 3>&1
    exit "${PIPESTATUS[0]}"
fi

[ $# -eq 6 ] || { sed -n 's/^# usage: //p' "$0" >&2; exit 2; }
objdump=$1 win=$(cd "$2" && pwd) out=$3 ref_host=$4 ref_core=$5 png_diff=$6
top=$(cd "$(dirname "$0")/../.." && pwd)
dll=$win/kelvane_libretro.dll
probe_dll=$win/kelvane_probe_libretro.dll
exe=$win/host/kelvane-host.exe

failed=0
problem() {
    echo "FAIL: $*"
    failed=1
}

for f in "$dll" "$probe_dll" "$exe"; do
    [ -f "$f" ] || { echo "FAIL: no $f; the Windows build did not run"; exit 1; }
done

# objdump -p lists the export names under "[Ordinal/Name Pointer] Table"
# up to a blank line, and one "DLL Name:" line per imported DLL.
declared=$(sed -nE 's/^RETRO_API .*[ *](retro_[a-z_]+)\(.*/\1/p' "$top/core/retro_api.h" | sort)
[ -n "$declared" ] || problem "found no RETRO_API declarations in core/retro_api.h"
for f in "$dll" "$probe_dll"; do
    exports=$("$objdump" -p "$f" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort)
    if [ "$exports" != "$declared" ]; then
        problem "$(basename "$f") exports $(echo "$exports" | wc -l) names, not the $(echo "$declared" | wc -l) of core/retro_api.h:"
        diff <(echo "$declared") <(echo "$exports") | head -20
    fi
done
for f in "$dll" "$probe_dll" "$exe"; do
    imports=$("$objdump" -p "$f" | sed -nE 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.DLL MSVCRT.DLL " ] || problem "$(basename "$f") imports $imports(want KERNEL32.DLL MSVCRT.DLL)"
done

export WINEPREFIX=$win/wineprefix WINEDEBUG=-all
# No Mono or Gecko prompt when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
# The server and the services wine starts outlive this script's output, so
# they get none of its file descriptors; a server left from the build's test
# discovery or a killed run may hold others, so it is stopped first.
wineserver -k </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1 || problem "wineboot could not set up $WINEPREFIX"

# Kelvane Probe paced by the Windows host's clock and sleep.
mkdir -p "$out"
(cd "$out" && wine "$exe" --realtime --core "$probe_dll" --script "$top/tests/probe/person.kvs" \
    --trace "$out/probe-trace.txt" </dev/null >"$out/probe-run.txt" 2>&1) ||
    problem "the probe run failed under wine ($out/probe-run.txt)"
if ! grep -qE '\[KELVANE PROBE\] done ok=[0-9]+ differs=0 refused=0 not-seen=0' "$out/probe-trace.txt"; then
    problem "Kelvane Probe flagged checks in the Windows host ($out/probe-trace.txt):"
    grep -a 'KELVANE PROBE\] [a-z-]* \(differs\|refused\|not-seen\)' "$out/probe-trace.txt" | head
fi
echo "the probe in the Windows host: $(grep -ao 'done ok=[^\]*' "$out/probe-trace.txt")"

# The scripts that run on Kelvane's own core: the sessions, the guide's, the
# demo's and the host's (but probe.kvs, which needs the probe core, and
# bad_line.kvs, which is not a script).
scripts=("$top"/tests/sessions/*.kvs "$top"/docs/scripts/*.kvs "$top"/scripts/demo.kvs)
for s in "$top"/tests/host/*.kvs; do
    case $(basename "$s") in probe.kvs | bad_line.kvs) ;; *) scripts+=("$s") ;; esac
done

# The unit tests, when the build has them, in one process; they link
# MinGW's runtime DLLs, which the toolchain file copies into mingw-runtime.
unit=$win/tests/kelvane_unit_tests.exe
if [ -f "$unit" ]; then
    WINEPATH="Z:$win/mingw-runtime" wine "$unit" --gtest_brief=1 </dev/null >"$win/unit-tests.txt" 2>&1 ||
        { problem "the unit tests failed under wine ($win/unit-tests.txt):"; grep -A8 FAILED "$win/unit-tests.txt" | head -40; }
    echo "unit tests: $(grep -E '^\[  PASSED  \]' "$win/unit-tests.txt")"
fi

COMPARE_PNG_DIFF=$png_diff COMPARE_JOBS=${COMPARE_JOBS:-2} \
    "$top/tests/cross/compare_traces.sh" "$out" "$ref_host" "$ref_core" -- "$top/tests/cross/windows.sh" --wine "$exe" "$dll" -- "${scripts[@]}" ||
    failed=1
exit $failed
