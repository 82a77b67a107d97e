// A tiny core that tells what a real frontend does with the calls Kelvane
// relies on. It needs no content. It logs one line per environment answer
// (`env 28 -> 0`), one line per frame of the input it read, and one per
// keyboard callback, with the thread it came on and where the frame was. The
// e2e probe tests check those lines. It also sends 37 and 32 on fixed frames,
// with a geometry that differs from the frames it hands over, so the log
// shows which values the frontend keeps. Two keys
// steer it: "p" stops its input_poll calls (does input still change?), "f"
// sends 32 with 30 fps (does the frontend's loop follow?).
//
// Logs go through the log interface, or to stderr if it is refused. Lines
// from before the interface is known (retro_set_environment comes first)
// wait until retro_init. A keyboard callback may come on any thread, so it
// only records the key; the next retro_run logs it, on the frontend's run
// thread, and no two threads ever write the log at once.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/retro_abi.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_batch_t audio_batch_cb;
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;
retro_perf_get_time_usec_t time_cb;
unsigned frame, set_environment_calls;
// Set by the keyboard callback, which a frontend may call from another thread.
std::atomic<bool> polling{true}, send_30fps{false};

// The frames are always this size; 37 and 32 announce other bases.
constexpr unsigned width = 320, height = 240;
uint32_t pixels[width * height];
int16_t audio[735 * 2];

char pending[1024];  // lines of "...\n", NUL-terminated
size_t pending_used;

void stderr_log(enum retro_log_level, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}

void say(const char *fmt, ...)
{
    char line[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (log_cb) {
        log_cb(RETRO_LOG_INFO, "%s\n", line);
    } else {
        int n = snprintf(pending + pending_used, sizeof pending - pending_used, "%s\n", line);
        if (n > 0 && pending_used + n < sizeof pending)
            pending_used += n;
    }
}

// A command's answer, logged as "env N -> 0|1" and what it returned.
bool env(unsigned cmd, void *data, const char *extra = "")
{
    const bool ok = environ_cb(cmd, data);
    say("env %u -> %d%s", cmd, ok ? 1 : 0, extra);
    return ok;
}

// Where the run thread is when a key comes: outside retro_run, in it, or
// inside one of the frontend's callbacks that retro_run calls.
enum Place { between, in_run, in_poll, in_state, in_video };
const char *const place_names[] = {"between", "run", "poll", "state", "video"};

std::atomic<int> place{between};
std::atomic<unsigned> current_frame;
std::atomic<std::thread::id> run_thread;

struct Key {
    unsigned frame;
    bool down;
    unsigned keycode;
    uint32_t character;
    uint16_t modifiers;
    bool on_run_thread;
    int place;
    std::atomic<bool> ready;
};
// Each callback takes the next slot; the run thread logs slots in order once
// they are filled. A probe session types far fewer keys.
Key keys[4096];
std::atomic<unsigned> keys_taken;
unsigned keys_logged;
bool keys_lost_said;

void probe_key(bool down, unsigned keycode, uint32_t character, uint16_t modifiers)
{
    if (down && keycode == 'p')
        polling = false;
    if (down && keycode == 'f')
        send_30fps = true;
    const unsigned slot = keys_taken.fetch_add(1);
    if (slot >= sizeof keys / sizeof keys[0])
        return;
    Key &k = keys[slot];
    k.frame = current_frame.load();
    k.down = down;
    k.keycode = keycode;
    k.character = character;
    k.modifiers = modifiers;
    k.on_run_thread = std::this_thread::get_id() == run_thread.load();
    k.place = place.load();
    k.ready.store(true, std::memory_order_release);
}

void log_keys()
{
    const unsigned limit = sizeof keys / sizeof keys[0];
    for (; keys_logged < limit && keys[keys_logged].ready.load(std::memory_order_acquire); ++keys_logged) {
        const Key &k = keys[keys_logged];
        say("key frame=%u down=%d code=%u char=%u mods=%u thread=%s at=%s", k.frame, k.down ? 1 : 0, k.keycode,
            k.character, k.modifiers, k.on_run_thread ? "run" : "other", place_names[k.place]);
    }
    if (keys_taken.load() > limit && !keys_lost_said) {
        say("keys lost: more than %u", limit);
        keys_lost_said = true;
    }
}

// The frontend's callbacks, marked so that a key knows where the frame was.
void poll_input()
{
    place = in_poll;
    input_poll_cb();
    place = in_run;
}

const retro_keyboard_callback keyboard = {probe_key};

const retro_controller_description port0_types[] = {
    {"Joypad", RETRO_DEVICE_JOYPAD},
    {"Mouse", RETRO_DEVICE_MOUSE},
};
const retro_controller_info ports[] = {{port0_types, 2}, {nullptr, 0}};

const retro_input_descriptor descriptors[] = {
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Y"},
    {0, 0, 0, 0, nullptr},
};

int16_t read_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    place = in_state;
    const int16_t value = input_state_cb(port, device, index, id);
    place = in_run;
    return value;
}

}  // namespace

PROBE_EXPORT void retro_set_environment(retro_environment_t cb)
{
    environ_cb = cb;
    ++set_environment_calls;
    say("set_environment call %u", set_environment_calls);
    bool yes = true;
    env(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
}
PROBE_EXPORT void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
PROBE_EXPORT void retro_set_audio_sample(retro_audio_sample_t) {}
PROBE_EXPORT void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
PROBE_EXPORT void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
PROBE_EXPORT void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

PROBE_EXPORT void retro_init(void)
{
    retro_log_callback log{};
    const bool have_log = environ_cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) && log.log;
    log_cb = have_log ? log.log : stderr_log;
    // One call a line, as each would have come.
    for (char *line = pending, *end; (end = strchr(line, '\n')); line = end + 1)
        log_cb(RETRO_LOG_INFO, "%.*s\n", static_cast<int>(end - line), line);
    pending_used = 0;
    say("env %u -> %d", RETRO_ENVIRONMENT_GET_LOG_INTERFACE, have_log ? 1 : 0);

    retro_perf_callback perf{};
    if (env(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, &perf))
        time_cb = perf.get_time_usec;
    env(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, const_cast<retro_keyboard_callback *>(&keyboard));
    env(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info *>(ports));
    env(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor *>(descriptors));
    frame = 0;
}

PROBE_EXPORT void retro_deinit(void) { log_cb = nullptr; }
PROBE_EXPORT unsigned retro_api_version(void) { return RETRO_API_VERSION; }

PROBE_EXPORT void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof(*info));
    info->library_name = "Frontend probe";
    info->library_version = "1";
    info->valid_extensions = "";
}

PROBE_EXPORT void retro_get_system_av_info(struct retro_system_av_info *info)
{
    *info = {{width, height, width, height, 4.0f / 3.0f}, {60.0, 44100.0}};
}

PROBE_EXPORT bool retro_load_game(const struct retro_game_info *)
{
    unsigned format = RETRO_PIXEL_FORMAT_XRGB8888;
    return env(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
}

PROBE_EXPORT void retro_run(void)
{
    run_thread = std::this_thread::get_id();
    place = in_run;
    ++frame;
    current_frame = frame;
    log_keys();
    // A frontend that answers must say false, as no variables were set: the
    // first frame starts from true, the others from false ("upd" below).
    bool updated = frame == 1;
    const bool ok = environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated);
    if (frame == 1)
        say("env %u -> %d updated=%d", RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, ok ? 1 : 0, updated ? 1 : 0);
    const bool poll = polling;
    if (poll)
        poll_input();

    // 37 with its own base and aspect, then with aspect 0 (256 / 160 = 1.6),
    // then 32 back to the first base, twice: each frame's size stays 320x240.
    if (frame == 3) {
        retro_game_geometry g = {256, 160, width, height, 2.0f};
        env(RETRO_ENVIRONMENT_SET_GEOMETRY, &g, " aspect=2.0");
    } else if (frame == 4) {
        retro_game_geometry g = {256, 160, width, height, 0.0f};
        env(RETRO_ENVIRONMENT_SET_GEOMETRY, &g, " aspect=0");
    } else if (frame == 5 || frame == 7) {
        retro_system_av_info av = {{width, height, width, height, 4.0f / 3.0f}, {60.0, 44100.0}};
        env(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av);
    }
    // The frames' own base, unlike 37's above: Kodi shows 320x240 frames
    // under a base of 256x160 black at times.
    if (send_30fps.exchange(false)) {
        retro_system_av_info av = {{width, height, width, height, 2.0f}, {30.0, 44100.0}};
        env(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av, " fps=30 aspect=2.0");
    }

    const int y = read_input(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y);
    const int mask = read_input(0, RETRO_DEVICE_JOYPAD, 0, 256);
    int p[2][3], m[4][3];
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned id = 0; id < 3; ++id)
            p[i][id] = read_input(0, RETRO_DEVICE_POINTER, i, id);  // x, y, pressed
    const int count = read_input(0, RETRO_DEVICE_POINTER, 0, 3);  // POINTER_COUNT
    // Port 0 index 0 read again last: does a read change what comes next?
    const unsigned mouse_at[4][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 0}};  // port, index
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned id = 0; id < 3; ++id)
            m[i][id] = read_input(mouse_at[i][0], RETRO_DEVICE_MOUSE, mouse_at[i][1], id);  // x, y, left
    int a[2][2];
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned id = 0; id < 2; ++id)
            a[i][id] = read_input(0, RETRO_DEVICE_ANALOG, i, id);  // left, right stick: x, y
    const long long t = time_cb ? static_cast<long long>(time_cb()) : -1;
    say("in frame=%u y=%d mask=%d p0=%d,%d,%d p1=%d,%d,%d count=%d m00=%d,%d,%d m01=%d,%d,%d m10=%d,%d,%d "
        "m00b=%d,%d,%d a=%d,%d,%d,%d t=%lld upd=%d poll=%d",
        frame, y, mask, p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2], count, m[0][0], m[0][1], m[0][2],
        m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2], m[3][0], m[3][1], m[3][2], a[0][0], a[0][1], a[1][0], a[1][1], t,
        updated ? 1 : 0, poll ? 1 : 0);

    for (unsigned i = 0; i < width * height; ++i)
        pixels[i] = 0xff000000u | (frame & 0xff) << 8;
    place = in_video;
    video_cb(pixels, width, height, width * 4);
    place = in_run;
    audio_batch_cb(audio, 735);
    place = between;
}

PROBE_EXPORT void retro_set_controller_port_device(unsigned port, unsigned device)
{
    say("set_controller_port_device port=%u device=%u", port, device);
}
PROBE_EXPORT void retro_reset(void) {}
PROBE_EXPORT size_t retro_serialize_size(void)
{
    say("serialize_size");
    return 0;
}
PROBE_EXPORT bool retro_serialize(void *, size_t) { return false; }
PROBE_EXPORT bool retro_unserialize(const void *, size_t) { return false; }
PROBE_EXPORT void retro_cheat_reset(void) {}
PROBE_EXPORT void retro_cheat_set(unsigned, bool, const char *) {}
PROBE_EXPORT bool retro_load_game_special(unsigned, const struct retro_game_info *, size_t) { return false; }
PROBE_EXPORT void retro_unload_game(void) {}
PROBE_EXPORT unsigned retro_get_region(void) { return 0; }
PROBE_EXPORT void *retro_get_memory_data(unsigned) { return nullptr; }
PROBE_EXPORT size_t retro_get_memory_size(unsigned) { return 0; }
