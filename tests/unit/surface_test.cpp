/*
 * Checks surface creation against exact values: geometry, pixel format, zeroed pixels, and the
 * outcome when one of its allocations fails. The tests share no state; each creates its own
 * surfaces and releases them with Retro_FreeSurface. Null checks use ASSERT, which ends the test
 * before a null surface is dereferenced, while field checks use EXPECT so that one mismatch
 * doesn't hide the next.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "alloc_hook.h"
#include "render/surface.h"

namespace {

TEST(Surface, NewSurfaceIsZeroedWithWholeClip)
{
    Retro_Surface *s = Retro_CreateRGBSurface32(640, 480);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 480);
    // Pitch counts bytes: 640 pixels * 4 bytes = 2560, so rows have no padding and the flat index
    // below reaches each pixel.
    EXPECT_EQ(s->pitch, 2560);
    EXPECT_EQ(s->clip_rect.x, 0);
    EXPECT_EQ(s->clip_rect.y, 0);
    EXPECT_EQ(s->clip_rect.w, 640);
    EXPECT_EQ(s->clip_rect.h, 480);
    const auto *p = static_cast<const uint32_t *>(s->pixels);
    for (int i = 0; i < 640 * 480; ++i)
        ASSERT_EQ(p[i], 0u) << "pixel " << i;
    Retro_FreeSurface(s);
}

TEST(Surface, FormatDescribesXrgb8888)
{
    Retro_Surface *s = Retro_CreateRGBSurface32(3, 2);
    ASSERT_NE(s, nullptr);
    const Retro_PixelFormat *f = s->format;
    EXPECT_EQ(f->bits_per_pixel, 32);
    EXPECT_EQ(f->bytes_per_pixel, 4);
    // The OR is 0 only if all four losses are 0, meaning each channel keeps its full 8 bits.
    EXPECT_EQ(f->r_loss | f->g_loss | f->b_loss | f->a_loss, 0);
    EXPECT_EQ(f->r_shift, 16);
    EXPECT_EQ(f->g_shift, 8);
    EXPECT_EQ(f->b_shift, 0);
    EXPECT_EQ(f->a_shift, 24);
    // Each mask is 0xFF moved up by its shift, here 0xFF << 16.
    EXPECT_EQ(f->r_mask, 0x00FF0000u);
    EXPECT_EQ(f->g_mask, 0x0000FF00u);
    EXPECT_EQ(f->b_mask, 0x000000FFu);
    EXPECT_EQ(f->a_mask, 0xFF000000u);
    EXPECT_EQ(f->alpha, 255);
    ASSERT_NE(f->palette, nullptr);
    EXPECT_EQ(f->palette->ncolors, 256);
    Retro_FreeSurface(s);
}

TEST(Surface, RecreatingGivesNewSizeAndWholeClip)
{
    Retro_Surface *s = Retro_CreateRGBSurface32(640, 480);
    ASSERT_NE(s, nullptr);
    // Dirties the clip and first pixel so that stale values would show if the next surface reused
    // this memory.
    s->clip_rect = Retro_Rect{5, 5, 10, 10};
    static_cast<uint32_t *>(s->pixels)[0] = 0xFFFFFFFFu;
    Retro_FreeSurface(s);
    s = Retro_CreateRGBSurface32(2048, 256);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pitch, 8192);
    EXPECT_EQ(s->clip_rect.w, 2048);
    EXPECT_EQ(s->clip_rect.h, 256);
    EXPECT_EQ(static_cast<uint32_t *>(s->pixels)[0], 0u);
    Retro_FreeSurface(s);
}

// Each allocation of the surface fails in turn: the step's message reaches
// standard output and nothing of the attempt stays allocated (ASan's leak
// check sees the rest).
TEST(Surface, AllocationFailureAtEachBlock)
{
    struct Case {
        long nth;
        const char *message;
    } cases[] = {
        {1, "tex surface failed"},
        {2, "tex format failed"},
        {3, "tex format palette failed"},
        {4, ""},  // the colour table: never read, so the surface still works
        {5, "failed alloc pixels\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nth);
        testing::internal::CaptureStdout();
        Retro_Surface *s;
        {
            // The hook lives only in this inner block, around the creation call alone.
            alloc_hook::FailNth fail(c.nth);
            s = Retro_CreateRGBSurface32(16, 16);
        }
        // Pushes buffered output into the capture before it is compared, newline included.
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        if (c.nth == 4) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->format->palette->colors, nullptr);
            Retro_FreeSurface(s);
        } else {
            EXPECT_EQ(s, nullptr);
        }
    }
}

}  // namespace
