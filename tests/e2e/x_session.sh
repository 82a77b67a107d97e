# Sourced by the session scripts of the frontends that run under Xvfb
# (retroarch_session.sh, kodi_session.sh): the clock, the progress lines,
# the X server, the frontend's process and its log. The sourcing script sets
# work, screen_w, screen_h, frontend (its name in messages), log and
# frontend_pid once it has started it, and defines fail.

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
