// The only file that knows the CPU: x86 builds by g++ or clang get an AVX2
// loop behind a CPUID check, every other build the portable loop alone.
#include "render/wide_store.h"

#include <cstddef>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KELVANE_X86_AVX2 1
#include <immintrin.h>
#endif

namespace gfx {

namespace {

void fill_portable(uint32_t *p, int n, uint32_t word) { std::fill_n(p, n, word); }

#ifdef KELVANE_X86_AVX2
// Aligned stores four at a turn between the first and the last 32-byte
// boundary, one unaligned store over each end: as fast as the C library's
// memset on frames in and out of the caches, and short spans cost a handful
// of stores. Overlapping stores write the same word twice, which is harmless.
// The stores run in address order, the tail last: a store far ahead of the
// others upsets the streaming of large frames (2048 x 2048 ran ~8 % slower).
// Registers only, no vector on the stack, which 64-bit Windows would not
// align to 32 bytes.
__attribute__((target("avx2"))) void fill_avx2(uint32_t *p, int n, uint32_t word)
{
    if (n < 8) {
        std::fill_n(p, n, word);
        return;
    }
    const __m256i v = _mm256_set1_epi32(static_cast<int>(word));
    uint32_t *end = p + n;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    auto *q = reinterpret_cast<uint32_t *>((reinterpret_cast<uintptr_t>(p) + 32) & ~uintptr_t{31});
    auto *last = reinterpret_cast<uint32_t *>(reinterpret_cast<uintptr_t>(end) & ~uintptr_t{31});
    for (; last - q >= 32; q += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(q), v);
        _mm256_store_si256(reinterpret_cast<__m256i *>(q + 8), v);
        _mm256_store_si256(reinterpret_cast<__m256i *>(q + 16), v);
        _mm256_store_si256(reinterpret_cast<__m256i *>(q + 24), v);
    }
    for (; q < last; q += 8)
        _mm256_store_si256(reinterpret_cast<__m256i *>(q), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(end - 8), v);
}

bool cpu_has_avx2() { return __builtin_cpu_supports("avx2"); }
#else
bool cpu_has_avx2() { return false; }
#endif

StoreWidth current = StoreWidth::portable;

FillWordsFn fill_for(StoreWidth width)
{
#ifdef KELVANE_X86_AVX2
    if (width == StoreWidth::avx2)
        return fill_avx2;
#endif
    (void)width;
    return fill_portable;
}

// The first long run picks the width, then hands over to it.
void fill_first_run(uint32_t *p, int n, uint32_t word)
{
    use_store_width(widest_store_width());
    fill_long_run(p, n, word);
}

}  // namespace

FillWordsFn fill_long_run = fill_first_run;

StoreWidth widest_store_width() { return cpu_has_avx2() ? StoreWidth::avx2 : StoreWidth::portable; }

StoreWidth store_width()
{
    if (fill_long_run == fill_first_run)
        use_store_width(widest_store_width());
    return current;
}

void use_store_width(StoreWidth width)
{
    if (width == StoreWidth::avx2 && !cpu_has_avx2())
        width = StoreWidth::portable;
    current = width;
    fill_long_run = fill_for(width);
}

}  // namespace gfx
