#include "core/state.h"

#include "core/services.h"

Retro_State retro;
av_info av;
av_info av_prev;

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_batch_t audio_batch_cb;
// Null until the host sets it; a frame then polls nothing.
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
// Lines logged before retro_init chooses the host's log still go somewhere.
retro_log_printf_t log_cb = fallback_log;
retro_perf_get_time_usec_t time_cb = cpu_features_get_time_usec;
