// The frame's clear may paint the first command along with it; whatever it
// does, the frame must come out as a plain boxColor clear and a full walk.
#include <gtest/gtest.h>

#include <vector>

#include "render/font.h"
#include "render/nk_render.h"
#include "render/primitives.h"
#include "test_font.h"
#include "test_surface.h"

namespace {

constexpr int kW = 40, kH = 30;
constexpr uint32_t kClear = 0x1E1E1EFFu;

struct FirstBox {
    short x, y;
    unsigned short w, h, rounding;
    nk_byte alpha;
};

struct Case {
    const char *name;
    FirstBox first;
    Retro_Rect clip;  // left by the previous frame
    uint32_t clear;
    int drawn;  // commands the clear paints itself
};

// One window whose background is the list's first command, reshaped to the
// case, then commands that blend across its edges and past the surface's, so
// a pixel cleared or painted wrongly shows in what they leave.
struct Frame {
    Retro_Font font{};
    nk_context ctx{};

    explicit Frame(const FirstBox &first)
    {
        init_test_font(&font);
        nk_init_default(&ctx, &font.user_font);
        ctx.style.window.fixed_background = nk_style_item_color(nk_rgba(45, 45, 45, first.alpha));
        nk_begin(&ctx, "clear", nk_rect(5, 4, 20, 15), NK_WINDOW_NO_SCROLLBAR);
        nk_command_buffer *canvas = nk_window_get_canvas(&ctx);
        canvas->use_clipping = NK_CLIPPING_OFF;
        nk_push_scissor(canvas, nk_rect(-8192, -8192, 16384, 16384));
        nk_fill_rect(canvas, nk_rect(-3, 2, 30, 9), 0, nk_rgba(200, 100, 50, 128));
        nk_fill_rect(canvas, nk_rect(20, 12, 30, 30), 0, nk_rgba(10, 220, 90, 77));
        nk_stroke_line(canvas, 0, 29, 39, 0, 1, nk_rgba(255, 255, 255, 200));
        nk_end(&ctx);
        auto *cmd = const_cast<nk_command *>(nk__begin(&ctx));
        if (cmd->type == NK_COMMAND_RECT_FILLED) {
            auto *r = reinterpret_cast<nk_command_rect_filled *>(cmd);
            r->x = first.x;
            r->y = first.y;
            r->w = first.w;
            r->h = first.h;
            r->rounding = first.rounding;
        }
    }
    ~Frame() { nk_free(&ctx); }
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;
};

// What the last frame left: a different word in every pixel.
void last_frame(TestSurface &t, const Retro_Rect &clip)
{
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            t.at(x, y) = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | uint32_t(x * y);
    t.clip(clip.x, clip.y, clip.w, clip.h);
}

std::vector<uint32_t> words(const TestSurface &t)
{
    const auto *p = static_cast<const uint32_t *>(t.s->pixels);
    return std::vector<uint32_t>(p, p + kW * kH);
}

TEST(FrameClear, SamePixelsAsAPlainClearAndAFullWalk)
{
    constexpr Retro_Rect kWhole{0, 0, kW, kH};
    const Case cases[] = {
        {"inside the surface", {5, 4, 20, 15, 0, 255}, kWhole, kClear, 1},
        {"past every edge of the surface", {-5, -3, 60, 50, 0, 255}, kWhole, kClear, 1},
        {"cut to the last frame's clip", {5, 4, 20, 15, 0, 255}, {8, 6, 20, 12}, kClear, 1},
        {"outside the last frame's clip", {25, 20, 5, 5, 0, 255}, {0, 0, 10, 10}, kClear, 0},
        {"one pixel", {7, 7, 0, 0, 0, 255}, kWhole, kClear, 1},
        {"one row", {3, 5, 10, 0, 0, 255}, kWhole, kClear, 1},
        {"width wrapping past 16 bits", {10, 2, 65530, 5, 0, 255}, kWhole, kClear, 1},
        {"rounded corners blend", {5, 4, 20, 15, 4, 255}, kWhole, kClear, 0},
        {"translucent", {5, 4, 20, 15, 0, 128}, kWhole, kClear, 0},
        {"translucent clear", {5, 4, 20, 15, 0, 255}, kWhole, 0x1E1E1E80u, 0},
        {"a scissor comes first", {5, 4, 20, 15, 0, 0}, kWhole, kClear, 0},
        {"empty clip", {5, 4, 20, 15, 0, 255}, {0, 0, 0, kH}, kClear, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame(c.first);
        TestSurface plain(kW, kH), fast(kW, kH);
        last_frame(plain, c.clip);
        last_frame(fast, c.clip);

        gfx::boxColor(plain.s, 0, 0, kW, kH, c.clear);
        nk_retro_draw_commands(plain.s, &frame.ctx);

        const int drawn = nk_retro_clear(fast.s, &frame.ctx, c.clear);
        nk_retro_draw_commands(fast.s, &frame.ctx, drawn);

        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(words(fast), words(plain));
    }
}

TEST(FrameClear, EmptyListIsAPlainClear)
{
    Retro_Font font{};
    font.user_font.userdata.ptr = &font;
    font.user_font.width = test_glyph_width;
    nk_context ctx{};
    nk_init_default(&ctx, &font.user_font);
    TestSurface plain(kW, kH), fast(kW, kH);
    last_frame(plain, {2, 3, 30, 20});
    last_frame(fast, {2, 3, 30, 20});
    gfx::boxColor(plain.s, 0, 0, kW, kH, kClear);
    EXPECT_EQ(nk_retro_clear(fast.s, &ctx, kClear), 0);
    EXPECT_EQ(words(fast), words(plain));
    nk_free(&ctx);
}

}  // namespace
