# Sourced by the RetroArch tests: Xvfb, a RetroArch with a private
# configuration in it, its network commands and its log.
#
# The sourcing script sets work (the work directory, made empty here),
# video_driver, input_driver, poll (input_poll_type_behavior) and, if it
# likes, threaded (video_threaded, false unless set), exact_rate
# (vrr_runloop_enable, "Sync to Exact Content Framerate": RetroArch paces
# the frames at the core's rate itself, which under Xvfb without audio
# nothing else does; false unless set) and hint (said when RetroArch does
# not reach a status). Then:
#   start_xvfb; start_retroarch CORE; ... ; quit_retroarch
# start_retroarch leaves the RetroArch window in wid, the log in log.

for tool in retroarch Xvfb xdotool nc; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/bootstrap installs it)" >&2; exit 1; }
done

# RetroArch opens its window at video_scale times the core's base size; the
# screen leaves room beside it to park the pointer outside.
screen_w=1600 screen_h=1200

rm -rf "$work" && mkdir -p "$work/home" "$work/shots"
log=$work/retroarch.log
frontend=retroarch xvfb_pid='' frontend_pid='' hint=${hint:-} threaded=${threaded:-false}
exact_rate=${exact_rate:-false}
# A script that adds its own exit step calls cleanup from it.
cleanup() { stop_session 40; }
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

start_xvfb() {
    start_x_server
    # One port per display, so parallel runs never share one.
    port=$((42000 + display))
    if command -v ss >/dev/null && [ -n "$(ss -Hlun "sport = :$port")" ]; then
        fail "UDP port $port is taken"
    fi
}

start_retroarch() {
    local core=$1
    cat > "$work/retroarch.cfg" <<CFG
video_driver = "$video_driver"
video_threaded = "$threaded"
input_driver = "$input_driver"
input_joypad_driver = "null"
input_poll_type_behavior = "$poll"
audio_driver = "null"
audio_enable = "false"
menu_driver = "null"
video_scale = "${video_scale:-2}"
video_vsync = "false"
vrr_runloop_enable = "$exact_rate"
video_gpu_screenshot = "false"
menu_enable_widgets = "false"
video_font_enable = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
quit_press_twice = "false"
network_cmd_enable = "true"
network_cmd_port = "$port"
auto_screenshot_filename = "false"
screenshot_directory = "$work/shots"
savefile_directory = "$work"
savestate_directory = "$work"
system_directory = "$work"
playlist_directory = "$work"
content_history_dir = "$work"
cache_directory = "$work"
log_dir = "$work"
core_options_path = "$work/options.cfg"
CFG
    # The pointer counts only once it enters the window: park it outside.
    xdotool mousemove $((screen_w - 1)) $((screen_h - 1))
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        retroarch -v -c "$work/retroarch.cfg" -L "$core" >"$log" 2>&1 &
    frontend_pid=$!
    wait_status PLAYING 60
    say "retroarch is playing"
    wid=$(timeout 30 xdotool search --sync --onlyvisible --class retroarch | head -1) || true
    [ -n "$wid" ] || fail "no RetroArch window"
}

# A here-string, not a pipe: with -w0 nc gives up on a stdin that is not
# ready yet, and sends nothing.
send() {
    local try
    for try in 1 2 3; do
        nc -u -w0 127.0.0.1 "$port" <<< "$1" 2>"$work/nc.txt" && return
        echo "nc did not send $1 (status $?): $(cat "$work/nc.txt")" >&2
        sleep 0.05
    done
    fail "nc could not send $1: $(cat "$work/nc.txt")"
}
wait_status() {
    local want=$1 deadline=$(($(now_ms) + $2 * 1000))
    until nc -u -W1 -w1 127.0.0.1 "$port" <<< GET_STATUS 2>/dev/null | grep -q "^GET_STATUS $want "; do
        alive
        [ "$(now_ms)" -lt "$deadline" ] || fail "retroarch did not report $want in $2 s$hint"
    done
}

window_size() {
    eval "$(xdotool getwindowgeometry --shell "$wid" | grep -E '^(WIDTH|HEIGHT)=')"
}

quit_retroarch() {
    send QUIT
    wait_quit 20
}
