// Runs of one word at every length and alignment around the wide loops'
// edges: each store width writes the run and not one word beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/wide_store.h"

namespace {

TEST(WideStore, EveryLengthAndAlignmentWritesTheRunAlone)
{
    constexpr uint32_t kGuard = 0xDEADBEEFu, kWord = 0xFF123456u;
    const gfx::StoreWidth widths[] = {gfx::StoreWidth::portable, gfx::widest_store_width()};
    for (const gfx::StoreWidth width : widths) {
        gfx::use_store_width(width);
        for (int offset = 0; offset < 8; ++offset)
            for (int n = 0; n <= 140; ++n) {
                // 32-byte aligned storage, so offset walks every alignment.
                alignas(32) uint32_t buf[8 + 160 + 8];
                std::fill(std::begin(buf), std::end(buf), kGuard);
                gfx::fill_words(buf + 8 + offset, n, kWord);
                for (int i = 0; i < int(std::size(buf)); ++i) {
                    const bool inside = i >= 8 + offset && i < 8 + offset + n;
                    ASSERT_EQ(buf[i], inside ? kWord : kGuard)
                        << "width " << int(width) << ", offset " << offset << ", n " << n << ", word " << i;
                }
            }
    }
    gfx::use_store_width(gfx::widest_store_width());
}

}  // namespace
