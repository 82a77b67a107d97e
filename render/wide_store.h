// Runs of one 32-bit word: the clear, the boxes and the long spans. The
// fastest fill this CPU has is chosen once, on the first long run; every
// path stores the same words, so frames are the same whichever runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gfx {

enum class FillPath : uint8_t {
    portable,  // std::fill_n as the compiler vectorises it (16 bytes on x86-64)
    avx2,      // 32-byte aligned stores, x86 with AVX2 only
    avx512,    // 64-byte aligned stores, x86 with AVX-512F enabled by the OS
    rep_stos,  // rep stosd for runs of kRepStosFrom words on, the widest vector loop below; x86 with ERMS
};
constexpr FillPath kFillPaths[] = {FillPath::portable, FillPath::avx2, FillPath::avx512, FillPath::rep_stos};

// rep stos pays a start-up cost of a few hundred cycles before it streams;
// from 8192 words (32 KB) on it keeps up with the vector loops in and out
// of L2, below that it falls behind (by about 5 % at 2048 words and 13 % at
// 1024 on an AMD EPYC with ERMS and FSRM).
constexpr int kRepStosFrom = 8192;

// What the CPU reports, read once; all false off x86.
struct FillCpu {
    bool avx2, avx512, erms, fsrm;
};
FillCpu fill_cpu();

// Whether this CPU and build can run the path.
bool can_run(FillPath path);
// Times each path this CPU can run on a small buffer and returns the
// quickest; a wider path has to win clearly to be taken.
FillPath fastest_fill_path();
// The path in use, chosen on the first call or the first long run.
FillPath fill_path();
const char *fill_path_name(FillPath path);
inline const char *fill_path_name() { return fill_path_name(fill_path()); }
// Forces a path; one the CPU cannot run falls back to portable.
void use_fill_path(FillPath path);

// Runs this long or longer go to the chosen wide loop; shorter ones are
// quicker as a few plain stores than as a call.
constexpr int kLongRun = 16;

using FillWordsFn = void (*)(uint32_t *p, int n, uint32_t word);
extern FillWordsFn fill_long_run;

// A short run as two to four 16-byte stores that overlap where n is not a
// multiple of four, or one to three words: a handful of stores with no loop,
// where std::fill_n's vector loop spends more on its start and its tail than
// on its stores. Overlapping stores write the same word twice.
inline void fill_short_run(uint32_t *p, int n, uint32_t word)
{
    if (n >= 4) {
        const uint32_t four[4] = {word, word, word, word};
        memcpy(p, four, sizeof four);
        memcpy(p + n - 4, four, sizeof four);
        if (n > 8) {
            memcpy(p + 4, four, sizeof four);
            memcpy(p + n - 8, four, sizeof four);
        }
    } else if (n > 0) {
        p[0] = word;
        p[n - 1] = word;
        p[n / 2] = word;
    }
}

inline void fill_words(uint32_t *p, int n, uint32_t word)
{
    if (n >= kLongRun)
        fill_long_run(p, n, word);
    else
        fill_short_run(p, n, word);
}

}  // namespace gfx
