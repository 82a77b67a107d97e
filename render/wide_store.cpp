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
// Single words up to a 32-byte boundary, then four aligned stores a turn:
// as fast as the C library's memset on frames in and out of the caches.
// Registers only, no vector on the stack, which 64-bit Windows would not
// align to 32 bytes.
__attribute__((target("avx2"))) void fill_avx2(uint32_t *p, int n, uint32_t word)
{
    uint32_t *end = p + n;
    while (p < end && (reinterpret_cast<uintptr_t>(p) & 31) != 0)
        *p++ = word;
    const __m256i v = _mm256_set1_epi32(static_cast<int>(word));
    for (; end - p >= 32; p += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(p), v);
        _mm256_store_si256(reinterpret_cast<__m256i *>(p + 8), v);
        _mm256_store_si256(reinterpret_cast<__m256i *>(p + 16), v);
        _mm256_store_si256(reinterpret_cast<__m256i *>(p + 24), v);
    }
    for (; end - p >= 8; p += 8)
        _mm256_store_si256(reinterpret_cast<__m256i *>(p), v);
    while (p < end)
        *p++ = word;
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
