# Sourced by the Kodi tests: Xvfb, a Kodi with a private home in it, driven
# through JSON-RPC over its web server, and its log.
#
# The sourcing script sets work (the work directory, made empty here),
# kodi_bin (Kodi's kodi.bin) and, if it likes, x_screen (a failure then
# saves the screen). Then:
#   start_xvfb; add_addon ADDON_DIR CORE [ID]; start_kodi; start_game ID
#   ... ; quit_kodi
# The log is $log; wait_log waits for a line in it. KODI_DEBUG=--debug in the
# environment makes Kodi log at its debug level.

# Kodi 20.1 at times crashes in its own code: its RetroPlayer flushes a
# renderer that a 32's reconfiguration has just freed (in about 1 of 15 probe
# runs under load). A crash whose faulting instruction lies in Kodi's own
# objects ends the session with status 75, said; the script then runs again
# from the start, three sessions at most. A crash anywhere else, the core
# included, fails at once.
if [ -z "${KODI_SESSION:-}" ]; then
    for session in 1 2 3; do
        status=0
        KODI_SESSION=$session "$0" "$@" || status=$?
        [ "$status" = 75 ] || exit "$status"
        echo "session $session ended with a crash of Kodi's own" >&2
    done
    echo "FAIL: Kodi crashed in its own code in three sessions in a row" >&2
    exit 1
fi

for tool in Xvfb xdotool curl; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/bootstrap installs it)" >&2; exit 1; }
done
[ -x "$kodi_bin" ] || { echo "no $kodi_bin: kodi is not installed (scripts/bootstrap installs it)" >&2; exit 1; }

# Kodi fills the screen; the game's frame is scaled to fit it.
screen_w=1280 screen_h=720

rm -rf "$work" && mkdir -p "$work/home"
kodi_home=$work/home/.kodi
log=$kodi_home/temp/kodi.log
frontend=kodi xvfb_pid='' frontend_pid=''
# A script that adds its own exit step calls cleanup from it.
cleanup() { stop_session 100; }
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR

fail() {
    say "FAIL: $*" >&2
    if [ -n "${x_screen:-}" ] && [ -n "$xvfb_pid" ] && "$x_screen" png "$work/screen.png"; then
        echo "the screen at the failure: $work/screen.png" >&2
    fi
    if [ -f "$log" ]; then
        echo "--- the end of $log:" >&2
        tail -25 "$log" >&2
    fi
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

# Kodi gone: see the top of this file. The place comes from crash_place,
# preloaded when the test names it in KELVANE_CRASH_PLACE.
alive() {
    kill -0 "$frontend_pid" 2>/dev/null && return
    local status=0 place object
    wait "$frontend_pid" || status=$?
    frontend_pid=''
    place=$(sed -n 's/^crash_place: //p' "$work/kodi.out" | tail -1)
    object=$(echo "$place" | sed -n 's/.* in \([^ ]*\) (.*/\1/p')
    case ${object##*/} in
    kodi.bin | game.libretro.so)
        say "Kodi crashed in its own code, $place: Kodi's fault, said, not failed"
        exit 75 ;;
    esac
    fail "kodi exited with status $status${place:+, $place}"
}

start_xvfb() {
    # Kodi renders through GLX.
    start_x_server +extension GLX
    # One web server port per display, so parallel runs never share one.
    port=$((18000 + display))
    if command -v ss >/dev/null && [ -n "$(ss -Htln "sport = :$port")" ]; then
        fail "TCP port $port is taken"
    fi
}

# An add-on folder as a user drops it into Kodi's add-ons directory, with
# CORE as its library (under the add-on's own library name). With ID, the
# copy becomes that add-on: its id and its library's name change with it.
add_addon() {
    local from=$1 core=$2 id=${3:-} name library to
    name=$(basename "$from")
    library=$(sed -n 's/.*library_linux="\([^"]*\)".*/\1/p' "$from/addon.xml")
    [ -n "$library" ] || fail "$from/addon.xml names no library_linux"
    to=$kodi_home/addons/${id:-$name}
    mkdir -p "$kodi_home/addons"
    cp -r "$from" "$to"
    rm -f "$to/$library"
    cp "$core" "$to/$library"
    if [ -n "$id" ]; then
        sed -i "s/id=\"$name\"/id=\"$id\"/" "$to/addon.xml"
    fi
}

start_kodi() {
    mkdir -p "$kodi_home/userdata" "$kodi_home/temp"
    # The web server for JSON-RPC, without a password; no other service
    # that would listen on a fixed port; and no help overlay on a game's
    # start, which pauses it.
    cat > "$kodi_home/userdata/guisettings.xml" <<XML
<settings version="2">
    <setting id="services.webserver">true</setting>
    <setting id="services.webserverport">$port</setting>
    <setting id="services.webserverauthentication">false</setting>
    <setting id="services.esenabled">false</setting>
    <setting id="services.zeroconf">false</setting>
    <setting id="services.upnp">false</setting>
    <setting id="services.airplay">false</setting>
    <setting id="services.wsdiscovery">false</setting>
    <setting id="gamesgeneral.showosdhelp">false</setting>
</settings>
XML
    # No sound card: ALSA's null device takes the game's audio.
    cat > "$work/home/.asoundrc" <<'ALSA'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ALSA
    HOME="$work/home" KODI_DATA="$kodi_home" LD_PRELOAD=${KELVANE_CRASH_PLACE:-${LD_PRELOAD:-}} \
        "$kodi_bin" --standalone ${KODI_DEBUG:-} >"$work/kodi.out" 2>&1 &
    frontend_pid=$!
    local deadline=$(($(now_ms) + 60000))
    until [ "$(rpc JSONRPC.Ping 2>/dev/null)" = '"pong"' ]; do
        alive
        [ "$(now_ms)" -lt "$deadline" ] || fail "Kodi's JSON-RPC did not answer in 60 s"
        sleep 0.2
    done
    say "kodi answers JSON-RPC on port $port"
}


# A JSON-RPC call; prints the result, or fails on an error.
rpc() {
    local method=$1 params=${2:-'{}'} answer
    answer=$(curl -sS --max-time 20 -H 'Content-Type: application/json' \
        -d "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"$method\",\"params\":$params}" \
        "http://127.0.0.1:$port/jsonrpc") || return 1
    case $answer in
    *'"result":'*) answer=${answer#*\"result\":}; echo "${answer%\}}" ;;
    *) echo "JSON-RPC $method: $answer" >&2; return 1 ;;
    esac
}

enable_addon() {
    rpc Addons.SetAddonEnabled "{\"addonid\":\"$1\",\"enabled\":true}" >/dev/null || fail "cannot enable $1"
    rpc Addons.GetAddonDetails "{\"addonid\":\"$1\",\"properties\":[\"enabled\"]}" | grep -q '"enabled":true' ||
        fail "$1 is not enabled"
}

# At start Kodi asks, one dialog each, whether to enable the add-ons it found
# disabled; they are answered No (Back) until Home shows for a second.
close_dialogs() {
    local deadline=$(($(now_ms) + 30000)) home=0 window
    while [ "$home" -lt 5 ]; do
        window=$(rpc GUI.GetProperties '{"properties":["currentwindow"]}') || fail "GUI.GetProperties failed"
        case $window in
        *'"id":10000,'*) home=$((home + 1)) ;;
        *'"id":10100,'*) home=0; rpc Input.Back >/dev/null ;;
        *) home=0 ;;
        esac
        [ "$(now_ms)" -lt "$deadline" ] || fail "Kodi did not come back to Home: $window"
        sleep 0.2
    done
}

# The game add-on ID as a user starts it: its libretro wrapper and the
# joystick add-on (which hands games the keyboard and the mouse) enabled,
# the start-up dialogs closed, the mouse and a key used once, so that Kodi
# gives them to the game and not to its menus.
start_game() {
    local id=$1 a
    for a in game.libretro peripheral.joystick "$id"; do enable_addon "$a"; done
    # Long before the game starts: events that Kodi reads after it go to
    # its game menu, which pauses the game.
    xdotool mousemove $((screen_w / 2)) $((screen_h / 2))
    xdotool mousemove_relative 1 1
    xdotool key shift
    close_dialogs
    rpc Addons.ExecuteAddon "{\"addonid\":\"$id\"}" >/dev/null || fail "Kodi did not start $id"
    wait_log "GAME: Loaded DLL for $id" 30
    say "kodi started $id"
}

quit_kodi() {
    rpc Application.Quit >/dev/null || fail "Application.Quit failed"
    wait_quit 30
}
