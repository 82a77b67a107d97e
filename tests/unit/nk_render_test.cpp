/*
 * Records Nuklear drawing commands in a throwaway window, lets the renderer walk them onto a small
 * in-memory surface and checks the resulting pixels. A walk test builds a Commands, pushes onto
 * its canvas, creates a surface, walks once, and then compares with a second surface drawn by
 * direct primitive calls, with the box of drawn pixels or with the clip left behind. Pushing has
 * to come before the walk, because the walk closes the window. Two further tests call the colour
 * and curve helpers directly, where single precision and truncation decide the last digit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render/ellipse.h"
#include "render/font.h"
#include "render/nk_render.h"
#include "render/primitives.h"
#include "render/shapes.h"
#include "test_font.h"
#include "test_surface.h"

namespace {

// Builds commands with Nuklear's own command buffer API inside one window and
// walks them. The window's background is transparent, so besides its own
// scissors it adds no command; the canvas does not cull, so every command
// pushed reaches the walk.
struct Commands {
    // The context keeps a pointer to font.user_font, so the font has to stay at this address for
    // as long as the context is used.
    Retro_Font font{};
    nk_context ctx{};
    nk_command_buffer *canvas = nullptr;

    Commands()
    {
        init_test_font(&font);
        nk_init_default(&ctx, &font.user_font);
        ctx.style.window.fixed_background = nk_style_item_color(nk_rgba(0, 0, 0, 0));
        nk_begin(&ctx, "walk", nk_rect(0, 0, 64, 64), NK_WINDOW_NO_SCROLLBAR);
        canvas = nk_window_get_canvas(&ctx);
        canvas->use_clipping = NK_CLIPPING_OFF;
        // The window opens with a scissor of its own padded body.
        nk_push_scissor(canvas, nk_rect(-8192, -8192, 16384, 16384));
    }
    ~Commands() { nk_free(&ctx); }
    // A copied context would still point at the first object's font, and both destructors would
    // free the same Nuklear memory.
    Commands(const Commands &) = delete;
    Commands &operator=(const Commands &) = delete;

    // nk_end completes the window's command list, which the renderer then reads. The canvas takes
    // no more commands after that, so each object is good for one walk.
    void walk(Retro_Surface *s)
    {
        nk_end(&ctx);
        nk_retro_draw_commands(s, &ctx);
    }

    // Covers -100 to 900 both ways, more than the 640 x 480 surfaces it is used on, so the pixels
    // that end up set show exactly what the scissor let through.
    void fill_everything(nk_color c) { nk_fill_rect(canvas, nk_rect(-100, -100, 1000, 1000), 0, c); }
};

constexpr nk_color kOpaque{0x12, 0x34, 0x56, 0xFF};
// The primitives take red in the highest byte and alpha in the lowest, while a stored pixel has
// alpha on top: this colour reads back as 0xFF123456.
constexpr uint32_t kOpaqueValue = 0x123456FFu;
constexpr nk_color kHalf{0xC0, 0x80, 0x40, 0x80};
constexpr uint32_t kHalfValue = 0xC0804080u;

// Both corners are inclusive: {10, 10, 30, 20} spans 21 columns and 11 rows.
struct Box {
    int x0, y0, x1, y1;
    bool operator==(const Box &) const = default;
};

// Copies w * h pixels in one run, which relies on the rows following each other without padding.
std::vector<uint32_t> words(TestSurface &t)
{
    const auto *p = static_cast<const uint32_t *>(t.s->pixels);
    return std::vector<uint32_t>(p, p + t.s->w * t.s->h);
}

// Smallest box around every pixel that is not 0; x0 > x1 when there is none.
Box drawn_box(TestSurface &t)
{
    // Starts inside out, so the first set pixel replaces all four edges. A blank 640 x 480 surface
    // leaves {640, 480, -1, -1}.
    Box b{t.s->w, t.s->h, -1, -1};
    for (int y = 0; y < t.s->h; ++y)
        for (int x = 0; x < t.s->w; ++x)
            if (t.at(x, y) != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Returns x, y pairs for a polygon of total points. The result has at least 128 points, even for a
// smaller total.
std::vector<float> square_with_tail(int total)
{
    // 126 points along the top edge, two corners, then a tail far right that
    // would widen the polygon if it were drawn.
    std::vector<float> p;
    for (int i = 0; i < 126; ++i) {
        p.push_back(2.0f + float(i % 19));
        p.push_back(2.0f);
    }
    // These are points 126 and 127 counting from 0, the last two that a limit of 128 keeps. With
    // them the shape closes as a square from 2 to 20; the tail that follows sits at x = 36.
    p.insert(p.end(), {20, 20, 2, 20});
    while (int(p.size()) < 2 * total)
        p.insert(p.end(), {36, float(2 + p.size() % 20)});
    return p;
}

// Splits the pairs into the separate x and y arrays that the polygon primitives take. p must hold
// at least 256 floats.
void first_128(const std::vector<float> &p, int16_t *vx, int16_t *vy)
{
    for (int i = 0; i < 128; ++i) {
        vx[i] = int16_t(p[2 * i]);
        vy[i] = int16_t(p[2 * i + 1]);
    }
}

// Each command against the primitive call it must become.
TEST(Walk, CommandsBecomeTheirPrimitives)
{
    // Static also because the lambdas below capture nothing: they can name a static local and
    // still see this one record.
    static Retro_Font wide{};  // a second font record: text must use the command's
    wide.glyph_width = 10;
    wide.glyph_height = 8;
    // Nuklear passes this handle to the width callback, so it has to lead back to the record whose
    // glyphs are being measured.
    wide.user_font.userdata.ptr = &wide;
    wide.user_font.height = 8.0f;
    wide.user_font.width = test_glyph_width;

    using Push = std::function<void(nk_command_buffer *)>;
    using Reference = std::function<void(Retro_Surface *)>;
    // push records through Nuklear and reference draws the expected result straight onto a second
    // surface, so no pixel values need to be written down here.
    struct Case {
        const char *name;
        Push push;
        Reference reference;
    };
    // The arguments show the conversions. Thickness 259 is 256 + 3, so 3 remains. A rect becomes
    // two corners, x + w and y + h: 3, 4 with 20 x 10 gives 23, 14. A circle's box becomes a
    // centre and two radii with halves cut off: 11 x 9 at 3, 4 gives radii 5 and 4 and the centre
    // 3 + 5, 4 + 4.
    const Case cases[] = {
        {"line keeps the low byte of its thickness",
         [](nk_command_buffer *b) { nk_stroke_line(b, 2, 3, 30, 17, 259, kHalf); },
         [](Retro_Surface *s) { gfx::thickLineColor(s, 2, 3, 30, 17, 3, kHalfValue); }},
        {"rect outline",
         [](nk_command_buffer *b) { nk_stroke_rect(b, nk_rect(3, 4, 20, 10), 0, 2, kOpaque); },
         [](Retro_Surface *s) { gfx::rectangleColor(s, 3, 4, 23, 14, kOpaqueValue); }},
        {"rounded rect outline",
         [](nk_command_buffer *b) { nk_stroke_rect(b, nk_rect(3, 4, 20, 12), 4, 1, kHalf); },
         [](Retro_Surface *s) { gfx::roundRectColor(s, 3, 4, 23, 16, 4, kHalfValue); }},
        {"filled rect",
         [](nk_command_buffer *b) { nk_fill_rect(b, nk_rect(5, 6, 7, 3), 0, kHalf); },
         [](Retro_Surface *s) { gfx::boxColor(s, 5, 6, 12, 9, kHalfValue); }},
        {"rounded filled rect",
         [](nk_command_buffer *b) { nk_fill_rect(b, nk_rect(5, 6, 20, 14), 3, kOpaque); },
         [](Retro_Surface *s) { gfx::roundBoxColor(s, 5, 6, 25, 20, 3, kOpaqueValue); }},
        {"circle outline halves odd sizes",
         [](nk_command_buffer *b) { nk_stroke_circle(b, nk_rect(3, 4, 11, 9), 3, kOpaque); },
         [](Retro_Surface *s) { gfx::aaovalColor(s, 8, 8, 5, 4, kOpaqueValue); }},
        {"filled circle 9 x 9 at the origin",
         [](nk_command_buffer *b) { nk_fill_circle(b, nk_rect(0, 0, 9, 9), kHalf); },
         [](Retro_Surface *s) { gfx::filledOvalColor(s, 4, 4, 4, 4, kHalfValue); }},
        {"triangle outline",
         [](nk_command_buffer *b) { nk_stroke_triangle(b, 2, 2, 30, 8, 10, 25, 4, kOpaque); },
         [](Retro_Surface *s) {
             const int16_t vx[] = {2, 30, 10}, vy[] = {2, 8, 25};
             gfx::aapolygonColor(s, vx, vy, 3, kOpaqueValue);
         }},
        {"filled triangle",
         [](nk_command_buffer *b) { nk_fill_triangle(b, 2, 2, 30, 8, 10, 25, kHalf); },
         [](Retro_Surface *s) {
             const int16_t vx[] = {2, 30, 10}, vy[] = {2, 8, 25};
             gfx::filledPolygonColorMT(s, vx, vy, 3, kHalfValue);
         }},
        {"polygon outline",
         [](nk_command_buffer *b) {
             // The array ends with this lambda, before the walk. That works because Nuklear copies
             // the points into the command.
             float p[] = {2, 2, 30, 4, 25, 28, 4, 20};
             nk_stroke_polygon(b, p, 4, 3, kOpaque);
         },
         [](Retro_Surface *s) {
             const int16_t vx[] = {2, 30, 25, 4}, vy[] = {2, 4, 28, 20};
             gfx::aapolygonColor(s, vx, vy, 4, kOpaqueValue);
         }},
        {"filled polygon",
         [](nk_command_buffer *b) {
             float p[] = {2, 2, 30, 4, 25, 28, 4, 20};
             nk_fill_polygon(b, p, 4, kOpaque);
         },
         [](Retro_Surface *s) {
             const int16_t vx[] = {2, 30, 25, 4}, vy[] = {2, 4, 28, 20};
             gfx::filledPolygonColorMT(s, vx, vy, 4, kOpaqueValue);
         }},
        {"filled polygon of 200 points uses the first 128",
         [](nk_command_buffer *b) {
             std::vector<float> p = square_with_tail(200);
             nk_fill_polygon(b, p.data(), 200, kOpaque);
         },
         [](Retro_Surface *s) {
             // The reference gets the same 200 points cut by hand to 128. A tail point drawn by
             // the walk would reach x = 36 and break the match.
             int16_t vx[128], vy[128];
             first_128(square_with_tail(200), vx, vy);
             gfx::filledPolygonColorMT(s, vx, vy, 128, kOpaqueValue);
         }},
        {"polygon outline of 200 points uses the first 128",
         [](nk_command_buffer *b) {
             std::vector<float> p = square_with_tail(200);
             nk_stroke_polygon(b, p.data(), 200, 1, kHalf);
         },
         [](Retro_Surface *s) {
             int16_t vx[128], vy[128];
             first_128(square_with_tail(200), vx, vy);
             gfx::aapolygonColor(s, vx, vy, 128, kHalfValue);
         }},
        {"polyline joins neighbours only",
         [](nk_command_buffer *b) {
             // Three points make two segments. A third line from 8, 26 back to 2, 2 would mean the
             // polyline had been closed like a polygon.
             float p[] = {2, 2, 30, 6, 8, 26};
             nk_stroke_polyline(b, p, 3, 2, kOpaque);
         },
         [](Retro_Surface *s) {
             gfx::thickLineColor(s, 2, 2, 30, 6, 2, kOpaqueValue);
             gfx::thickLineColor(s, 30, 6, 8, 26, 2, kOpaqueValue);
         }},
        {"curve is 22 wide segments through its points",
         [](nk_command_buffer *b) { nk_stroke_curve(b, 0, 30, 22, -10, 44, 50, 38, 8, 2, kHalf); },
         [](Retro_Surface *s) {
             // Each segment starts at the truncated point where the last one ended, so the
             // reference has to carry prev along instead of computing both ends afresh.
             struct nk_vec2i prev{0, 30};
             for (int i = 1; i <= 22; ++i) {
                 struct nk_vec2i p = nk_retro_curve_point({0, 30}, {22, -10}, {44, 50}, {38, 8}, i);
                 gfx::thickLineColor(s, prev.x, prev.y, p.x, p.y, 2, kHalfValue);
                 prev = p;
             }
         }},
        {"text in the command's own font",
         [](nk_command_buffer *b) {
             nk_draw_text(b, nk_rect(2, 3, 36, 8), "Hi!", 3, &wide.user_font, kHalf, kOpaque);
         },
         [](Retro_Surface *s) { nk_retro_draw_text(s, 2, 3, 36, 8, "Hi!", 3, &wide, kHalf, kOpaque); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Commands w;  // a fresh command list per case
        c.push(w.canvas);
        TestSurface got(40, 32);
        w.walk(got.s);
        TestSurface want(40, 32);
        c.reference(want.s);
        // Two blank surfaces would match as well, so the reference must have drawn something
        // before the comparison means anything.
        ASSERT_GT(want.count_set(), 0);
        EXPECT_EQ(got.picture(), want.picture());
        // Compares the exact pixel values, which catches a wrong colour or blend in a picture
        // whose shape is right.
        EXPECT_TRUE(words(got) == words(want)) << "same shape, other colours";
    }
}

TEST(Walk, RectOutlineIncludesBothCorners)
{
    Commands w;
    nk_stroke_rect(w.canvas, nk_rect(10, 10, 20, 10), 0, 1, kOpaque);
    TestSurface t(40, 32);
    w.walk(t.s);
    EXPECT_EQ(drawn_box(t), (Box{10, 10, 30, 20}));
    // Columns 10 to 30 are 21 pixels in the top and bottom rows. The two sides add the 9 rows
    // between them, so no corner counts twice and the total is 60.
    EXPECT_EQ(t.count_set(), 2 * 21 + 2 * 9);
    EXPECT_EQ(t.at(30, 20), 0xFF123456u);
}

TEST(Walk, OnePointPolylineIsABoxCentredOnIt)
{
    Commands w;
    float p[] = {10, 10};
    nk_stroke_polyline(w.canvas, p, 1, 5, kOpaque);
    TestSurface t(40, 32);
    w.walk(t.s);
    // Thickness 5 reaches 5 / 2 = 2 pixels to either side of 10, which gives 8 to 12 and 5 x 5 =
    // 25 pixels.
    EXPECT_EQ(drawn_box(t), (Box{8, 8, 12, 12}));
    EXPECT_EQ(t.count_set(), 25);
}

TEST(Walk, CommandsThatDrawNothing)
{
    Commands w;
    // Nuklear takes the callback as a plain function pointer, so the lambda cannot capture and the
    // counter has to be static.
    static int custom_calls = 0;
    const struct nk_image img = nk_image_id(1);
    nk_stroke_arc(w.canvas, 16, 16, 10, 0, 3, 2, kOpaque);
    nk_fill_arc(w.canvas, 16, 16, 10, 0, 3, kOpaque);
    nk_draw_image(w.canvas, nk_rect(0, 0, 20, 20), &img, kOpaque);
    nk_push_custom(w.canvas, nk_rect(0, 0, 20, 20),
                   [](void *, short, short, unsigned short, unsigned short, nk_handle) { ++custom_calls; },
                   nk_handle_ptr(nullptr));
    // A rounding of 32768 or more is a negative radius.
    nk_fill_rect(w.canvas, nk_rect(2, 2, 20, 20), 40000, kOpaque);
    // 40000 does not fit a signed 16-bit number and reads as 40000 - 65536 = -25536.
    nk_stroke_rect(w.canvas, nk_rect(2, 2, 20, 20), 40000, 1, kOpaque);
    // Two points are too few for a filled polygon, and the polyline is given a count of 0, so its
    // array is not drawn from.
    float two[] = {2, 2, 30, 30};
    nk_fill_polygon(w.canvas, two, 2, kOpaque);
    nk_stroke_polyline(w.canvas, two, 0, 3, kOpaque);
    TestSurface t(40, 32);
    w.walk(t.s);
    EXPECT_EQ(t.count_set(), 0);
    // The walk passes over custom commands without running their callback.
    EXPECT_EQ(custom_calls, 0);
}

TEST(Walk, GradientRunsFromLeftTowardsTheOtherCorners)
{
    Commands w;
    // By position, left is the top left corner, top the top right, right the bottom left and
    // bottom the bottom right.
    const nk_color left{0, 0, 0, 255}, top{255, 0, 0, 255}, right{0, 255, 0, 255}, bottom{0, 0, 255, 255};
    nk_fill_rect_multi_color(w.canvas, nk_rect(1, 2, 4, 4), left, top, right, bottom);
    TestSurface t(8, 8);
    w.walk(t.s);
    EXPECT_EQ(drawn_box(t), (Box{1, 2, 4, 5}));  // w x h pixels, no extra row or column
    EXPECT_EQ(t.at(1, 2), 0xFF000000u);
    EXPECT_EQ(t.at(3, 2), 0xFF7F0000u);  // half way towards top
    EXPECT_EQ(t.at(1, 4), 0xFF007F00u);  // half way towards right
    EXPECT_EQ(t.at(3, 4), 0xFF3F3F3Fu);
    // Column 4 is 3 steps of 4 from the left edge and row 5 is 3 steps of 4 down. Blue comes from
    // bottom alone: 255 * 3/4 * 3/4 is 143, or 0x8F. Red and green get 255 * 3/4 * 1/4, which is
    // 47, or 0x2F.
    EXPECT_EQ(t.at(4, 5), 0xFF2F2F8Fu);  // three quarters, never the far colour
}

TEST(Walk, TranslucentGradientBlendsLikePixelColor)
{
    Commands w;
    // Four equal corners make the interpolation constant, which leaves blending as the one thing
    // under test.
    nk_fill_rect_multi_color(w.canvas, nk_rect(1, 1, 3, 2), kHalf, kHalf, kHalf, kHalf);
    TestSurface got(6, 4, 0xFF204060u);
    w.walk(got.s);
    TestSurface want(6, 4, 0xFF204060u);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            gfx::pixelColor(want.s, int16_t(x), int16_t(y), kHalfValue);
    EXPECT_EQ(words(got), words(want));
}

TEST(InterpolateColor, SinglePrecisionTruncatedAndClamped)
{
    struct Case {
        nk_color a, b;
        float f;
        nk_color out;
    };
    // 1.0f / 3.0f lies slightly above a third. Times -99 it rounds to -33 in single precision, so
    // 100 becomes 67; in double the excess survives and 66.99 is cut to 66. A half of 255 is 127.5
    // and is cut to 127. A factor of 1.5 counts as 1 and gives the second colour.
    const Case cases[] = {
        // In double precision these would come out one lower: 66, 7, 8, 66.
        {{100, 10, 10, 100}, {1, 4, 7, 1}, 1.0f / 3.0f, {67, 8, 9, 67}},
        {{0, 255, 10, 20}, {255, 0, 10, 40}, 0.5f, {127, 127, 10, 30}},
        {{0, 255, 0, 255}, {255, 0, 0, 0}, 1.5f, {255, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Starts from values that no case expects, so a channel left unwritten shows up.
        nk_color out{1, 2, 3, 4};
        interpolate_color(c.a, c.b, &out, c.f);
        EXPECT_EQ(out.r, c.out.r);
        EXPECT_EQ(out.g, c.out.g);
        EXPECT_EQ(out.b, c.out.b);
        EXPECT_EQ(out.a, c.out.a);
    }
}

TEST(CurvePoint, SinglePrecisionInOrderTruncated)
{
    // The control points put x on the straight line 66t: exactly 6 and 30
    // at i = 2 and 10, which single precision misses by a hair from below.
    const struct nk_vec2i begin{0, 30}, c0{22, -10}, c1{44, 50}, end{66, 8};
    struct Case {
        int i;
        short x, y;
    };
    // i counts steps of 1/22, so x is 3 * i before rounding and i = 22 lands on the end point. At
    // i = 1 the four terms of y add up to about 25.1, which is cut to 25.
    const Case cases[] = {{1, 3, 25}, {2, 5, 21}, {4, 12, 16}, {10, 29, 18}, {21, 63, 13}, {22, 66, 8}};
    for (const Case &c : cases) {
        const struct nk_vec2i p = nk_retro_curve_point(begin, c0, c1, end, c.i);
        EXPECT_EQ(p.x, c.x) << "i " << c.i;
        EXPECT_EQ(p.y, c.y) << "i " << c.i;
    }
}

TEST(Walk, ScissorIsOneColumnWiderAndCutToTheSurface)
{
    struct Case {
        struct nk_rect scissor;
        Box drawn;
    };
    // What drawn_box returns for a blank surface of the size used below.
    const Box none{640, 480, -1, -1};
    // The right edge x + w is included and the bottom edge y + h is not: 10 + 100 keeps column
    // 110, while 20 + 50 stops at row 69. A width of 0 therefore still leaves one column, but a
    // height of 0 leaves nothing.
    const Case cases[] = {
        {nk_rect(10, 20, 100, 50), {10, 20, 110, 69}},
        {nk_rect(10, 20, 0, 5), {10, 20, 10, 24}},
        {nk_rect(-5, -5, 10, 10), {0, 0, 5, 4}},
        {nk_rect(630, 470, 100, 100), {630, 470, 639, 479}},
        {nk_rect(700, 10, 50, 50), none},
        {nk_rect(10, 500, 50, 50), none},
        {nk_rect(-100, -100, 50, 50), none},
        {nk_rect(10, 20, 50, 0), none},
    };
    for (const Case &c : cases) {
        Commands w;
        nk_push_scissor(w.canvas, c.scissor);
        w.fill_everything(kOpaque);
        TestSurface t(640, 480);
        w.walk(t.s);
        EXPECT_EQ(drawn_box(t), c.drawn) << c.scissor.x << "," << c.scissor.y << " " << c.scissor.w << "x"
                                         << c.scissor.h;
    }
}

TEST(Walk, EmptyScissorHidesEverythingUntilTheNext)
{
    Commands w;
    // Lies wholly to the right of the surface. The fill, line and text that follow must all
    // vanish, so an empty clip must not be taken for no clip at all.
    nk_push_scissor(w.canvas, nk_rect(700, 10, 50, 50));
    w.fill_everything(kOpaque);
    nk_stroke_line(w.canvas, 0, 0, 30, 30, 3, kOpaque);
    nk_draw_text(w.canvas, nk_rect(0, 0, 64, 8), "Hi", 2, &w.font.user_font, kOpaque, kHalf);
    nk_push_scissor(w.canvas, nk_rect(0, 0, 9, 9));
    w.fill_everything(kOpaque);
    TestSurface t(640, 480);
    w.walk(t.s);
    EXPECT_EQ(drawn_box(t), (Box{0, 0, 9, 8}));
    // The second scissor is 9 x 9 and gets its extra column: 10 columns by 9 rows.
    EXPECT_EQ(t.count_set(), 10 * 9);
}

// Every window ends with Nuklear's null scissor, x and y -8192 and 16384
// wide and high, which must open the whole surface whatever its size.
TEST(Walk, NullScissorOpensTheWholeSurface)
{
    const int sizes[][2] = {{256, 256}, {640, 480}, {2048, 2048}};
    for (const auto &size : sizes) {
        Commands w;
        TestSurface t(size[0], size[1]);
        // Begins with a clip of one pixel, so the full size found afterwards must have been set by
        // the walk, which leaves its last scissor on the surface.
        t.clip(3, 3, 1, 1);
        w.walk(t.s);
        EXPECT_EQ(t.s->clip_rect.x, 0);
        EXPECT_EQ(t.s->clip_rect.y, 0);
        EXPECT_EQ(t.s->clip_rect.w, size[0]);
        EXPECT_EQ(t.s->clip_rect.h, size[1]);
    }
}

}  // namespace
