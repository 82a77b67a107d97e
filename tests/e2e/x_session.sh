# Sourced by the session scripts of the frontends that run under Xvfb
# (retroarch_session.sh, kodi_session.sh, retrogtk_probe.sh --report): the
# clock, the progress lines, the X server, the frontend's process and its
# log, and Kelvane Probe's prompts and report. The sourcing script sets
# work, screen_w, screen_h, frontend (its name in messages), log and
# frontend_pid once it has started it, and may define fail (by default it
# says what failed and shows the end of the log).

now_ms() {
    local us=${EPOCHREALTIME//[!0-9]/}
    echo $((us / 1000))
}
started=$(now_ms)
# Progress, with the seconds since the start: a slow step shows where.
say() {
    local ms=$(($(now_ms) - started))
    printf '%d.%03d %s\n' $((ms / 1000)) $((ms % 1000)) "$*"
}

if ! declare -F fail > /dev/null; then
    fail() {
        say "FAIL: $*" >&2
        if [ -f "$log" ]; then
            echo "--- the end of $log:" >&2
            tail -25 "$log" >&2
        fi
        exit 1
    }
fi

# Starts Xvfb with ARGS added and sets xvfb_pid, display and DISPLAY.
# -displayfd lets Xvfb pick a free display; -noreset keeps it up when the
# frontend, its only client, closes its connection.
start_x_server() {
    Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -noreset -nolisten tcp "$@" \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local deadline=$(($(now_ms) + 20000))
    until [ -s "$work/display" ]; do
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb did not report its display"
        sleep 0.05
    done
    display=$(head -1 "$work/display")
    export DISPLAY=:$display
    say "Xvfb is up on display :$display"
}

# At exit: the frontend is asked to stop, and killed if it has not after
# TICKS times 50 ms; then the X server goes.
stop_session() {
    local ticks=$1 i
    if [ -n "$frontend_pid" ] && kill "$frontend_pid" 2>/dev/null; then
        for i in $(seq "$ticks"); do kill -0 "$frontend_pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$frontend_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

alive() { kill -0 "$frontend_pid" 2>/dev/null || fail "$frontend exited"; }

# Waits up to SECONDS (20) for a log line that holds TEXT, past the last line
# matched so far.
matched=0
wait_log() {
    local text=$1 deadline=$(($(now_ms) + ${2:-20} * 1000)) n
    while :; do
        # awk reads the log itself: a pipe into a reader that stops at the
        # first match would end its writer with SIGPIPE.
        n=$(awk -v from=$((matched + 1)) -v text="$text" 'NR >= from && index($0, text) { print NR; exit }' "$log")
        if [ -n "$n" ]; then
            matched=$n
            return
        fi
        alive
        [ "$(now_ms)" -lt "$deadline" ] || fail "$frontend's log lacks: $text"
        sleep 0.05
    done
}

# Waits up to SECONDS for the frontend, asked to quit, to exit with status 0.
wait_quit() {
    local deadline=$(($(now_ms) + $1 * 1000)) status=0
    while kill -0 "$frontend_pid" 2>/dev/null; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "$frontend did not quit"
        sleep 0.05
    done
    wait "$frontend_pid" || status=$?
    frontend_pid=''
    [ "$status" -eq 0 ] || fail "$frontend exited with $status"
}

# Waits up to SECONDS for a log line that holds any of the TEXTs, past the
# last line matched so far, and prints the TEXT it held.
wait_log_any() {
    local seconds=$1 text
    shift
    local deadline=$(($(now_ms) + seconds * 1000)) n
    while :; do
        for text in "$@"; do
            n=$(awk -v from=$((matched + 1)) -v text="$text" 'NR >= from && index($0, text) { print NR; exit }' "$log")
            if [ -n "$n" ]; then
                matched=$n
                echo "$text"
                return
            fi
        done
        alive
        [ "$(now_ms)" -lt "$deadline" ] || fail "$frontend's log lacks all of: $*"
        sleep 0.05
    done
}

# Answers Kelvane Probe's prompts through X as a person would, in the window
# WID that shows its 800x600 frames at 4:3 filling it: the key d; the
# pointer moved into the box and its button held until the probe has settled
# the pointer and the mouse (a click shorter than a frame is missed); and
# whether the circle is round, judged from the screen (X_SCREEN), with the
# key YES or NO held until the probe has the answer. A prompt the probe does
# not come to (the command behind it refused) is passed over. The waits are
# long: a prompt's own 20 s, and more for a machine under load.
answer_probe() {
    local wid=$1 yes=$2 no=$3 x_screen=$4 WIDTH HEIGHT X Y shown circle_w circle_h answer deadline
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    if [ "$(wait_log_any 120 '[KELVANE PROBE] prompt keyboard' '[KELVANE PROBE] keyboard refused')" = \
         '[KELVANE PROBE] prompt keyboard' ]; then
        xdotool windowfocus "$wid"
        xdotool key d
    fi
    wait_log '[KELVANE PROBE] prompt pointer' 60
    # Frame pixel (670, 440), the box's centre, after a first motion.
    xdotool mousemove --window "$wid" $((WIDTH * 660 / 800)) $((HEIGHT * 430 / 600))
    xdotool mousemove --window "$wid" $((WIDTH * 670 / 800)) $((HEIGHT * 440 / 600))
    xdotool mousedown 1
    # The poll's verdict comes right after the pointer's and the mouse's.
    wait_log '[KELVANE PROBE] poll ' 60
    xdotool mouseup 1
    if [ "$(wait_log_any 60 '[KELVANE PROBE] prompt geometry' '[KELVANE PROBE] geometry refused')" = \
         '[KELVANE PROBE] prompt geometry' ]; then
        # The circle, in the probe's yellow, below the text (which has that
        # yellow too): round within 5 % when the frame is shown at the 37's
        # aspect ratio. The screen may still show an earlier frame (the
        # pointer's box has a yellow border, its centre is not yellow), or
        # the frame at the old aspect ratio: as a person would, it is looked
        # at for a while before the answer is no.
        answer=$no
        deadline=$(($(now_ms) + 10000))
        while [ "$(now_ms)" -lt "$deadline" ]; do
            shown=$("$x_screen" box ffe65a "$X" $((Y + HEIGHT / 3)) "$WIDTH" $((HEIGHT * 2 / 3)))
            read -r _ _ _ circle_w circle_h _ <<< "$shown"
            if [ "${shown##* }" = rgb=ffe65a ] && [ $(((circle_w - circle_h) * 20)) -le "$circle_h" ] &&
               [ $(((circle_h - circle_w) * 20)) -le "$circle_h" ]; then
                answer=$yes
                break
            fi
            sleep 0.05
        done
        say "the circle shows as $shown: answered $answer"
        xdotool keydown "$answer"
        wait_log '[KELVANE PROBE] geometry ' 60
        xdotool keyup "$answer"
    fi
    wait_log '[KELVANE PROBE] done ' 60
    say "the probe is done"
}

# Holds the report that the probe writes after its done line, FRESH, to the
# one kept in docs/probe-reports/, KEPT: the same verdict for every check.
# What was seen is left out: it holds rates, counts and times that vary
# from run to run.
check_probe_report() {
    local kept=$1 fresh=$2 deadline=$(($(now_ms) + 20000))
    source "$(dirname "${BASH_SOURCE[0]}")/probe_report.sh"
    until [ -s "$fresh" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the probe wrote no report to $fresh"
        sleep 0.05
    done
    [ -n "$(probe_verdicts "$kept")" ] || fail "$kept holds no verdicts"
    diff <(probe_verdicts "$kept") <(probe_verdicts "$fresh") > "$work/verdicts.diff" ||
        fail "$frontend's verdicts differ from $kept (< kept, > this run's $fresh; a frontend that has changed gets its new report kept):$(printf '\n'; grep '^[<>]' "$work/verdicts.diff")"
    say "$frontend's verdicts are the kept report's ($(probe_verdicts "$fresh" | awk '{ n[$2]++ } END { for (v in n) printf "%s %d ", v, n[v] }'))"
}
