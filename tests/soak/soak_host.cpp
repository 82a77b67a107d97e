/*
 * Gives the core a set of libretro callbacks that answer its questions from a SoakHost and write
 * down what it sends back. soak_host_attach points g_host at the caller's object and then
 * registers the callbacks. For each frame the caller fills in the input, seed and clock, empties
 * the record with soak_host_begin_frame and runs the core, whose calls land in g_host->frame.
 */
#include "soak_host.h"

#include <cstring>

#include "core/retro_api.h"

namespace {

// The callbacks take no user argument, so they reach the host through this pointer and use it
// unchecked.
SoakHost *g_host;

const char CHANGE_PREFIX[] = "[KELVANE] Resolution changed ";

void host_log(enum retro_log_level level, const char *fmt, ...)
{
    (void)level;
    // The change line is recognised by its format; nothing needs the text.
    if (strncmp(fmt, CHANGE_PREFIX, sizeof CHANGE_PREFIX - 1) == 0)
        ++g_host->frame.change_lines;
    else
        ++g_host->frame.other_lines;
}

retro_time_t host_clock() { return g_host->clock; }

bool host_env(unsigned cmd, void *data)
{
    FrameRecord &f = g_host->frame;
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        ++f.variable_update_queries;
        *static_cast<bool *>(data) = false;
        return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        ++f.av_commands;
        f.av_command = cmd;
        // A geometry command passes only the leading part of the full AV structure, so copying the
        // full size would read past it; the timing fields then keep what they held.
        memcpy(&f.av_reported, data,
               cmd == RETRO_ENVIRONMENT_SET_GEOMETRY ? sizeof(retro_game_geometry) : sizeof(retro_system_av_info));
        return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = host_log;
        return true;
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE:
        // Zeroing first leaves the other function pointers null; the clock is the one service
        // offered.
        memset(data, 0, sizeof(retro_perf_callback));
        static_cast<retro_perf_callback *>(data)->get_time_usec = host_clock;
        return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        g_host->keyboard = static_cast<const retro_keyboard_callback *>(data)->callback;
        return true;
    default:
        return true;
    }
}

void host_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    FrameRecord &f = g_host->frame;
    ++f.video_calls;
    f.video_data = data;
    f.video_width = width;
    f.video_height = height;
    f.video_pitch = pitch;
}

size_t host_audio(const int16_t *data, size_t frames)
{
    FrameRecord &f = g_host->frame;
    ++f.audio_batches;
    f.audio_frames = frames;
    // Samples are interleaved stereo, hence twice the frame count. One nonzero sample clears the
    // flag for the rest of the frame, across batches.
    for (size_t i = 0; i < frames * 2; ++i)
        f.audio_silent &= data[i] == 0;
    return frames;
}

uint64_t mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// About one input in forty is on; its value covers the whole 16-bit range.
int16_t noise(unsigned port, unsigned device, unsigned index, unsigned id)
{
    // The answer depends only on the seed and the four arguments, so repeated reads within a frame
    // agree.
    const uint64_t h = mix(g_host->noise_seed ^ mix((uint64_t(port) << 48) | (uint64_t(device) << 32) |
                                                    (uint64_t(index) << 16) | id));
    if (h % 40 != 0)
        return 0;
    return static_cast<int16_t>(h >> 48);
}

int16_t port0(unsigned device, unsigned index, unsigned id)
{
    const PortInput &in = g_host->input;
    switch (device) {
    case RETRO_DEVICE_MOUSE:
        switch (id) {
        case RETRO_DEVICE_ID_MOUSE_X: return in.mouse_x;
        case RETRO_DEVICE_ID_MOUSE_Y: return in.mouse_y;
        case RETRO_DEVICE_ID_MOUSE_LEFT: return in.mouse_left;
        case RETRO_DEVICE_ID_MOUSE_RIGHT: return in.mouse_right;
        case RETRO_DEVICE_ID_MOUSE_MIDDLE: return in.mouse_middle;
        case RETRO_DEVICE_ID_MOUSE_WHEELUP: return in.wheel_up;
        case RETRO_DEVICE_ID_MOUSE_WHEELDOWN: return in.wheel_down;
        default: return noise(0, device, index, id);
        }
    case RETRO_DEVICE_POINTER:
        // With two fingers held, indexes 0 and 1 read as pressed and index 2 does not.
        if (id == RETRO_DEVICE_ID_POINTER_PRESSED)
            return index < in.fingers;
        if (id == RETRO_DEVICE_ID_POINTER_COUNT)
            return in.fingers;
        if (index == 0 && id == RETRO_DEVICE_ID_POINTER_X)
            return in.pointer_x;
        if (index == 0 && id == RETRO_DEVICE_ID_POINTER_Y)
            return in.pointer_y;
        return noise(0, device, index, id);
    case RETRO_DEVICE_JOYPAD:
        // With joypad 0x0009, ids 0 and 3 read 1 and the other ids below 16 read 0.
        return id < 16 ? (in.joypad >> id) & 1 : noise(0, device, index, id);
    case RETRO_DEVICE_ANALOG:
        return index < 2 && id < 2 ? in.analog[index][id] : noise(0, device, index, id);
    default:
        return noise(0, device, index, id);
    }
}

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    return port == 0 ? port0(device, index, id) : noise(port, device, index, id);
}

}  // namespace

void soak_host_attach(SoakHost *host)
{
    // Must come first, since a core may call the environment callback while it is being
    // registered.
    g_host = host;
    retro_set_environment(host_env);
    retro_set_video_refresh(host_video);
    retro_set_audio_sample(nullptr);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_poll(nullptr);
    retro_set_input_state(host_input);
}

void soak_host_begin_frame(SoakHost *host)
{
    host->frame = FrameRecord{};
    // host_audio can only clear this flag, so it has to start true; a frame without audio counts
    // as silent.
    host->frame.audio_silent = true;
}
