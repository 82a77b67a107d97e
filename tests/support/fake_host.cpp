/*
 * Plays the frontend for the core: the callbacks append what they are given to the current host's
 * records and answer from that host's settings. They carry no user pointer, so they find the host
 * through one file-wide pointer, which attach() sets. A host must therefore be attached before the
 * core calls back, and only one is current at a time.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/retro_api.h"

namespace {
FakeHost *g_host;

void host_log(enum retro_log_level level, const char *fmt, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    g_host->logs.push_back({static_cast<int>(level), buf});
}

retro_time_t host_clock() { return g_host->clock; }

bool host_env(unsigned cmd, void *data)
{
    FakeHost &h = *g_host;
    FakeHost::Env e{cmd, {}};
    // SET_GEOMETRY passes only the geometry, the first member of retro_system_av_info, so copying
    // the full size would read past it; the timing then stays zero.
    if (cmd == RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO || cmd == RETRO_ENVIRONMENT_SET_GEOMETRY)
        memcpy(&e.av, data, cmd == RETRO_ENVIRONMENT_SET_GEOMETRY ? sizeof(e.av.geometry) : sizeof(e.av));
    // Recorded before the refusal check, so refused commands appear in env too.
    h.env.push_back(e);
    if (h.refused.count(cmd))
        return false;
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = host_log;
        return true;
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE:
        static_cast<retro_perf_callback *>(data)->get_time_usec = h.null_time_usec ? nullptr : host_clock;
        return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        h.keyboard = static_cast<const retro_keyboard_callback *>(data)->callback;
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        h.descriptors = static_cast<const retro_input_descriptor *>(data);
        return true;
    default:
        return true;
    }
}

void host_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    // The first pixel is copied now because the buffer may be redrawn later; a null frame records
    // 0.
    g_host->video.push_back({data, width, height, pitch, data ? *static_cast<const uint32_t *>(data) : 0});
}

size_t host_audio(const int16_t *data, size_t frames)
{
    for (size_t i = 0; i < frames * 2; ++i)
        g_host->audio_silent &= data[i] == 0;
    g_host->audio.push_back(frames);
    return frames;
}

// Saves positions, not times: {3, 0} means three commands and no input query came before this
// poll.
void host_poll(void) { g_host->polls.push_back({g_host->env.size(), g_host->queries}); }

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    ++g_host->queries;
    return g_host->input ? g_host->input(port, device, index, id) : 0;
}
}  // namespace

void FakeHost::attach()
{
    // Set first: retro_set_environment may call host_env at once, which dereferences it.
    g_host = this;
    retro_set_environment(host_env);
    retro_set_video_refresh(host_video);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_state(host_input);
    retro_set_audio_sample(nullptr);
    retro_set_input_poll(offers_poll ? host_poll : nullptr);
}

std::vector<unsigned> FakeHost::commands() const
{
    std::vector<unsigned> out;
    for (const Env &e : env)
        out.push_back(e.cmd);
    return out;
}

// Settings such as refused, clock and input stay, as do the keyboard callback and descriptors.
void FakeHost::clear_records()
{
    env.clear();
    logs.clear();
    video.clear();
    audio.clear();
    audio_silent = true;
    polls.clear();
    queries = 0;
}

FakeHost &fake_host()
{
    static FakeHost host;
    return host;
}
