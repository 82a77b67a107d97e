// A tiny libretro core whose every call is known in advance, so the host's
// trace of it can be checked exactly: it asks for each interface the host
// offers, reads a fixed set of inputs and the clock every frame and logs what
// it got, draws a 4x3 pattern behind a padded pitch, hands over a duplicate
// frame, a geometry and a timing change, one non-silent audio batch and a log
// line that needs escaping. Frame 5 reads its inputs without polling, as a
// faulty core would.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/retro_abi.h"

// The C linkage keeps each name unmangled and the visibility attribute exports it even from a
// build that hides symbols, so a host can look the functions up by name.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_batch_t audio_batch_cb;
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;
retro_perf_get_time_usec_t time_cb;
// Raised at the start of retro_run, so the first frame is number 1; frames 2 to 5 are the special
// ones.
unsigned frame;

// A row is 4 visible pixels plus one padding word, so the pitch is 20 bytes where the pixels take
// 16.
constexpr unsigned width = 4, height = 3, pitch_words = 5;
uint32_t pixels[height * pitch_words];
int16_t audio[735 * 2];

// Logs through log_cb without a null check, so retro_init must have set that before the host gets
// this callback.
void probe_key(bool down, unsigned keycode, uint32_t character, uint16_t modifiers)
{
    log_cb(RETRO_LOG_INFO, "key down=%d code=%u char=%u mods=%u\n", down ? 1 : 0, keycode, character, modifiers);
}

const retro_keyboard_callback keyboard = {probe_key};

// The subclass macro shifts id + 1 above the base device, so "Joypad" has the value 257 and not
// the plain joypad's 1.
const retro_controller_description port0_types[] = {
    {"Joypad", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0)},
    {"Mouse", RETRO_DEVICE_MOUSE},
};
const retro_controller_description port1_types[] = {{nullptr, RETRO_DEVICE_JOYPAD}};
// The counts must match the two arrays above, and the entry with null types ends the list.
const retro_controller_info ports[] = {{port0_types, 2}, {port1_types, 1}, {nullptr, 0}};

const retro_input_descriptor descriptors[] = {
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "A \"quoted\""},
    {1, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X, "Right stick X"},
    {0, 0, 0, 0, nullptr},
};

// Stands in when the host gives no logger: it prints the format text itself and ignores the
// arguments, which keeps log_cb callable.
void stderr_log(enum retro_log_level, const char *fmt, ...) { fputs(fmt, stderr); }

}  // namespace

// The host calls this before retro_init. The pointer is stored first because the next request
// already goes through it.
PROBE_EXPORT void retro_set_environment(retro_environment_t cb)
{
    environ_cb = cb;
    bool yes = true;
    environ_cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
}
PROBE_EXPORT void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
PROBE_EXPORT void retro_set_audio_sample(retro_audio_sample_t) {}
PROBE_EXPORT void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
PROBE_EXPORT void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
PROBE_EXPORT void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

PROBE_EXPORT void retro_init(void)
{
    retro_log_callback log{};
    // The logger is taken only if the request succeeded and the pointer is set; && binds tighter
    // than ?:, so either failure selects stderr_log.
    log_cb = environ_cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) && log.log ? log.log : stderr_log;
    retro_perf_callback perf{};
    // A null here makes retro_run log t=-1 instead of a time.
    time_cb = environ_cb(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, &perf) ? perf.get_time_usec : nullptr;
    environ_cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, const_cast<retro_keyboard_callback *>(&keyboard));
    environ_cb(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info *>(ports));
    environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor *>(descriptors));
    int unused = 0;
    environ_cb(0x10063, &unused);  // an experimental command no host knows
    // A second init starts the count again, so the special frames recur.
    frame = 0;
}

PROBE_EXPORT void retro_deinit(void) {}
PROBE_EXPORT unsigned retro_api_version(void) { return RETRO_API_VERSION; }

PROBE_EXPORT void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof(*info));
    info->library_name = "Probe";
    info->library_version = "1";
    info->valid_extensions = "bin|rom";
    info->need_fullpath = true;
}

PROBE_EXPORT void retro_get_system_av_info(struct retro_system_av_info *info)
{
    *info = {{width, height, 8, 8, 4.0f / 3.0f}, {60000.0 / 1001.0, 44100.0}};
}

// The game argument is ignored, so null is fine. Loading fails if the host refuses XRGB8888,
// because retro_run draws 32-bit words.
PROBE_EXPORT bool retro_load_game(const struct retro_game_info *)
{
    unsigned format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
        return false;
    // Covers the escapes one by one: tab, quote, backslash, a percent sign from %%, a control byte
    // and a two-byte UTF-8 letter. The space after \x01 ends that escape, as a hex escape swallows
    // every hex digit that follows.
    log_cb(RETRO_LOG_WARN, "esc tab\t quote\" backslash\\ pct%% ctl\x01 utf8\xc3\xa9 %d\n", 42);
    // Longer than any fixed line buffer a host might start with.
    log_cb(RETRO_LOG_DEBUG, "%s\n", std::string(1100, 'x').c_str());
    return true;
}

PROBE_EXPORT void retro_run(void)
{
    ++frame;
    bool updated = false;
    environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated);
    if (frame != 5)
        input_poll_cb();

    const int a = input_state_cb(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A);
    const int mask = input_state_cb(0, RETRO_DEVICE_JOYPAD, 0, 256);
    const int mx = input_state_cb(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
    const int my = input_state_cb(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y);
    const int ax = input_state_cb(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    const int p1 = input_state_cb(0, RETRO_DEVICE_POINTER, 1, RETRO_DEVICE_ID_POINTER_PRESSED);
    const int k = input_state_cb(0, RETRO_DEVICE_KEYBOARD, 0, 97);
    const long long t = time_cb ? static_cast<long long>(time_cb()) : -1;

    if (frame == 3) {
        // The sizes repeat those of retro_get_system_av_info, so the aspect ratio, 1.5 instead of
        // 4/3, is the one change.
        retro_game_geometry g = {width, height, 8, 8, 1.5f};
        environ_cb(RETRO_ENVIRONMENT_SET_GEOMETRY, &g);
    } else if (frame == 4) {
        // The half hertz in 48000.5 shows whether the rate is kept as a fraction.
        retro_system_av_info av = {{width, height, 8, 8, 1.5f}, {50.0, 48000.5}};
        environ_cb(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av);
    }
    log_cb(RETRO_LOG_INFO, "in a=%d mask=%d mx=%d my=%d ax=%d p1=%d k=%d t=%lld\n", a, mask, mx, my, ax, p1, k, t);

    if (frame == 2) {
        // Null data means "show the last frame again"; size and pitch are still passed.
        video_cb(nullptr, width, height, pitch_words * 4);
    } else {
        // Red follows x, green y and blue the frame number: in frame 1 the pixel at x=3, y=2 is
        // 0xffc0a001.
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x)
                pixels[y * pitch_words + x] = 0xff000000u | (0x40u * x) << 16 | (0x50u * y) << 8 | frame;
            pixels[y * pitch_words + width] = 0xdeadbeefu;  // padding the host must not read as pixels
        }
        video_cb(pixels, width, height, pitch_words * 4);
    }
    // Index 1 is the right sample of the first stereo pair. The buffer is static, so the other
    // frames must write the 0 back.
    audio[1] = frame == 3 ? 1 : 0;
    // The count is in stereo pairs: 735 of them are the 1470 samples of the buffer.
    audio_batch_cb(audio, 735);
}

PROBE_EXPORT void retro_set_controller_port_device(unsigned, unsigned) {}
PROBE_EXPORT void retro_reset(void) {}
PROBE_EXPORT size_t retro_serialize_size(void) { return 0; }
PROBE_EXPORT bool retro_serialize(void *, size_t) { return false; }
PROBE_EXPORT bool retro_unserialize(const void *, size_t) { return false; }
PROBE_EXPORT void retro_cheat_reset(void) {}
PROBE_EXPORT void retro_cheat_set(unsigned, bool, const char *) {}
PROBE_EXPORT bool retro_load_game_special(unsigned, const struct retro_game_info *, size_t) { return false; }
PROBE_EXPORT void retro_unload_game(void) {}
PROBE_EXPORT unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
PROBE_EXPORT void *retro_get_memory_data(unsigned) { return nullptr; }
PROBE_EXPORT size_t retro_get_memory_size(unsigned) { return 0; }
