// What both fuzz targets' hosts check of the core, as a strict frontend
// would: each environment command only from the entry point that may send
// it, and what it hands over well formed; every frame, audio batch and log
// line within its ranges; and after each retro_run one poll before the
// first query, one frame and one audio batch, at the size the core
// describes.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/retro_api.h"

#define HOST_CHECK(cond)                                                                            \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            fprintf(stderr, "host check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);          \
            abort();                                                                                \
        }                                                                                           \
    } while (0)

// KELVANE_FUZZ_TRACE=1 prints what a script does, to read a crashing input.
#define TRACE(...)                                                                                  \
    do {                                                                                            \
        if (frame_contract::tracing)                                                                \
            fprintf(stderr, __VA_ARGS__);                                                           \
    } while (0)

namespace frame_contract {

inline bool tracing;

// The entry point the host is inside, for the commands each may send.
enum class Inside { Nothing, SetEnvironment, Init, Load, Run };

inline void check_geometry(const retro_game_geometry &g)
{
    HOST_CHECK(g.base_width >= 256 && g.base_width <= 2048);
    HOST_CHECK(g.base_height >= 256 && g.base_height <= 2048);
    HOST_CHECK(g.max_width == 2048 && g.max_height == 2048);
    HOST_CHECK(std::isfinite(g.aspect_ratio) && g.aspect_ratio > 0.0f);
}

inline void check_av(const retro_system_av_info &av)
{
    check_geometry(av.geometry);
    HOST_CHECK(av.timing.fps >= 5.0 && av.timing.fps <= 1000.0);
    HOST_CHECK(av.timing.sample_rate >= 100.0 && av.timing.sample_rate <= 96000.0);
}

// The log callback: whole lines at the two levels the core uses.
inline void host_log(enum retro_log_level level, const char *fmt, ...)
{
    HOST_CHECK(level == RETRO_LOG_INFO || level == RETRO_LOG_ERROR);
    char line[512];
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    HOST_CHECK(n > 0 && line[n < 511 ? n - 1 : 510] == '\n');
}

// What the host hands over for the commands that ask: the log function and
// the clock (either may be null) and whether the variables changed; the
// keyboard callback the core sends goes to *keyboard.
struct Answers {
    retro_log_printf_t log;
    retro_perf_get_time_usec_t clock;
    bool variables_updated;
    retro_keyboard_event_t *keyboard;
};

inline void answer_command(unsigned cmd, void *data, const Answers &a)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = a.log;
        break;
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE: {
        auto *perf = static_cast<retro_perf_callback *>(data);
        memset(perf, 0, sizeof *perf);
        perf->get_time_usec = a.clock;
        break;
    }
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        *a.keyboard = static_cast<const retro_keyboard_callback *>(data)->callback;
        break;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool *>(data) = a.variables_updated;
        break;
    }
}

// What one retro_run handed over.
struct Frame {
    unsigned video_calls;
    unsigned audio_calls;
    unsigned polls;
    unsigned queries;
    unsigned video_width;
    unsigned video_height;
};

// What the host's callbacks know: the entry point it is inside, this
// frame's record and the script's clock. One session per process, as the
// core has one instance.
struct Session {
    Inside inside;
    Frame frame;
    retro_time_t clock;
};
inline Session session;

// The clock the host offers, read only within a frame.
inline retro_time_t clock(void)
{
    HOST_CHECK(session.inside == Inside::Run);
    return session.clock;
}

// Where a command may come from and what it must carry; the host answers it
// afterwards as it chooses.
inline void check_command(unsigned cmd, const void *data)
{
    const Inside inside = session.inside;
    HOST_CHECK(data != nullptr);
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        HOST_CHECK(inside == Inside::SetEnvironment);
        HOST_CHECK(*static_cast<const bool *>(data));
        break;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE:
        HOST_CHECK(inside == Inside::Init);
        break;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        HOST_CHECK(inside == Inside::Init);
        HOST_CHECK(static_cast<const retro_keyboard_callback *>(data)->callback != nullptr);
        break;
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: {
        HOST_CHECK(inside == Inside::Init);
        const auto *ports = static_cast<const retro_controller_info *>(data);
        unsigned p = 0;
        for (; ports[p].types || ports[p].num_types; ++p) {
            HOST_CHECK(p < 8);
            for (unsigned t = 0; t < ports[p].num_types; ++t)
                HOST_CHECK(strlen(ports[p].types[t].desc) > 0);
        }
        break;
    }
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS: {
        // The table may live only for this call, so it is read here.
        HOST_CHECK(inside == Inside::Init);
        const auto *rows = static_cast<const retro_input_descriptor *>(data);
        unsigned r = 0;
        for (; rows[r].description; ++r) {
            HOST_CHECK(r < 64);
            HOST_CHECK(rows[r].port == 0 && rows[r].device <= 6 && strlen(rows[r].description) > 0);
        }
        break;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        HOST_CHECK(inside == Inside::Load);
        HOST_CHECK(*static_cast<const unsigned *>(data) == RETRO_PIXEL_FORMAT_XRGB8888);
        break;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        HOST_CHECK(inside == Inside::Run);
        break;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
        HOST_CHECK(inside == Inside::Run);
        check_av(*static_cast<const retro_system_av_info *>(data));
        break;
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        HOST_CHECK(inside == Inside::Run);
        check_geometry(*static_cast<const retro_game_geometry *>(data));
        break;
    default:
        HOST_CHECK(!"a command the core does not send");
    }
}

inline void video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    HOST_CHECK(session.inside == Inside::Run);
    HOST_CHECK(data != nullptr);
    HOST_CHECK(width >= 256 && width <= 2048 && height >= 256 && height <= 2048);
    HOST_CHECK(pitch == static_cast<size_t>(width) * 4);
    // The first and the last pixel: ASan objects if the block is smaller.
    const auto *pixels = static_cast<const volatile uint32_t *>(data);
    (void)pixels[0];
    (void)pixels[static_cast<size_t>(width) * height - 1];
    Frame &f = session.frame;
    ++f.video_calls;
    f.video_width = width;
    f.video_height = height;
}

inline size_t audio(const int16_t *data, size_t frames)
{
    HOST_CHECK(session.inside == Inside::Run);
    HOST_CHECK(frames <= 2048);
    for (size_t i = 0; i < frames * 2; ++i)
        HOST_CHECK(data[i] == 0);
    ++session.frame.audio_calls;
    return frames;
}

inline void audio_sample(int16_t, int16_t) { HOST_CHECK(!"the core sends audio in batches"); }

// One poll per frame, before the first query: strict hosts refresh input only there.
inline void poll(void)
{
    HOST_CHECK(session.inside == Inside::Run);
    HOST_CHECK(session.frame.queries == 0);
    ++session.frame.polls;
}

// Checks a query; returns how many came before it in this frame.
inline unsigned query(unsigned port, unsigned device, unsigned index, unsigned id)
{
    HOST_CHECK(session.inside == Inside::Run);
    HOST_CHECK(port < 4 && device >= RETRO_DEVICE_JOYPAD && device <= RETRO_DEVICE_POINTER && index < 10);
    HOST_CHECK(id < 512);
    HOST_CHECK(session.frame.polls == 1);
    return session.frame.queries++;
}

// The host's callbacks, the environment first as the API has it; the
// environment answers and the input state are the target's own.
inline void set_callbacks(retro_environment_t environment, retro_input_state_t input_state)
{
    session.inside = Inside::SetEnvironment;
    retro_set_environment(environment);
    session.inside = Inside::Nothing;
    retro_set_video_refresh(video);
    retro_set_audio_sample(audio_sample);
    retro_set_audio_sample_batch(audio);
    retro_set_input_poll(poll);
    retro_set_input_state(input_state);
}

// One retro_run, checked: every frame is handed over, at the size the core
// describes.
inline retro_system_av_info run(void)
{
    session.frame = Frame{};
    session.inside = Inside::Run;
    retro_run();
    session.inside = Inside::Nothing;
    const Frame &f = session.frame;
    HOST_CHECK(f.video_calls == 1 && f.audio_calls == 1 && f.polls == 1);
    retro_system_av_info av;
    retro_get_system_av_info(&av);
    check_av(av);
    HOST_CHECK(av.geometry.base_width == f.video_width && av.geometry.base_height == f.video_height);
    return av;
}

}  // namespace frame_contract
