// The soak run's in-process host: answers port 0's mouse, pointer, joypad and
// analog from the frame's planned input, every other input with sparse noise,
// offers a clock the run controls, and records what one retro_run handed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/retro_abi.h"

// What port 0's pointing devices report during one frame.
struct PortInput {
    int16_t mouse_x, mouse_y;  // relative motion
    bool mouse_left, mouse_middle, mouse_right;
    bool wheel_up, wheel_down;
    int16_t pointer_x, pointer_y;  // first touch, -32767..32767 across the screen
    uint8_t fingers;               // touches held, 0..3
    uint16_t joypad;               // bit n set: joypad id n held
    int16_t analog[2][2];          // [stick][axis]
};

// Everything one retro_run sent to the host.
struct FrameRecord {
    int video_calls;
    const void *video_data;
    unsigned video_width, video_height;
    size_t video_pitch;
    int audio_batches;
    size_t audio_frames;
    bool audio_silent;
    int variable_update_queries;  // command 17
    int av_commands;              // commands 32 and 37
    unsigned av_command;          // the last of them
    retro_system_av_info av_reported;
    int change_lines;  // log lines that report a geometry or timing change
    int other_lines;
};

struct SoakHost {
    PortInput input;
    uint64_t noise_seed;  // changes every frame, so the noise does too
    retro_time_t clock;
    retro_keyboard_event_t keyboard;
    FrameRecord frame;
};

// Installs the host's callbacks into the core; call before retro_init.
void soak_host_attach(SoakHost *host);
// Empties the record before the next retro_run.
void soak_host_begin_frame(SoakHost *host);
