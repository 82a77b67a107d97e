// Random command lists drawn twice: with the renderer's shortcuts (the wide
// stores, the fused clear, glyph patterns, cached pie spans and arc points,
// the frame drawn in bands of rows) and with the plain primitives (portable
// stores, a boxColor clear, one walk of every command, glyphs bit by bit,
// pies and arcs worked out per call). Every pixel must agree. Sequences of
// frames, one small change apart, are drawn with damage (only the rows that
// changed drawn again) and whole.
// make test runs a fixed seed; make soak runs many more lists with
// KELVANE_RENDER_DIFF_CASES and KELVANE_RENDER_DIFF_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "input/cursor.h"
#include "render/band_plan.h"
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
    bool bands_only;

    // Without the outlines that keep a frame in one pass when `bands_only`.
    RandomList(Random &rnd, int width, int height, bool bands_only = false)
        : w(width), h(height), bands_only(bands_only)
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
        switch (rnd.in(0, 12)) {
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
        case 7: {
            const float t = float(rnd.in(1, 3));
            if (bands_only || rnd.chance(50))
                nk_stroke_curve(canvas, coord(rnd, w), coord(rnd, h), coord(rnd, w), coord(rnd, h), coord(rnd, w),
                                coord(rnd, h), coord(rnd, w), coord(rnd, h), t, rnd.color());
            else
                nk_stroke_circle(canvas, rect(rnd), t, rnd.color());
            break;
        }
        case 8: {
            // Polygons and polylines; now and then the outline of Wu lines,
            // which the banded frame leaves to the one-pass walk.
            float points[2 * 8];
            const int n = rnd.in(1, 8);
            for (int i = 0; i < n; ++i) {
                points[2 * i] = coord(rnd, w);
                points[2 * i + 1] = coord(rnd, h);
            }
            const int kind = rnd.in(0, bands_only ? 7 : 9);
            if (kind < 4)
                nk_fill_polygon(canvas, points, n, rnd.color());
            else if (kind < 8)
                nk_stroke_polyline(canvas, points, n, float(rnd.in(1, 3)), rnd.color());
            else
                nk_stroke_triangle(canvas, points[0], points[1], coord(rnd, w), coord(rnd, h), coord(rnd, w),
                                   coord(rnd, h), 1.0f, rnd.color());
            break;
        }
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

// With the fill path given, in bands of band_rows rows, or as the renderer
// draws a frame of that size for 0.
void draw_fast(Retro_Surface *s, nk_context *ctx, gfx::FillPath path, int band_rows)
{
    gfx::use_fill_path(path);
    gfx::shortcuts = gfx::Shortcuts{};
    if (band_rows > 0) {
        gfx::shortcuts.band_bytes = band_rows * s->pitch;
        gfx::shortcuts.one_pass_bytes = 0;
    }
    nk_retro_draw_frame(s, ctx, kClear);
    gfx::shortcuts = gfx::Shortcuts{};
}

void draw_plain(Retro_Surface *s, nk_context *ctx)
{
    gfx::use_fill_path(gfx::FillPath::portable);
    gfx::shortcuts = gfx::Shortcuts{false, false, false, false, 0, 0};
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

// The traps of drawing in bands, each with its own list on a small frame:
// whatever the band size, the frame must equal the one drawn in one pass.
TEST(RenderDiff, BandEdgesThroughGlyphsCornersAndLines)
{
    Retro_Font font{};
    init_test_font(&font);
    using Push = void (*)(nk_command_buffer *, const nk_user_font *);
    const struct {
        const char *what;
        Push push;
    } cases[] = {
        {"a glyph culled by its clip, not by a band's; its rows below the clip drawn",
         [](nk_command_buffer *c, const nk_user_font *f) {
             nk_push_scissor(c, nk_rect(0, 0, 64, 13));
             nk_draw_text(c, nk_rect(4, 9, 60, 8), "Band", 4, f, nk_rgba(40, 40, 40, 255), nk_rgba(250, 250, 0, 255));
             nk_draw_text(c, nk_rect(6, 11, 60, 8), "edge", 4, f, nk_rgba(0, 0, 0, 0), nk_rgba(0, 200, 250, 255));
         }},
        {"translucent rounded boxes over one another",
         [](nk_command_buffer *c, const nk_user_font *) {
             nk_fill_rect(c, nk_rect(3, 2, 50, 30), 9, nk_rgba(200, 30, 30, 255));
             nk_fill_rect(c, nk_rect(8, 5, 40, 28), 12, nk_rgba(30, 200, 30, 120));
             nk_stroke_rect(c, nk_rect(2, 1, 52, 33), 10, 1, nk_rgba(250, 250, 250, 90));
         }},
        {"wide lines, a curve and a triangle across many bands",
         [](nk_command_buffer *c, const nk_user_font *) {
             nk_stroke_line(c, 2, 3, 60, 35, 3, nk_rgba(250, 100, 0, 160));
             nk_stroke_curve(c, 0, 30, 20, -10, 40, 60, 63, 5, 2, nk_rgba(0, 100, 250, 255));
             nk_fill_triangle(c, 30, 0, 63, 39, 1, 25, nk_rgba(90, 90, 250, 200));
         }},
        {"opaque boxes over an earlier text and a rounded box, painted after them",
         [](nk_command_buffer *c, const nk_user_font *f) {
             nk_fill_rect(c, nk_rect(0, 0, 64, 40), 8, nk_rgba(70, 70, 70, 255));
             nk_draw_text(c, nk_rect(2, 4, 60, 8), "under", 5, f, nk_rgba(10, 10, 10, 255), nk_rgba(255, 255, 255, 255));
             nk_fill_rect(c, nk_rect(10, 2, 30, 12), 0, nk_rgba(200, 0, 0, 255));
             nk_fill_rect(c, nk_rect(4, 20, 50, 15), 5, nk_rgba(0, 0, 200, 255));
             nk_fill_rect(c, nk_rect(20, 16, 8, 20), 0, nk_rgba(0, 200, 0, 255));
         }},
        {"a triangle outline, which keeps the frame in one pass",
         [](nk_command_buffer *c, const nk_user_font *) {
             nk_fill_rect(c, nk_rect(0, 10, 64, 20), 0, nk_rgba(60, 60, 60, 255));
             nk_stroke_triangle(c, 2, 2, 61, 20, 10, 37, 1, nk_rgba(255, 255, 255, 200));
         }},
        {"an anti-aliased circle outline, shaded a row past its box, which keeps the frame in one pass",
         [](nk_command_buffer *c, const nk_user_font *) {
             nk_stroke_circle(c, nk_rect(20, 11, 4, 3), 1, nk_rgba(255, 255, 255, 255));
             nk_stroke_circle(c, nk_rect(30, 20, 20, 9), 1, nk_rgba(250, 200, 0, 255));
         }},
    };
    for (const auto &test : cases) {
        nk_context ctx{};
        nk_init_default(&ctx, &font.user_font);
        ASSERT_TRUE(nk_begin(&ctx, "bands", nk_rect(0, 0, 64, 40), NK_WINDOW_NO_SCROLLBAR));
        nk_command_buffer *canvas = nk_window_get_canvas(&ctx);
        canvas->use_clipping = NK_CLIPPING_OFF;
        test.push(canvas, &font.user_font);
        nk_end(&ctx);
        Surface plain(64, 40);
        draw_plain(plain.s, &ctx);
        for (const int band_rows : {1, 2, 3, 5, 7, 16}) {
            Surface fast(64, 40);
            draw_fast(fast.s, &ctx, gfx::fill_path(), band_rows);
            EXPECT_EQ(first_difference(fast, plain), "") << test.what << ", bands of " << band_rows << " rows";
        }
        nk_free(&ctx);
    }
}

// The spans of the boxes painted with the clear are kept from one frame to
// the next; frames one change apart, drawn in turn into one surface, must
// each come out as if drawn afresh, and so must a frame that goes back. A
// staircase of overlapping boxes makes more spans than are kept, which
// each band then works out for itself.
TEST(RenderDiff, FramesOneBoxApartDrawnInTurn)
{
    Retro_Font font{};
    init_test_font(&font);
    struct Boxes {
        const char *what;
        int dx, dy;      // the middle box's offset
        uint8_t red;     // its colour
        bool extra;      // one more box over the others
        float rounding;  // the lower box's corners
        int stairs;      // 16 x 16 boxes, each 2 columns right and a row down
    };
    const Boxes frames[] = {
        {"the first frame", 0, 0, 200, false, 0, 0},
        {"the same boxes again", 0, 0, 200, false, 0, 0},
        {"the middle box one column right", 1, 0, 200, false, 0, 0},
        {"the middle box one row down", 1, 1, 200, false, 0, 0},
        {"the middle box in another colour", 1, 1, 201, false, 0, 0},
        {"one box more", 1, 1, 201, true, 0, 0},
        {"the lower box rounded", 1, 1, 201, true, 4, 0},
        {"a staircase of boxes", 0, 0, 200, false, 0, 200},
        {"the staircase again", 0, 0, 200, false, 0, 200},
        {"back to the first frame", 0, 0, 200, false, 0, 0},
    };
    constexpr int W = 440, H = 240;
    Surface fast(W, H);
    for (const int band_rows : {0, 5}) {
        for (const Boxes &f : frames) {
            nk_context ctx{};
            nk_init_default(&ctx, &font.user_font);
            ASSERT_TRUE(nk_begin(&ctx, "boxes", nk_rect(0, 0, W, H), NK_WINDOW_NO_SCROLLBAR));
            nk_command_buffer *c = nk_window_get_canvas(&ctx);
            c->use_clipping = NK_CLIPPING_OFF;
            nk_fill_rect(c, nk_rect(4, 4, 80, 50), 0, nk_rgba(45, 45, 45, 255));
            nk_fill_rect(c, nk_rect(float(10 + f.dx), float(8 + f.dy), 40, 20), 0, nk_rgba(f.red, 30, 30, 255));
            nk_fill_rect(c, nk_rect(20, 30, 60, 20), f.rounding, nk_rgba(30, 30, 200, 255));
            if (f.extra)
                nk_fill_rect(c, nk_rect(30, 12, 30, 30), 0, nk_rgba(30, 200, 30, 255));
            for (int i = 0; i < f.stairs; ++i)
                nk_fill_rect(c, nk_rect(float(8 + 2 * i), float(i), 16, 16), 0,
                             nk_rgba(uint8_t(i * 37), uint8_t(i * 11), 90, 255));
            nk_end(&ctx);
            Surface plain(W, H);
            draw_plain(plain.s, &ctx);
            draw_fast(fast.s, &ctx, gfx::fill_path(), band_rows);
            EXPECT_EQ(first_difference(fast, plain), "") << f.what << ", bands of " << band_rows << " rows";
            nk_free(&ctx);
        }
    }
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
        // Bands are mostly a few rows, so that their edges cut through
        // glyphs, corners and lines.
        const int cx = rnd.in(0, w - 1), cy = rnd.in(0, h - 1);
        const Retro_Rect start_clip{int16_t(cx), int16_t(cy), uint16_t(rnd.in(0, w - cx)), uint16_t(rnd.in(0, h - cy))};
        Surface fast(w, h), plain(w, h);
        ASSERT_TRUE(fast.s && plain.s);
        for (int pass = 0; pass < 2; ++pass) {
            fast.s->clip_rect = plain.s->clip_rect = rnd.chance(50) ? start_clip : Retro_Rect{0, 0, uint16_t(w), uint16_t(h)};
            const Retro_Rect clip = fast.s->clip_rect;
            const int band_rows = rnd.chance(75) ? rnd.in(1, 24) : 0;
            draw_fast(fast.s, &list.ctx, path, band_rows);
            draw_plain(plain.s, &list.ctx);
            ASSERT_EQ(first_difference(fast, plain), "")
                << "seed " << seed << ", list " << c << ", pass " << pass << ", " << w << "x" << h << ", bands of "
                << band_rows << " rows, clip " << clip.x << "," << clip.y << " " << clip.w << "x" << clip.h
                << ", fill " << gfx::fill_path_name(path);
        }
    }
    gfx::use_fill_path(chosen);
}

}  // namespace

namespace {

// One small edit of a list's commands in place, as a user's frame changes
// from the one before: a colour, a move by a pixel or a few, a scissor
// grown or shrunk, a command gone (made a nop, its room kept).
struct Edit {
    int index;  // of the command, counted over the list
    int kind;   // 0 colour, 1 move, 2 gone
    int amount;
};

// A colour edit changes the green byte, a move one coordinate.
template <class Command, class Color, class Coord>
void edit_as(nk_command *cmd, const Edit &edit, Color color, Coord coord)
{
    Command &c = *reinterpret_cast<Command *>(cmd);
    if (edit.kind == 0) {
        nk_color &k = color(c);
        k.g = nk_byte(k.g + edit.amount);
    } else {
        short &v = coord(c);
        v = short(v + edit.amount);
    }
}

void apply_edit(nk_context *ctx, const Edit &edit)
{
    int n = 0;
    const nk_command *c;
    nk_foreach(c, ctx) ++n;
    if (n == 0)
        return;
    const int target = edit.index % n;
    int i = 0;
    nk_foreach(c, ctx)
    {
        if (i++ != target)
            continue;
        auto *cmd = const_cast<nk_command *>(c);
        if (edit.kind == 2 && cmd->type != NK_COMMAND_SCISSOR) {
            cmd->type = NK_COMMAND_NOP;
            return;
        }
        switch (cmd->type) {
        case NK_COMMAND_SCISSOR: {
            auto *r = reinterpret_cast<nk_command_scissor *>(cmd);
            if (edit.kind == 0)
                r->w = uint16_t(r->w + edit.amount);
            else
                r->y = short(r->y + edit.amount);
            break;
        }
        case NK_COMMAND_RECT_FILLED:
            edit_as<nk_command_rect_filled>(cmd, edit, [](auto &c) -> auto & { return c.color; },
                                            [](auto &c) -> auto & { return c.y; });
            break;
        case NK_COMMAND_RECT:
            edit_as<nk_command_rect>(cmd, edit, [](auto &c) -> auto & { return c.color; },
                                     [](auto &c) -> auto & { return c.x; });
            break;
        case NK_COMMAND_TEXT:
            edit_as<nk_command_text>(cmd, edit, [](auto &c) -> auto & { return c.foreground; },
                                     [](auto &c) -> auto & { return c.y; });
            break;
        case NK_COMMAND_LINE:
            edit_as<nk_command_line>(cmd, edit, [](auto &c) -> auto & { return c.color; },
                                     [](auto &c) -> auto & { return c.end.y; });
            break;
        case NK_COMMAND_CIRCLE_FILLED:
            edit_as<nk_command_circle_filled>(cmd, edit, [](auto &c) -> auto & { return c.color; },
                                              [](auto &c) -> auto & { return c.x; });
            break;
        case NK_COMMAND_TRIANGLE_FILLED:
            edit_as<nk_command_triangle_filled>(cmd, edit, [](auto &c) -> auto & { return c.color; },
                                                [](auto &c) -> auto & { return c.b.y; });
            break;
        case NK_COMMAND_POLYGON_FILLED:
            edit_as<nk_command_polygon_filled>(cmd, edit, [](auto &c) -> auto & { return c.color; },
                                               [](auto &c) -> auto & { return c.points[0].y; });
            break;
        default:
            break;
        }
        return;
    }
}

// Frames in a row into one surface, the renderer keeping what it drew
// between them, against the same frames drawn whole into another: every
// frame must come out the same, the cursor painted over both. From one
// frame to the next nothing may change, or a few edits come or go, the
// cursor moves, the list is another, the surfaces are made anew at another
// size, or the clip rectangle left by the last frame is cut short.
TEST(RenderDiff, RandomFrameSequencesDrawTheSameWithAndWithoutDamage)
{
    const uint64_t seed = env_or("KELVANE_RENDER_DIFF_SEED", 11);
    const int sequences = std::max(1, int(env_or("KELVANE_RENDER_DIFF_CASES", 120)) / 4);
    constexpr int kFrames = 12;
    Random rnd{std::mt19937_64(seed ^ 0x5EC5)};
    const gfx::FillPath chosen = gfx::fill_path();
    for (int q = 0; q < sequences; ++q) {
        const gfx::FillPath path = gfx::kFillPaths[size_t(q) % std::size(gfx::kFillPaths)];
        int w, h;
        pick_size(rnd, q, &w, &h);
        auto damaged = std::make_unique<Surface>(w, h), whole = std::make_unique<Surface>(w, h);
        uint64_t list_seed = rnd.gen();
        std::vector<Edit> edits;
        int cursor_x = rnd.in(-10, w), cursor_y = rnd.in(-10, h);
        const int damage_rows = rnd.in(1, 24);
        const int band_rows = rnd.chance(50) ? rnd.in(1, 24) : 0;
        // Most lists can be drawn in bands, which damage takes.
        const bool bands_only = rnd.chance(85);
        for (int f = 0; f < kFrames; ++f) {
            std::string change = "the first frame";
            if (f > 0) {
                const int kind = rnd.in(0, 19);
                if (kind < 5) {
                    change = "nothing";
                } else if (kind < 10) {
                    edits.push_back(Edit{rnd.in(0, 200), rnd.in(0, 2), rnd.chance(50) ? 1 : rnd.in(-9, 9)});
                    change = "an edit more";
                } else if (kind < 12 && !edits.empty()) {
                    edits.erase(edits.begin() + rnd.in(0, int(edits.size()) - 1));
                    change = "an edit less";
                } else if (kind < 13) {
                    cursor_x += rnd.in(-6, 6);
                    cursor_y += rnd.in(-6, 6);
                    change = "the cursor moved a few pixels";
                } else if (kind < 15) {
                    cursor_x = rnd.in(-20, w);
                    cursor_y = rnd.in(-20, h);
                    change = "the cursor moved far";
                } else if (kind < 16) {
                    list_seed = rnd.gen();
                    edits.clear();
                    change = "another list";
                } else if (kind < 17) {
                    pick_size(rnd, q + f, &w, &h);
                    damaged = std::make_unique<Surface>(w, h);
                    whole = std::make_unique<Surface>(w, h);
                    change = "new surfaces";
                } else if (kind < 18) {
                    const int cx = rnd.in(0, w - 1), cy = rnd.in(0, h - 1);
                    damaged->s->clip_rect = whole->s->clip_rect =
                        Retro_Rect{int16_t(cx), int16_t(cy), uint16_t(rnd.in(0, w - cx)), uint16_t(rnd.in(0, h - cy))};
                    change = "a clip cut short";
                } else {
                    change = "the cursor off the surface";
                    cursor_x = rnd.chance(50) ? -40 : w + 5;
                }
            }
            Random list_rnd{std::mt19937_64(list_seed)};
            RandomList list(list_rnd, w, h, bands_only);
            for (const Edit &e : edits)
                apply_edit(&list.ctx, e);

            gfx::use_fill_path(path);
            gfx::shortcuts = gfx::Shortcuts{};
            if (band_rows > 0) {
                gfx::shortcuts.band_bytes = band_rows * damaged->s->pitch;
                gfx::shortcuts.one_pass_bytes = 0;
            }
            gfx::shortcuts.damage_rows = damage_rows;
            const Retro_Rect box = inp_cursor_box(cursor_x, cursor_y);
            nk_retro_draw_frame(damaged->s, &list.ctx, kClear, &box);
            inp_cursor_draw(damaged->s, cursor_x, cursor_y);
            gfx::shortcuts.damage_rows = 0;
            nk_retro_draw_frame(whole->s, &list.ctx, kClear, &box);
            inp_cursor_draw(whole->s, cursor_x, cursor_y);
            gfx::shortcuts = gfx::Shortcuts{};
            ASSERT_EQ(first_difference(*damaged, *whole), "")
                << "seed " << seed << ", sequence " << q << ", frame " << f << " (" << change << "), " << w << "x"
                << h << ", damage in bands of " << damage_rows << " rows, drawn in bands of " << band_rows
                << " rows, " << edits.size() << " edits, fill " << gfx::fill_path_name(path);
        }
    }
    gfx::use_fill_path(chosen);
}

}  // namespace
