// The only file that knows the CPU: x86 builds by g++ or clang get AVX2,
// AVX-512 and rep stos paths behind CPUID checks and choose between them by
// timing; every other build runs the portable loop alone.
#include "render/wide_store.h"

#include <cstddef>
#include <iterator>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KELVANE_X86_FILLS 1
#include <cpuid.h>
#include <immintrin.h>
#include <x86intrin.h>
#endif

namespace gfx {

namespace {

void fill_portable(uint32_t *p, int n, uint32_t word) { std::fill_n(p, n, word); }

#ifdef KELVANE_X86_FILLS
// The vector loops: aligned stores four at a turn between the first and the
// last vector boundary, one unaligned store over each end, so short spans
// cost a handful of stores. Overlapping stores write the same word twice,
// which is harmless. The stores run in address order, the tail last: a
// store far ahead of the others upsets the streaming of large frames
// (2048 x 2048 ran ~8 % slower). Registers only, no vector on the stack,
// which 64-bit Windows would not align to 32 or 64 bytes.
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

__attribute__((target("avx512f"))) void fill_avx512(uint32_t *p, int n, uint32_t word)
{
    if (n < 16) {
        std::fill_n(p, n, word);
        return;
    }
    const __m512i v = _mm512_set1_epi32(static_cast<int>(word));
    uint32_t *end = p + n;
    _mm512_storeu_si512(p, v);
    auto *q = reinterpret_cast<uint32_t *>((reinterpret_cast<uintptr_t>(p) + 64) & ~uintptr_t{63});
    auto *last = reinterpret_cast<uint32_t *>(reinterpret_cast<uintptr_t>(end) & ~uintptr_t{63});
    for (; last - q >= 64; q += 64) {
        _mm512_store_si512(q, v);
        _mm512_store_si512(q + 16, v);
        _mm512_store_si512(q + 32, v);
        _mm512_store_si512(q + 48, v);
    }
    for (; q < last; q += 16)
        _mm512_store_si512(q, v);
    _mm512_storeu_si512(end - 16, v);
}

// GNU asm that g++, clang and MinGW all take: rdi/rcx/rax (edi/ecx/eax on
// i686) are named as operands, so the compiler saves them where the ABI
// wants (rdi on 64-bit Windows); both ABIs keep the direction flag clear.
template <FillWordsFn below>
void fill_rep_stos(uint32_t *p, int n, uint32_t word)
{
    if (n < kRepStosFrom) {
        below(p, n, word);
        return;
    }
    size_t count = static_cast<size_t>(n);
    __asm__ volatile("rep stosl" : "+D"(p), "+c"(count) : "a"(word) : "memory");
}

uint64_t xgetbv0()
{
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (uint64_t{hi} << 32) | lo;
}

FillCpu read_cpu()
{
    FillCpu cpu{};
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return cpu;
    const bool avx = (c & bit_AVX) != 0;
    // The CPU may have the registers while the OS does not save them on a
    // task switch; XCR0 says which it does: bits 1-2 the SSE and AVX state,
    // 5-7 the AVX-512 mask registers and the upper ZMM halves.
    const uint64_t xcr0 = (c & bit_OSXSAVE) ? xgetbv0() : 0;
    const bool ymm_saved = (xcr0 & 0x06) == 0x06, zmm_saved = ymm_saved && (xcr0 & 0xE0) == 0xE0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return cpu;
    cpu.avx2 = avx && ymm_saved && (b & (1u << 5));
    cpu.avx512 = avx && zmm_saved && (b & (1u << 16));
    cpu.erms = (b & (1u << 9)) != 0;
    cpu.fsrm = (d & (1u << 4)) != 0;
    return cpu;
}
#else
FillCpu read_cpu() { return FillCpu{}; }
#endif

FillPath current = FillPath::portable;
// Read on first use into plain globals: a function's static would bring in
// the C++ runtime's guard calls for a value that is the same every time.
FillCpu cpu_read;
bool cpu_known = false;

FillWordsFn fill_for(FillPath path)
{
#ifdef KELVANE_X86_FILLS
    const FillCpu cpu = fill_cpu();
    switch (path) {
    case FillPath::avx2:
        return fill_avx2;
    case FillPath::avx512:
        return fill_avx512;
    case FillPath::rep_stos:
        // Short runs go to the widest vector loop there is.
        return cpu.avx512 ? fill_rep_stos<fill_avx512>
               : cpu.avx2 ? fill_rep_stos<fill_avx2>
                          : fill_rep_stos<fill_portable>;
    case FillPath::portable:
        break;
    }
#endif
    (void)path;
    return fill_portable;
}

// The first long run picks the path, then hands over to it.
void fill_first_run(uint32_t *p, int n, uint32_t word)
{
    use_fill_path(fastest_fill_path());
    fill_long_run(p, n, word);
}

#ifdef KELVANE_X86_FILLS
// 64 KB stays in L2 as the drawing's bands do, and out of L1. One round
// fills it whole (a clear, past kRepStosFrom), then in spans of box and row
// lengths at shifting alignments: about 2 us a round for a vector path, 10
// for the portable loop, so all the rounds take well under a millisecond.
constexpr int kCalibrationWords = 16 * 1024;
constexpr int kCalibrationRounds = 11;
constexpr int kCalibrationSpans[] = {16, 40, 120, 474, 640, 2048, 8192};
// Static, not allocated: the timing runs inside a draw, which allocates
// nothing.
uint32_t calibration_buf[kCalibrationWords];

uint64_t time_round(FillWordsFn fill)
{
    uint32_t *buf = calibration_buf;
    constexpr uint32_t kWord = 0x1E1E1EFFu;
    const uint64_t start = __rdtsc();
    fill(buf, kCalibrationWords, kWord);
    int at = 1;
    for (int i = 0;; ++i) {
        const int n = kCalibrationSpans[i % int(std::size(kCalibrationSpans))];
        if (at + n > kCalibrationWords)
            break;
        fill(buf + at, n, kWord);
        at += n + 1 + i % 3;
    }
    return __rdtsc() - start;
}
#endif

}  // namespace

FillWordsFn fill_long_run = fill_first_run;

FillCpu fill_cpu()
{
    if (!cpu_known) {
        cpu_read = read_cpu();
        cpu_known = true;
    }
    return cpu_read;
}

bool can_run(FillPath path)
{
    const FillCpu cpu = fill_cpu();
    switch (path) {
    case FillPath::avx2:
        return cpu.avx2;
    case FillPath::avx512:
        return cpu.avx512;
    case FillPath::rep_stos:
        return cpu.erms;
    case FillPath::portable:
        break;
    }
    return true;
}

FillPath fastest_fill_path()
{
#ifdef KELVANE_X86_FILLS
    // Each path fills once untimed (the pages, the caches, the wide units'
    // power-up), then the rounds take turns, so a burst of noise hits every
    // path alike, and each path keeps its quickest round.
    uint64_t best[std::size(kFillPaths)];
    for (size_t i = 0; i < std::size(kFillPaths); ++i) {
        best[i] = UINT64_MAX;
        if (can_run(kFillPaths[i]))
            time_round(fill_for(kFillPaths[i]));
    }
    for (int round = 0; round < kCalibrationRounds; ++round)
        for (size_t i = 0; i < std::size(kFillPaths); ++i)
            if (can_run(kFillPaths[i]))
                best[i] = std::min(best[i], time_round(fill_for(kFillPaths[i])));
    // In the order of kFillPaths, a path has to beat the one so far by 5 %:
    // near-ties then go the same way each time, and a wider unit, which may
    // slow the clock on some CPUs, has to pay for itself.
    size_t pick = 0;
    for (size_t i = 1; i < std::size(kFillPaths); ++i)
        if (can_run(kFillPaths[i]) && best[i] * 100 < best[pick] * 95)
            pick = i;
    return kFillPaths[pick];
#else
    return FillPath::portable;
#endif
}

FillPath fill_path()
{
    if (fill_long_run == fill_first_run)
        use_fill_path(fastest_fill_path());
    return current;
}

const char *fill_path_name(FillPath path)
{
    switch (path) {
    case FillPath::avx2:
        return "avx2";
    case FillPath::avx512:
        return "avx512";
    case FillPath::rep_stos:
        return "rep stosd";
    case FillPath::portable:
        break;
    }
    return "portable";
}

void use_fill_path(FillPath path)
{
    if (!can_run(path))
        path = FillPath::portable;
    current = path;
    fill_long_run = fill_for(path);
}

}  // namespace gfx
