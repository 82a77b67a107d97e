// Random command lists drawn twice: with the renderer's shortcuts (the wide
// stores, the fused clear, glyph patterns, cached pie spans and arc points)
// and with the plain primitives (portable stores, a boxColor clear, a walk
// of every command, glyphs bit by bit, pies and arcs worked out per call). Every pixel must agree.
// make test runs a fixed seed; make soak runs many more lists with
// KELVANE_RENDER_DIFF_CASES and KELVANE_RENDER_DIFF_SEED.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/nk_render.h"
#include "render/primitives.h"
#include "render/shortcuts.h"
#include "render/wide_store.h"
#include "test_font.h"

namespace {

constexpr uint32_t kClear = 0x1E1E1EFFu;

uint64_t env_or(const char *name, uint64_t fallback)
{
    const char *v = getenv(name);
    return v && *v ? strtoull(v, nullptr, 0) : fallback;
}

struct Random {
    std::mt19937_64 gen;
    int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    bool chance(int percent) { return in(0, 99) < percent; }
    nk_color color()
    {
        const int kind = in(0, 9);
        const nk_byte a = kind < 5 ? 255 : kind < 7 ? nk_byte(in(1, 254)) : kind < 8 ? 0 : nk_byte(in(0, 255));
        if (kind == 9)
            return nk_rgba(0, 0, 0, 0);  // the transparent word of text
        return nk_rgba(in(0, 255), in(0, 255), in(0, 255), a);
    }
};

// One random list inside one window. The window's background is the list's
// first command, opaque more often than not so the clear paints it along.
struct RandomList {
    Retro_Font font{};
    nk_context ctx{};
    int w, h;

    RandomList(Random &rnd, int width, int height) : w(width), h(height)
    {
        init_test_font(&font);
        nk_init_default(&ctx, &font.user_font);
        const nk_color bg = rnd.chance(70) ? nk_rgba(45, 45, 45, 255) : rnd.color();
        ctx.style.window.fixed_background = nk_style_item_color(bg);
        nk_begin(&ctx, "diff", nk_rect(float(rnd.in(-20, w / 2)), float(rnd.in(-20, h / 2)), float(rnd.in(1, w + 40)),
                                       float(rnd.in(1, h + 40))),
                 NK_WINDOW_NO_SCROLLBAR);
        nk_command_buffer *canvas = nk_window_get_canvas(&ctx);
        canvas->use_clipping = NK_CLIPPING_OFF;
        const int commands = rnd.in(0, 60);
        for (int i = 0; i < commands; ++i)
            push_one(rnd, canvas);
        nk_end(&ctx);
    }
    ~RandomList() { nk_free(&ctx); }
    RandomList(const RandomList &) = delete;
    RandomList &operator=(const RandomList &) = delete;

    // Mostly on and around the surface, now and then far off or near the
    // 16-bit edge, where cached pie spans must give way to the plain fill.
    float coord(Random &rnd, int size)
    {
        const int kind = rnd.in(0, 19);
        if (kind == 0)
            return float(rnd.in(-32768, 32767));
        if (kind == 1)
            return float(rnd.chance(50) ? rnd.in(32700, 32767) : rnd.in(-32768, -32700));
        return float(rnd.in(-40, size + 40));
    }
    float extent(Random &rnd, int size) { return float(rnd.chance(80) ? rnd.in(0, 120) : rnd.in(0, size + 80)); }
    struct nk_rect rect(Random &rnd) { return nk_rect(coord(rnd, w), coord(rnd, h), extent(rnd, w), extent(rnd, h)); }

    void push_one(Random &rnd, nk_command_buffer *canvas)
    {
        switch (rnd.in(0, 9)) {
        case 0: {
            // A scissor partly off the surface, empty now and then, or the whole plane.
            const struct nk_rect r = rnd.chance(15) ? nk_rect(-8192, -8192, 16384, 16384) : rect(rnd);
            nk_push_scissor(canvas, r);
            break;
        }
        case 1:
        case 2:
            nk_fill_rect(canvas, rect(rnd), rnd.chance(50) ? 0.0f : float(rnd.in(1, 40)), rnd.color());
            break;
        case 3:
            nk_stroke_rect(canvas, rect(rnd), rnd.chance(50) ? 0.0f : float(rnd.in(1, 40)), float(rnd.in(1, 3)),
                           rnd.color());
            break;
        case 4:
            nk_fill_circle(canvas, rect(rnd), rnd.color());
            break;
        case 5:
            nk_stroke_line(canvas, coord(rnd, w), coord(rnd, h), coord(rnd, w), coord(rnd, h), float(rnd.in(1, 3)),
                           rnd.color());
            break;
        case 6:
            nk_fill_triangle(canvas, coord(rnd, w), coord(rnd, h), coord(rnd, w), coord(rnd, h), coord(rnd, w),
                             coord(rnd, h), rnd.color());
            break;
        default: {
            char text[64];
            const int len = rnd.in(0, 63);
            for (int i = 0; i < len; ++i)
                text[i] = char(rnd.chance(80) ? rnd.in(0x20, 0x7E) : rnd.in(0, 255));
            struct nk_rect r = rect(rnd);
            r.w = float(8 * len + rnd.in(0, 8));
            nk_draw_text(canvas, r, text, len, &font.user_font, rnd.color(), rnd.color());
            break;
        }
        }
    }
};

struct Surface {
    Retro_Surface *s;
    Surface(int w, int h) : s(Retro_CreateRGBSurface32(w, h)) {}
    ~Surface() { Retro_FreeSurface(s); }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    const uint32_t *words() const { return static_cast<const uint32_t *>(s->pixels); }
};

void draw_fast(Retro_Surface *s, nk_context *ctx, gfx::FillPath path)
{
    gfx::use_fill_path(path);
    gfx::shortcuts = gfx::Shortcuts{};
    const int drawn = nk_retro_clear(s, ctx, kClear);
    nk_retro_draw_commands(s, ctx, drawn);
}

void draw_plain(Retro_Surface *s, nk_context *ctx)
{
    gfx::use_fill_path(gfx::FillPath::portable);
    gfx::shortcuts = gfx::Shortcuts{false, false, false};
    gfx::boxColor(s, 0, 0, int16_t(s->w), int16_t(s->h), kClear);
    nk_retro_draw_commands(s, ctx, 0);
    gfx::shortcuts = gfx::Shortcuts{};
}

// "" when both surfaces hold the same words, else where they first differ.
std::string first_difference(const Surface &a, const Surface &b)
{
    const size_t n = size_t(a.s->w) * size_t(a.s->h);
    if (memcmp(a.words(), b.words(), n * 4) == 0)
        return "";
    size_t i = 0;
    while (a.words()[i] == b.words()[i])
        ++i;
    char buf[96];
    snprintf(buf, sizeof buf, "(%zu, %zu): %08X with shortcuts, %08X plain", i % size_t(a.s->w), i / size_t(a.s->w),
             a.words()[i], b.words()[i]);
    return buf;
}

// Mostly small frames, which many lists cover quickly, and a few of the
// largest and the thinnest the window allows.
void pick_size(Random &rnd, int index, int *w, int *h)
{
    static const int kEdges[][2] = {{2048, 2048}, {2048, 1}, {1, 2048}, {2048, 97}};
    if (index % 16 == 5) {
        const auto &e = kEdges[(index / 16) % 4];
        *w = e[0];
        *h = e[1];
        return;
    }
    *w = rnd.in(1, 320);
    *h = rnd.in(1, 240);
}

TEST(RenderDiff, RandomListsDrawTheSameWithAndWithoutShortcuts)
{
    const uint64_t seed = env_or("KELVANE_RENDER_DIFF_SEED", 11);
    const int cases = int(env_or("KELVANE_RENDER_DIFF_CASES", 120));
    Random rnd{std::mt19937_64(seed)};
    const gfx::FillPath chosen = gfx::fill_path();
    for (int c = 0; c < cases; ++c) {
        // The fast side takes the fill paths in turn (one the CPU cannot run
        // draws as portable); c / 16 shifts the turn so that the large
        // frames, every 16th list, take each path too.
        const gfx::FillPath path = gfx::kFillPaths[size_t(c + c / 16) % std::size(gfx::kFillPaths)];
        int w, h;
        pick_size(rnd, c, &w, &h);
        RandomList list(rnd, w, h);
        // The scissor of one frame persists into the next, so both start
        // from the same random one, inside the surface as a scissor leaves it.
        // The second fast pass draws pies from spans the first one cached.
        const int cx = rnd.in(0, w - 1), cy = rnd.in(0, h - 1);
        const Retro_Rect start_clip{int16_t(cx), int16_t(cy), uint16_t(rnd.in(0, w - cx)), uint16_t(rnd.in(0, h - cy))};
        Surface fast(w, h), plain(w, h);
        ASSERT_TRUE(fast.s && plain.s);
        for (int pass = 0; pass < 2; ++pass) {
            fast.s->clip_rect = plain.s->clip_rect = rnd.chance(50) ? start_clip : Retro_Rect{0, 0, uint16_t(w), uint16_t(h)};
            const Retro_Rect clip = fast.s->clip_rect;
            draw_fast(fast.s, &list.ctx, path);
            draw_plain(plain.s, &list.ctx);
            ASSERT_EQ(first_difference(fast, plain), "")
                << "seed " << seed << ", list " << c << ", pass " << pass << ", " << w << "x" << h << ", clip " << clip.x
                << "," << clip.y << " " << clip.w << "x" << clip.h << ", fill " << gfx::fill_path_name(path);
        }
    }
    gfx::use_fill_path(chosen);
}

}  // namespace
