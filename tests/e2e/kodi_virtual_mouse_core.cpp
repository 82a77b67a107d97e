// A core for the Kodi test that wraps Kelvane (the core that
// KELVANE_WRAPPED_CORE names) and answers its input itself in its first five
// frames: two clicks of the absolute pointer that pick "Virtual Mouse" in
// the Mouse Mode list, which Kodi's pointer (always 0, the frame's centre)
// cannot reach. From then on every call goes through unchanged, so Kodi's
// mouse steers Kelvane's virtual mouse. It logs "wrapper frame=N" through
// the log interface Kelvane gets, one line a frame.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "core/retro_api.h"

namespace {

void *wrapped;

// The wrapped core's entry point NAME, as type T; exits if it has none.
template <typename T> T entry(const char *name)
{
    if (!wrapped) {
        const char *path = getenv("KELVANE_WRAPPED_CORE");
        wrapped = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!wrapped) {
            fprintf(stderr, "kodi_virtual_mouse_core: cannot load KELVANE_WRAPPED_CORE=%s: %s\n",
                    path ? path : "(unset)", path ? dlerror() : "");
            exit(1);
        }
    }
    void *symbol = dlsym(wrapped, name);
    if (!symbol) {
        fprintf(stderr, "kodi_virtual_mouse_core: the wrapped core has no %s\n", name);
        exit(1);
    }
    return reinterpret_cast<T>(symbol);
}
#define CALL(name, ...) entry<decltype(&name)>(#name)(__VA_ARGS__)

retro_environment_t environ_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;
unsigned frame;

bool wrapped_environment(unsigned cmd, void *data)
{
    const bool ok = environ_cb(cmd, data);
    if (ok && cmd == RETRO_ENVIRONMENT_GET_LOG_INTERFACE)
        log_cb = static_cast<retro_log_callback *>(data)->log;
    return ok;
}

// Kelvane's absolute pointer for the centre of pixel (x, y) of its 640x480 frame.
int16_t absolute(unsigned pixel, unsigned size)
{
    return static_cast<int16_t>(static_cast<int>((2 * pixel + 1) * 32767 / size) - 32767);
}

// The Mouse Mode list's button, then its "Virtual Mouse" entry, each
// pressed in one frame and released in the next.
struct Step {
    unsigned x, y;
    bool left;
};
const Step steps[] = {{0, 0, false}, {300, 46, true}, {300, 46, false}, {300, 104, true}, {300, 104, false}};
constexpr unsigned scripted_frames = sizeof steps / sizeof steps[0];

int16_t wrapped_input_state(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (frame > scripted_frames)
        return input_state_cb(port, device, index, id);
    const Step &step = steps[frame - 1];
    if (port == 0 && device == RETRO_DEVICE_POINTER && index == 0 && id == RETRO_DEVICE_ID_POINTER_X)
        return absolute(step.x, 640);
    if (port == 0 && device == RETRO_DEVICE_POINTER && index == 0 && id == RETRO_DEVICE_ID_POINTER_Y)
        return absolute(step.y, 480);
    if (port == 0 && device == RETRO_DEVICE_MOUSE && index == 0 && id == RETRO_DEVICE_ID_MOUSE_LEFT)
        return step.left;
    return 0;
}

}  // namespace

RETRO_API void retro_set_environment(retro_environment_t cb)
{
    environ_cb = cb;
    CALL(retro_set_environment, wrapped_environment);
}
RETRO_API void retro_set_input_state(retro_input_state_t cb)
{
    input_state_cb = cb;
    CALL(retro_set_input_state, wrapped_input_state);
}
RETRO_API void retro_run(void)
{
    ++frame;
    CALL(retro_run);
    if (log_cb)
        log_cb(RETRO_LOG_INFO, "wrapper frame=%u\n", frame);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { CALL(retro_set_video_refresh, cb); }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb) { CALL(retro_set_audio_sample, cb); }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb)
{
    CALL(retro_set_audio_sample_batch, cb);
}
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { CALL(retro_set_input_poll, cb); }
RETRO_API void retro_init(void) { CALL(retro_init); }
RETRO_API void retro_deinit(void) { CALL(retro_deinit); }
RETRO_API unsigned retro_api_version(void) { return CALL(retro_api_version); }
RETRO_API void retro_get_system_info(struct retro_system_info *info) { CALL(retro_get_system_info, info); }
RETRO_API void retro_get_system_av_info(struct retro_system_av_info *info)
{
    CALL(retro_get_system_av_info, info);
}
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device)
{
    CALL(retro_set_controller_port_device, port, device);
}
RETRO_API void retro_reset(void) { CALL(retro_reset); }
RETRO_API size_t retro_serialize_size(void) { return CALL(retro_serialize_size); }
RETRO_API bool retro_serialize(void *data, size_t size) { return CALL(retro_serialize, data, size); }
RETRO_API bool retro_unserialize(const void *data, size_t size) { return CALL(retro_unserialize, data, size); }
RETRO_API void retro_cheat_reset(void) { CALL(retro_cheat_reset); }
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char *code)
{
    CALL(retro_cheat_set, index, enabled, code);
}
RETRO_API bool retro_load_game(const struct retro_game_info *game) { return CALL(retro_load_game, game); }
RETRO_API bool retro_load_game_special(unsigned type, const struct retro_game_info *info, size_t num)
{
    return CALL(retro_load_game_special, type, info, num);
}
RETRO_API void retro_unload_game(void) { CALL(retro_unload_game); }
RETRO_API unsigned retro_get_region(void) { return CALL(retro_get_region); }
RETRO_API void *retro_get_memory_data(unsigned id) { return CALL(retro_get_memory_data, id); }
RETRO_API size_t retro_get_memory_size(unsigned id) { return CALL(retro_get_memory_size, id); }
