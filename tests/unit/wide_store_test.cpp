// Runs of one word at every length and alignment around the wide loops'
// edges and around where rep stos takes over: each fill path writes the run
// and not one word beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/wide_store.h"

namespace {

// Every path is forced in turn; one this CPU cannot run must fall back to
// portable. The line printed says which paths really ran, so a machine
// without one of them shows it.
TEST(WideStore, EveryPathWritesEveryLengthAndAlignmentAndNothingBeside)
{
    constexpr uint32_t kGuard = 0xDEADBEEFu, kWord = 0xFF123456u;
    constexpr int kAlign = 16, kSide = 16;  // 64 bytes: one AVX-512 store
    std::vector<int> lengths;
    for (int n = 0; n <= 140; ++n)
        lengths.push_back(n);
    for (const int n : {1000, 2048, gfx::kRepStosFrom - 17, gfx::kRepStosFrom - 1, gfx::kRepStosFrom,
                        gfx::kRepStosFrom + 1, gfx::kRepStosFrom + 63})
        lengths.push_back(n);
    // 64-byte aligned storage, so offset walks every alignment.
    alignas(64) static uint32_t buf[kSide + kAlign + gfx::kRepStosFrom + 64 + kSide];

    const gfx::FillPath chosen = gfx::fill_path();
    std::string ran;
    for (const gfx::FillPath path : gfx::kFillPaths) {
        gfx::use_fill_path(path);
        const gfx::FillPath running = gfx::fill_path();
        EXPECT_EQ(running, gfx::can_run(path) ? path : gfx::FillPath::portable) << gfx::fill_path_name(path);
        if (running == path)
            ran += std::string(ran.empty() ? "" : ", ") + gfx::fill_path_name(path);
        for (int offset = 0; offset < kAlign; ++offset)
            for (const int n : lengths) {
                const int begin = kSide + offset, end = begin + n;
                std::fill(buf, buf + end + kSide, kGuard);
                gfx::fill_words(buf + begin, n, kWord);
                for (int i = 0; i < end + kSide; ++i)
                    ASSERT_EQ(buf[i], i >= begin && i < end ? kWord : kGuard)
                        << gfx::fill_path_name(path) << ", offset " << offset << ", n " << n << ", word " << i;
            }
    }
    const gfx::FillPath fastest = gfx::fastest_fill_path();
    printf("fill paths run: %s; the timing picks %s\n", ran.c_str(), gfx::fill_path_name(fastest));
    EXPECT_TRUE(gfx::can_run(fastest)) << gfx::fill_path_name(fastest);
    gfx::use_fill_path(chosen);
}

}  // namespace
