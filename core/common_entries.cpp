// The entry points Kelvane and Kelvane Probe have alike: the callback setters,
// the description of av, shut-down and the ones that do nothing.
#include <cstring>

#include "core/retro_api.h"
#include "core/state.h"
#include "gui/context.h"
#include "render/band_plan.h"
#include "render/surface.h"

// Stored without a check, and audio_step calls audio_batch_cb without testing it, so the host must
// set that one before frames run.
void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }
// Dropped, since audio_step sends its sound in batches through audio_batch_cb.
void retro_set_audio_sample(retro_audio_sample_t cb) { (void)cb; }
void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }

void retro_get_system_av_info(struct retro_system_av_info *info)
{
    // A raw copy, so the flat fields of av must keep the size, order and padding of
    // retro_system_av_info.
    memcpy(info, &av, sizeof(*info));
}

bool retro_load_game_special(unsigned game_type, const struct retro_game_info *info, size_t num_info)
{
    (void)game_type;
    (void)info;
    (void)num_info;
    return false;
}

// The surface and the GUI outlive an unload; retro_deinit or the next retro_load_game releases
// them.
void retro_unload_game(void) {}
void retro_reset(void)
{
    // Nothing of the frame before a reset is kept.
    if (retro.surface)
        nk_retro_forget_frame(retro.surface);
}

void retro_deinit(void)
{
    // Context first and font last, the order retro_load_game also keeps.
    gui_release_context();
    if (retro.surface) {
        Retro_FreeSurface(retro.surface);
        // Cleared so that a later load, reset or second shut-down doesn't touch the freed surface.
        retro.surface = nullptr;
    }
    gui_release_font();
}

unsigned retro_api_version(void) { return RETRO_API_VERSION; }
unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
bool retro_serialize(void *data, size_t size)
{
    (void)data;
    (void)size;
    // Matches retro_serialize_size, which reports 0 bytes.
    return false;
}
bool retro_unserialize(const void *data, size_t size)
{
    (void)data;
    (void)size;
    return false;
}
void *retro_get_memory_data(unsigned id)
{
    (void)id;
    return nullptr;
}
size_t retro_get_memory_size(unsigned id)
{
    (void)id;
    return 0;
}
void retro_cheat_reset(void) {}
void retro_cheat_set(unsigned index, bool enabled, const char *code)
{
    (void)index;
    (void)enabled;
    (void)code;
}
