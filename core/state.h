// The core's module-level state: the host callbacks, the audio/video
// description and the single record that owns the surface, the font record
// and the GUI context. One instance of each, zero at library load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/retro_abi.h"
#include "gui/nk.h"

struct Retro_Surface;
struct Retro_Font;

// retro_system_av_info with its geometry and timing members flattened, so the
// fields read as av.base_width and av.fps. Same layout, passed to the host as is.
struct av_info {
    unsigned base_width;
    unsigned base_height;
    unsigned max_width;
    unsigned max_height;
    float aspect_ratio;
    double fps;
    double sample_rate;
};
static_assert(sizeof(av_info) == sizeof(retro_system_av_info));
static_assert(offsetof(av_info, aspect_ratio) == offsetof(retro_system_av_info, geometry.aspect_ratio));
static_assert(offsetof(av_info, fps) == offsetof(retro_system_av_info, timing.fps));
static_assert(offsetof(av_info, sample_rate) == offsetof(retro_system_av_info, timing.sample_rate));

struct Retro_State {
    Retro_Surface *surface;
    Retro_Font *font;
    struct nk_context ctx;
};

extern Retro_State retro;
extern av_info av;
extern av_info av_prev;

extern retro_environment_t environ_cb;
extern retro_video_refresh_t video_cb;
extern retro_audio_sample_batch_t audio_batch_cb;
extern retro_input_poll_t input_poll_cb;
extern retro_input_state_t input_state_cb;
extern retro_log_printf_t log_cb;
extern retro_perf_get_time_usec_t time_cb;
