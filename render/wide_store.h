// Runs of one 32-bit word: the clear, the boxes and the long spans. The
// widest stores the CPU has are chosen once, on the first long run; every
// choice stores the same words, so frames are the same whichever runs.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gfx {

enum class StoreWidth : uint8_t {
    portable,  // std::fill_n as the compiler vectorises it (16 bytes on x86-64)
    avx2,      // 32-byte aligned stores, x86 with AVX2 only
};

// The widest this CPU and build can run.
StoreWidth widest_store_width();
// The width in use; a width the CPU cannot run falls back to portable.
StoreWidth store_width();
void use_store_width(StoreWidth width);

// Runs this long or longer go to the chosen wide loop; shorter ones are
// quicker as a few plain stores than as a call.
constexpr int kLongRun = 16;

using FillWordsFn = void (*)(uint32_t *p, int n, uint32_t word);
extern FillWordsFn fill_long_run;

inline void fill_words(uint32_t *p, int n, uint32_t word)
{
    if (n >= kLongRun)
        fill_long_run(p, n, word);
    else
        std::fill_n(p, n, word);
}

}  // namespace gfx
