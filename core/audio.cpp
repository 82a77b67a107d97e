#include "core/audio.h"

#include "core/state.h"

int16_t audio_buffer[4096];
double audio_remain;

void audio_step(void)
{
    audio_remain += av.sample_rate / av.fps;
    // Whole frames above the buffer's capacity are dropped, not carried.
    const unsigned n = audio_remain > 2048.0 ? 2048u : static_cast<unsigned>(audio_remain);
    audio_batch_cb(audio_buffer, n);
    audio_remain -= static_cast<double>(static_cast<uint64_t>(audio_remain));
}
