// Silent stereo audio, paced by av.sample_rate / av.fps with the fraction carried.
#pragma once

#include <cstdint>

// 2048 interleaved stereo frames; zero for the library's whole life.
extern int16_t audio_buffer[4096];
// Frames owed to the host; between frames only a fraction in [0, 1).
extern double audio_remain;

// Hands this frame's batch to audio_batch_cb: one call, at most 2048 frames.
void audio_step(void);
