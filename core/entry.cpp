// Every exported entry point except retro_run: callback setters, the static
// descriptions, start-up, content-less loading and shut-down.
#include <cstring>

#include "core/retro_api.h"
#include "core/services.h"
#include "core/state.h"
#include "gui/context.h"
#include "input/descriptors.h"
#include "input/keyboard.h"
#include "render/surface.h"

namespace {

const retro_controller_description controllers[] = {
    {"Joypad", RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0)},
};

// The host walks this list until it meets an entry with null types, so the zero row has to stay
// last. One port is described, with a single controller type.
const retro_controller_info ports[] = {
    {controllers, 1},
    {nullptr, 0},
};

// Leaves av and av_prev identical, so change_step reports nothing and keeps the surface until
// something edits av afterwards.
void write_default_av(void)
{
    av.base_width = 640;
    av.base_height = 480;
    av.max_width = 2048;
    av.max_height = 2048;
    av.aspect_ratio = 4.0f / 3.0f;
    av.fps = 60.0;
    av.sample_rate = 44100.0;
    // Raw copy: the change step compares the records byte for byte.
    memcpy(&av_prev, &av, sizeof(av));
}

}  // namespace

void retro_set_environment(retro_environment_t cb)
{
    // Stored without a null check and called at once. retro_init, retro_load_game and change_step
    // all call through it, so this setter has to run before them.
    environ_cb = cb;
    bool no_game = true;
    environ_cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
}

void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof(*info));
    info->library_name = "Kelvane";
    info->library_version = KELVANE_VERSION;
    info->valid_extensions = nullptr;
    info->need_fullpath = false;
    info->block_extract = true;
}

void retro_init(void)
{
    retro_log_callback logging{};
    // Both tests matter: a host may answer true yet leave the struct untouched, and the null log
    // pointer then selects fallback_log.
    if (environ_cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging) && logging.log)
        log_cb = logging.log;
    else
        log_cb = fallback_log;

    retro_perf_callback perf{};
    // If the host offers no clock, time_cb keeps the value it already had.
    if (environ_cb(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, &perf) && perf.get_time_usec)
        time_cb = perf.get_time_usec;

    environ_cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &kc);
    environ_cb(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info *>(ports));

    // The table lives only for this call, as the host must copy it.
    retro_input_descriptor descriptors[INP_INPUT_DESCRIPTOR_ROWS];
    inp_fill_input_descriptors(descriptors);
    environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors);
}

bool retro_load_game(const struct retro_game_info *game)
{
    (void)game;
    unsigned format = RETRO_PIXEL_FORMAT_XRGB8888;
    // A refusal returns before anything is released or reset, so an earlier load's surface and av
    // stay as they were.
    if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log_cb(RETRO_LOG_ERROR, "XRGB8888 is not supported.\n");
        return false;
    }
    write_default_av();

    // A host may load again without retro_deinit; what an earlier load made
    // is released first so nothing leaks or is owned twice.
    gui_release_context();
    gui_release_font();
    if (retro.surface) {
        Retro_FreeSurface(retro.surface);
        // Cleared at once because the steps below can fail: retro_run tests this pointer before
        // drawing, and retro_deinit would otherwise free it again.
        retro.surface = nullptr;
    }

    // The size must equal the base size in write_default_av. retro_run hands the host a pitch of
    // av.base_width * 4, here 2560 bytes, and change_step reallocates only when av differs from
    // av_prev.
    retro.surface = Retro_CreateRGBSurface32(640, 480);
    if (!retro.surface)
        return false;
    // If this fails the surface stays allocated until retro_deinit or the next load frees it.
    return gui_create();
}

void retro_set_controller_port_device(unsigned port, unsigned device)
{
    (void)port;
    (void)device;
}
size_t retro_serialize_size(void) { return 0; }
