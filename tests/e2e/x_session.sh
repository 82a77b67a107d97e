# Sourced by the session scripts of the frontends that run under Xvfb
# (retroarch_session.sh, kodi_session.sh): the clock, the progress lines and
# the X server. The sourcing script sets work, screen_w and screen_h, and
# defines fail.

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
