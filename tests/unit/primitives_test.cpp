/*
 * Checks the drawing primitives on small in-memory surfaces, pixel by pixel. The picture tests
 * blend a translucent red onto a zeroed surface and turn each resulting word into a character, so
 * a gap, a stray pixel or a double blend shows up in the text. Spans, boxes, outlines and clipped
 * lines are tables of cases that run_cases draws and compares, while blending, line clipping and
 * Wu's line have tables of exact values. The last two tests cover properties instead: that drawing
 * allocates nothing, and that random calls leave the pixels outside the clip alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "render/primitives.h"
#include "test_surface.h"

using namespace gfx;

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;         // opaque red as 0xRRGGBBAA
constexpr uint32_t kRedWord = 0xFFFF0000u;     // the same as a surface word
constexpr uint32_t kHalfRed = 0xFF000080u;     // red at alpha 128
// 0xB4 is 180, the adjust table's entry for alpha 128, and 0x7F is 255 * 128 / 256 = 127.
constexpr uint32_t kHalfRedOnce = 0xB47F0000u; // kHalfRed blended once onto 0
// The second blend adds half of what is left: 127 + (255 - 127) * 128 / 256 = 191 = 0xBF. The top
// byte stays 0xB4, because ORing the same entry again changes nothing.
constexpr uint32_t kHalfRedTwice = 0xB4BF0000u;

// '1' and '2' tell how often kHalfRed was blended onto a pixel, '#' marks any
// other change; a translucent shape must blend each pixel once.
char blend_count(uint32_t v)
{
    // These words arise only on a pixel that started at zero, so a test using this function must
    // leave the surface's background at zero.
    switch (v) {
    case 0: return '.';
    case kHalfRedOnce: return '1';
    case kHalfRedTwice: return '2';
    default: return '#';
    }
}

// White at alpha a blended onto a zero pixel, worked out channel by channel.
uint32_t white_on_black(uint32_t a)
{
    // Opaque white is stored, not blended; the formula below would give 255 * 255 / 256 = 254 per
    // channel.
    if (a == 255)
        return 0xFFFFFFFFu;
    // With a zero destination the blend shrinks to colour times alpha over 256, rounded down:
    // alpha 128 gives 127 and so the word 0xB47F7F7F. Alpha 0 gives 0, an untouched pixel.
    const uint32_t c = 255 * a / 256;
    return (GFX_ALPHA_ADJUST_ARRAY[a] << 24) | (c << 16) | (c << 8) | c;
}

// One drawing call with its clip, the picture it must leave on a zeroed w x h surface, and its
// return code.
struct DrawCase {
    const char *name;
    int w, h;
    Retro_Rect clip;
    bool whole;  // keep the whole-surface clip; clip is ignored
    // Takes the bare surface, so a case can call any primitive with its own arguments.
    std::function<int(Retro_Surface *)> draw;
    std::string picture;  // as TestSurface::picture(blend_count)
    // Compared with what draw returns; a shape that is clipped away entirely still has to return
    // 0.
    int result;
};

// Draws each case on a surface of its own, since blends add up and a pixel left by one case would
// read as '2' or '#' in the next.
void run_cases(const std::vector<DrawCase> &cases)
{
    for (const DrawCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface t(c.w, c.h);
        // The clip has to be set before the draw call, which reads it from the surface.
        if (!c.whole)
            t.clip(c.clip.x, c.clip.y, c.clip.w, c.clip.h);
        // EXPECT, not ASSERT, so a wrong return code still lets the picture be compared and the
        // remaining cases run.
        EXPECT_EQ(c.draw(t.s), c.result);
        EXPECT_EQ(t.picture(blend_count), c.picture);
    }
}

// Fills the clip field of cases whose whole flag is true. With the flag false it would mean an
// empty clip, in which nothing is drawn.
constexpr Retro_Rect kWhole{0, 0, 0, 0};

// Entry 64 as an example: 255 * 64 = 16320, whose root is 127.7, so the table holds 127. Entry 254
// comes from 64770, root 254.5, and stays 254.
TEST(AlphaAdjust, TableIsFloorSqrtOf255i)
{
    // Compiles only while the table is a constant expression, so turning it into one filled at run
    // time breaks the build here.
    static_assert(GFX_ALPHA_ADJUST_ARRAY[64] == 127, "computed at compile time");
    const struct {
        int i;
        uint32_t v;
    } entries[] = {{0, 0},    {1, 15},    {2, 22},    {3, 27},    {4, 31},    {5, 35},
                   {6, 39},   {7, 42},    {64, 127},  {128, 180}, {254, 254}, {255, 255}};
    for (const auto &e : entries)
        EXPECT_EQ(GFX_ALPHA_ADJUST_ARRAY[e.i], e.v) << "entry " << e.i;
}

// One pixel: blend formula per channel, the top byte ORed with the table,
// the clip test.
TEST(Pixel, BlendAndStore)
{
    // Each channel becomes d + floor((s - d) * a / 256). In the last case alpha is 64: red goes
    // from 16 to 16 + 32 * 64 / 256 = 24 (0x18), green stays 32, and blue falls from 48 to 40
    // (0x28). The top byte is the old one ORed with the table entry: 0x41 | 0xB4 = 0xF5.
    const struct {
        const char *name;
        uint32_t before, color, after;
    } cases[] = {
        {"half red onto zero", 0x00000000u, 0xFF000080u, 0xB47F0000u},
        {"alpha 0 changes nothing", 0x12345678u, 0xFFFFFF00u, 0x12345678u},
        {"alpha 255 stores with top byte 255", 0x12345678u, 0x0A0B0CFFu, 0xFF0A0B0Cu},
        // 201 + floor(-201 * 128 / 256) = 100: floor, not truncation (101)
        {"darkening rounds down", 0x00C9C9C9u, 0x00000080u, 0xB4646464u},
        {"top byte is ORed, never lowered", 0x41000000u, 0x00000080u, 0xF5000000u},
        {"channels are independent", 0x00102030u, 0x30201040u, 0x7F182028u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both entry points must give the same result, so they share the table; op has to keep a
        // signature common to the two.
        for (auto *op : {pixelColor, pixelColorNolock}) {
            // The pixel under test sits between two others, so a write that slips to either side
            // is caught.
            TestSurface t(3, 1);
            t.at(1, 0) = c.before;
            EXPECT_EQ(op(t.s, 1, 0, c.color), 0);
            EXPECT_EQ(t.at(1, 0), c.after);
            EXPECT_EQ(t.at(0, 0), 0u);
            EXPECT_EQ(t.at(2, 0), 0u);
        }
    }
}

TEST(Pixel, ClipAndMissingSurface)
{
    TestSurface t(4, 4);
    // Leaves columns and rows 1 and 2 drawable, with a ring of surface pixels around them.
    t.clip(1, 1, 2, 2);
    // 0 and 3 are the nearest coordinates outside the clip and still lie on the surface, where a
    // wrong comparison would leave a visible pixel. The others lie off the surface, out to the
    // ends of the 16-bit range.
    for (int16_t p : {0, 3, -1, -32768, 32767}) {
        // The other coordinate is inside the clip in each call, so the rejection must come from p
        // alone.
        EXPECT_EQ(pixelColor(t.s, p, 1, kRed), 0);
        EXPECT_EQ(pixelColor(t.s, 1, p, kRed), 0);
        EXPECT_EQ(fastPixelColorNolock(t.s, p, 2, 0x12345678u), 0);
    }
    // Has to come before the next call, which does set a pixel.
    EXPECT_EQ(t.count_set(), 0);
    EXPECT_EQ(fastPixelColorNolock(t.s, 2, 2, 0x12345678u), 0);
    EXPECT_EQ(t.at(2, 2), 0x12345678u);  // stored as given, not mapped
    // A null surface is reported as -1, unlike a clipped pixel, which counts as success and
    // returns 0.
    EXPECT_EQ(_putPixelAlpha(nullptr, 0, 0, 0, 255), -1);
    EXPECT_EQ(_filledRectAlpha(nullptr, 0, 0, 1, 1, 0, 128), -1);
    EXPECT_EQ(rectangleColor(nullptr, 0, 0, 1, 1, kRed), -1);
}

TEST(FilledRectAlpha, BlendsWithoutClipping)
{
    TestSurface t(4, 3);
    t.clip(0, 0, 1, 1);  // ignored: the caller clips
    // Both corners are inclusive: columns 1 to 3 and rows 1 to 2 make six pixels.
    EXPECT_EQ(filledRectAlpha(t.s, 1, 1, 3, 2, kHalfRed), 0);
    EXPECT_EQ(t.picture(blend_count), rows({"....", ".111", ".111"}));
    EXPECT_EQ(filledRectAlpha(t.s, 2, 0, 1, 0, kHalfRed), 0);  // x1 > x2: nothing
    EXPECT_EQ(filledRectAlpha(t.s, 0, 2, 0, 1, kHalfRed), 0);  // y1 > y2: nothing
    EXPECT_EQ(t.at(0, 0), 0u);

    // The adjust entry follows the word's own top byte (0x40 -> 127), the
    // channels the blend alpha (128).
    TestSurface u(1, 1);
    EXPECT_EQ(_filledRectAlpha(u.s, 0, 0, 0, 0, 0x40FF0000u, 128), 0);
    EXPECT_EQ(u.at(0, 0), 0x7F7F0000u);
    // Blend alpha 255 stores the word as given, including its own top byte 0x12, and drops what
    // the previous call left.
    EXPECT_EQ(_filledRectAlpha(u.s, 0, 0, 0, 0, 0x12345678u, 255), 0);
    EXPECT_EQ(u.at(0, 0), 0x12345678u);
}

TEST(Spans, HorizontalAndVertical)
{
    // Spans include both end points and may be given in either order. From -20 to 3 the cut leaves
    // columns 0 to 3. The vertical case runs from 32767 to -32768 with a clip of rows 1 to 3 and
    // must blend exactly those three pixels, once each.
    run_cases({
        {"reversed end points", 12, 1, kWhole, true, [](auto *s) { return hlineColor(s, 10, 5, 0, kHalfRed); },
         rows({".....111111."}), 0},
        {"cut at the left edge", 6, 1, kWhole, true, [](auto *s) { return hlineColor(s, -20, 3, 0, kHalfRed); },
         rows({"1111.."}), 0},
        {"16-bit extremes", 5, 2, kWhole, true, [](auto *s) { return hlineColor(s, -32768, 32767, 1, kHalfRed); },
         rows({".....", "11111"}), 0},
        {"cut to a clip rectangle", 6, 3, {1, 1, 3, 1}, false,
         [](auto *s) { return hlineColor(s, 0, 5, 1, kHalfRed); }, rows({"......", ".111..", "......"}), 0},
        {"row outside the clip", 6, 3, {1, 1, 3, 1}, false,
         [](auto *s) { return hlineColor(s, 0, 5, 2, kHalfRed); }, rows({"......", "......", "......"}), 0},
        {"span left of the clip", 6, 1, {3, 0, 3, 1}, false,
         [](auto *s) { return hlineColor(s, 0, 2, 0, kHalfRed); }, rows({"......"}), 0},
        {"single pixel span", 3, 1, kWhole, true, [](auto *s) { return hlineColor(s, 1, 1, 0, kHalfRed); },
         rows({".1."}), 0},
        {"vertical, reversed and cut", 3, 5, {0, 1, 3, 3}, false,
         [](auto *s) { return vlineColor(s, 1, 32767, -32768, kHalfRed); }, rows({"...", ".1.", ".1.", ".1.", "..."}),
         0},
        {"vertical column outside", 3, 3, {0, 0, 2, 3}, false,
         [](auto *s) { return vlineColor(s, 2, 0, 2, kHalfRed); }, rows({"...", "...", "..."}), 0},
        {"vertical below the clip", 3, 3, {0, 0, 3, 2}, false,
         [](auto *s) { return vlineColor(s, 0, 2, 9, kHalfRed); }, rows({"...", "...", "..."}), 0},
        {"hline, empty clip width", 3, 1, {0, 0, 0, 1}, false,
         [](auto *s) { return hlineColor(s, 0, 2, 0, kHalfRed); }, rows({"..."}), 0},
        {"vline, empty clip height", 1, 3, {0, 0, 1, 0}, false,
         [](auto *s) { return vlineColor(s, 0, 0, 2, kHalfRed); }, rows({".", ".", "."}), 0},
    });
}

TEST(Spans, OpaqueStoresTheMappedColour)
{
    // A background other than zero shows that an opaque span replaces the old word, top byte
    // included, instead of mixing with it.
    TestSurface t(5, 4, 0x01020304u);
    EXPECT_EQ(hlineColor(t.s, 1, 3, 0, kRed), 0);
    // The end points are reversed, 3 to 1. The alpha moves from the low byte to the top one, so
    // 0x112233FF is stored as 0xFF112233.
    EXPECT_EQ(vlineColor(t.s, 4, 3, 1, 0x11223300u | 255), 0);
    EXPECT_EQ(t.picture(0x01020304u), rows({".###.", "....#", "....#", "....#"}));
    EXPECT_EQ(t.at(2, 0), kRedWord);
    EXPECT_EQ(t.at(4, 2), 0xFF112233u);
}

TEST(Box, FilledBoxes)
{
    // Several cases shrink a box to a single column, row or pixel. With clip columns 2 to 4 and a
    // box over columns 0 to 2, only column 2 is left; a box starting at column 2 with a clip
    // ending at column 1 leaves nothing.
    run_cases({
        {"corners in one order", 5, 4, kWhole, true, [](auto *s) { return boxColor(s, 1, 1, 3, 2, kHalfRed); },
         rows({".....", ".111.", ".111.", "....."}), 0},
        {"corners in the other order", 5, 4, kWhole, true,
         [](auto *s) { return boxColor(s, 3, 2, 1, 1, kHalfRed); }, rows({".....", ".111.", ".111.", "....."}), 0},
        {"larger than the clip", 5, 4, {1, 1, 3, 2}, false,
         [](auto *s) { return boxColor(s, -32768, -32768, 32767, 32767, kHalfRed); },
         rows({".....", ".111.", ".111.", "....."}), 0},
        {"cut to one column", 5, 3, {2, 0, 3, 3}, false, [](auto *s) { return boxColor(s, 0, 0, 2, 2, kHalfRed); },
         rows({"..1..", "..1..", "..1.."}), 0},
        {"cut to one row", 5, 3, {0, 1, 5, 2}, false, [](auto *s) { return boxColor(s, 1, 2, 3, 7, kHalfRed); },
         rows({".....", ".....", ".111."}), 0},
        {"cut to one pixel", 3, 3, {1, 1, 1, 1}, false, [](auto *s) { return boxColor(s, 0, 0, 2, 2, kHalfRed); },
         rows({"...", ".1.", "..."}), 0},
        {"wholly right of the clip", 5, 2, {0, 0, 2, 2}, false,
         [](auto *s) { return boxColor(s, 2, 0, 4, 1, kHalfRed); }, rows({".....", "....."}), 0},
        {"wholly above the clip", 3, 3, {0, 1, 3, 2}, false,
         [](auto *s) { return boxColor(s, 0, -5, 2, 0, kHalfRed); }, rows({"...", "...", "..."}), 0},
        {"empty clip width", 3, 2, {0, 0, 0, 2}, false, [](auto *s) { return boxColor(s, 0, 0, 2, 1, kRed); },
         rows({"...", "..."}), 0},
        {"empty clip height", 3, 2, {0, 0, 3, 0}, false, [](auto *s) { return boxColor(s, 0, 0, 2, 1, kRed); },
         rows({"...", "..."}), 0},
    });
}

TEST(Box, OpaqueFillsEveryRow)
{
    TestSurface t(6, 5, 0x00ABCDEFu);
    // The box reaches one pixel past this clip on each side, so the fill must be exactly 4 x 3.
    t.clip(1, 1, 4, 3);
    EXPECT_EQ(boxColor(t.s, 0, 0, 5, 4, 0x1E1E1EFFu), 0);
    EXPECT_EQ(t.picture(0x00ABCDEFu), rows({"......", ".####.", ".####.", ".####.", "......"}));
    // The picture shows only that these pixels changed; the loop checks that each holds the mapped
    // colour.
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 4; ++x)
            EXPECT_EQ(t.at(x, y), 0xFF1E1E1Eu);
}

TEST(Rectangle, Outlines)
{
    // A corner belongs to both a row and a side, so a careless outline would blend it twice and
    // show '2'. Boxes of one or two rows or one column have no separate sides to draw. When the
    // clip cuts the outline, the sides outside it vanish and are not moved to the clip's edge:
    // with the clip starting at 1, a box from 0 to 3 keeps just its right and bottom sides.
    run_cases({
        {"4x4 blends each outline pixel once", 5, 5, kWhole, true,
         [](auto *s) { return rectangleColor(s, 3, 3, 0, 0, kHalfRed); },
         rows({"1111.", "1..1.", "1..1.", "1111.", "....."}), 0},
        {"two rows high: two spans, no sides", 5, 3, kWhole, true,
         [](auto *s) { return rectangleColor(s, 0, 0, 3, 1, kHalfRed); }, rows({"1111.", "1111.", "....."}), 0},
        {"three rows high: one-pixel sides", 4, 3, kWhole, true,
         [](auto *s) { return rectangleColor(s, 0, 2, 3, 0, kHalfRed); }, rows({"1111", "1..1", "1111"}), 0},
        {"one column", 3, 4, kWhole, true, [](auto *s) { return rectangleColor(s, 1, 3, 1, 0, kHalfRed); },
         rows({".1.", ".1.", ".1.", ".1."}), 0},
        {"one row", 4, 2, kWhole, true, [](auto *s) { return rectangleColor(s, 3, 1, 0, 1, kHalfRed); },
         rows({"....", "1111"}), 0},
        {"one pixel", 3, 3, kWhole, true, [](auto *s) { return rectangleColor(s, 1, 1, 1, 1, kHalfRed); },
         rows({"...", ".1.", "..."}), 0},
        {"cut by the clip", 5, 5, {1, 1, 4, 4}, false,
         [](auto *s) { return rectangleColor(s, 0, 0, 3, 3, kHalfRed); },
         rows({".....", "...1.", "...1.", ".111.", "....."}), 0},
        {"16-bit extremes outside the clip", 3, 3, kWhole, true,
         [](auto *s) { return rectangleColor(s, -32768, -32768, 32767, 32767, kHalfRed); },
         rows({"...", "...", "..."}), 0},
        {"empty clip", 3, 3, {0, 0, 0, 3}, false, [](auto *s) { return rectangleColor(s, 0, 0, 2, 2, kHalfRed); },
         rows({"...", "...", "..."}), 0},
    });
}

struct ClipCase {
    const char *name;
    Retro_Rect clip;
    // The end points in the order x1, y1, x2, y2, as _clipLine takes them; out uses the same
    // order.
    int16_t in[4];
    // The expected return value of _clipLine: 1 when part of the line is inside, 0 when it is
    // rejected.
    int visible;
    int16_t out[4];  // checked only when visible
};

TEST(ClipLine, CohenSutherland)
{
    const Retro_Rect c10{0, 0, 10, 10};
    // Take "through two edges": the line from (-5, 0) to (5, 10) meets the left edge at (0, 5),
    // and its other end is pulled back from row 10 to row 9, giving (4, 9). The 16-bit cases have
    // end points 65535 apart, more than an int16_t difference can hold. Of the two anti-diagonals,
    // the one with x + y = 0 touches the corner (0, 0), the one with x + y = -1 misses.
    const ClipCase cases[] = {
        {"inside: unchanged", c10, {1, 2, 8, 7}, 1, {1, 2, 8, 7}},
        {"both beyond the left edge", c10, {-5, -5, -1, 20}, 0, {}},
        {"passes outside a corner", c10, {-5, 3, 3, -5}, 0, {}},
        // Left edge first, then the second point becomes the first: the
        // points come back exchanged.
        {"through two edges", c10, {-5, 0, 5, 10}, 1, {4, 9, 0, 5}},
        {"rises less than a pixel: trunc", c10, {-3, 0, 4, 2}, 1, {0, 0, 4, 2}},
        {"falls less than a pixel: toward zero", c10, {-3, 4, 4, 2}, 1, {0, 4, 4, 2}},
        {"vertical through top and bottom", c10, {3, -5, 3, 20}, 1, {3, 9, 3, 0}},
        {"16-bit horizontal", c10, {-32768, 5, 32767, 5}, 1, {9, 5, 0, 5}},
        {"16-bit diagonal", {0, 0, 8, 8}, {-32768, -32768, 32767, 32767}, 1, {7, 7, 0, 0}},
        {"16-bit anti-diagonal touches a corner", {0, 0, 8, 8}, {-32767, 32767, 32767, -32767}, 1, {0, 0, 0, 0}},
        {"16-bit anti-diagonal one off", {0, 0, 8, 8}, {-32768, 32767, 32767, -32768}, 0, {}},
        {"offset clip", {5, 5, 4, 4}, {0, 0, 20, 20}, 1, {8, 8, 5, 5}},
        {"empty clip width", {0, 0, 0, 10}, {-5, 3, 5, 3}, 0, {}},
        {"empty clip height", {0, 0, 10, 0}, {3, -5, 3, 5}, 0, {}},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(c.name);
        // _clipLine rewrites the points in place, so it works on copies of the table's values.
        int16_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        // ASSERT, because with a wrong verdict the points below would have nothing sensible to be
        // compared with.
        ASSERT_EQ(_clipLine(&c.clip, &x1, &y1, &x2, &y2), c.visible);
        if (c.visible) {
            EXPECT_EQ(x1, c.out[0]);
            EXPECT_EQ(y1, c.out[1]);
            EXPECT_EQ(x2, c.out[2]);
            EXPECT_EQ(y2, c.out[3]);
        }
    }
}

// Opaque and translucent lines follow different stepping rules.
TEST(Line, OpaqueAndTranslucentPaths)
{
    // The rules differ where a step falls exactly between two rows. From (0, 0) to (2, 1) the
    // opaque line keeps its middle pixel on the starting row, so reversing the line moves that
    // pixel; the translucent line puts it on the lower row in both directions.
    const struct {
        const char *name;
        int16_t x1, y1, x2, y2;
        const char *opaque;
        const char *translucent;
    } cases[] = {
        {"shallow 3x2", 0, 0, 2, 1, "##..\n..#.\n....\n....\n", "1...\n.11.\n....\n....\n"},
        {"shallow 3x2 reversed", 2, 1, 0, 0, "#...\n.##.\n....\n....\n", "1...\n.11.\n....\n....\n"},
        {"shallow 4x2", 0, 0, 3, 1, "##..\n..##\n....\n....\n", "11..\n..11\n....\n....\n"},
        {"steep 2x4", 0, 0, 1, 3, "#...\n#...\n.#..\n.#..\n", "1...\n1...\n.1..\n.1..\n"},
        {"diagonal", 3, 0, 0, 3, "...#\n..#.\n.#..\n#...\n", "...1\n..1.\n.1..\n1...\n"},
        {"single point", 2, 2, 2, 2, "....\n....\n..#.\n....\n", "....\n....\n..1.\n....\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two surfaces, so that the translucent line blends onto zero and not onto the opaque one.
        TestSurface a(4, 4), t(4, 4);
        EXPECT_EQ(lineColor(a.s, c.x1, c.y1, c.x2, c.y2, kRed), 0);
        EXPECT_EQ(lineColor(t.s, c.x1, c.y1, c.x2, c.y2, kHalfRed), 0);
        EXPECT_EQ(a.picture(), c.opaque);
        EXPECT_EQ(t.picture(blend_count), c.translucent);
    }
}

TEST(Line, Clipped)
{
    // The visible part must keep its place: from (0, 0) to (5, 5) with a clip of 2 to 4 on both
    // axes, exactly the three diagonal pixels inside it are blended. The horizontal line from -10
    // to 10 keeps columns 0 to 10, eleven pixels.
    run_cases({
        {"horizontal from outside", 12, 6, kWhole, true,
         [](auto *s) { return lineColor(s, -10, 5, 10, 5, kHalfRed); },
         rows({"............", "............", "............", "............", "............", "11111111111."}), 0},
        {"vertical reversed", 2, 4, kWhole, true, [](auto *s) { return lineColor(s, 1, 3, 1, 1, kHalfRed); },
         rows({"..", ".1", ".1", ".1"}), 0},
        {"16-bit diagonal, opaque", 4, 4, kWhole, true,
         [](auto *s) { return lineColor(s, -32768, -32768, 32767, 32767, kRed); }, rows({"#...", ".#..", "..#.", "...#"}),
         0},
        {"entering an offset clip", 6, 6, {2, 2, 3, 3}, false,
         [](auto *s) { return lineColor(s, 0, 0, 5, 5, kHalfRed); },
         rows({"......", "......", "..1...", "...1..", "....1.", "......"}), 0},
        {"missing the clip", 6, 6, {2, 2, 3, 3}, false, [](auto *s) { return lineColor(s, 0, 5, 5, 5, kRed); },
         rows({"......", "......", "......", "......", "......", "......"}), 0},
        {"empty clip", 3, 3, {0, 0, 0, 3}, false, [](auto *s) { return lineColor(s, 0, 0, 2, 2, kRed); },
         rows({"...", "...", "..."}), 0},
    });
}

// Wu's line: expected weights per pixel, with full weight meaning the
// unweighted colour; white on black so a pixel shows its blend alpha.
struct AaCase {
    const char *name;
    int16_t x1, y1, x2, y2;
    // Nonzero asks for the last point as well. The cases show it matters for sloping lines only:
    // horizontal and vertical lines and single points are drawn whole either way.
    int endpoint;
    std::vector<std::array<int, 3>> weights;  // x, y, weight (-1: full colour)
};

TEST(AaLine, WuWeights)
{
    // The two weights of a column, or of a row on a steep line, add up to 255. Over four columns
    // the line drops one row, so column 1 lies a quarter of the way down: 64 for the lower pixel
    // and 191 for the upper, then 128 and 127, then 192 and 63.
    const AaCase cases[] = {
        {"shallow with end point", 0, 0, 4, 1, 1,
         {{0, 0, -1}, {1, 0, 191}, {1, 1, 64}, {2, 0, 127}, {2, 1, 128}, {3, 0, 63}, {3, 1, 192}, {4, 1, -1}}},
        {"shallow without end point", 0, 0, 4, 1, 0,
         {{0, 0, -1}, {1, 0, 191}, {1, 1, 64}, {2, 0, 127}, {2, 1, 128}, {3, 0, 63}, {3, 1, 192}}},
        // The first argument is drawn; the interior still runs from the top.
        {"reversed without end point", 4, 1, 0, 0, 0,
         {{4, 1, -1}, {1, 0, 191}, {1, 1, 64}, {2, 0, 127}, {2, 1, 128}, {3, 0, 63}, {3, 1, 192}}},
        {"steep with end point", 0, 0, 1, 4, 1,
         {{0, 0, -1}, {0, 1, 191}, {1, 1, 64}, {0, 2, 127}, {1, 2, 128}, {0, 3, 63}, {1, 3, 192}, {1, 4, -1}}},
        {"steep leftwards", 1, 0, 0, 4, 0,
         {{1, 0, -1}, {1, 1, 191}, {0, 1, 64}, {1, 2, 127}, {0, 2, 128}, {1, 3, 63}, {0, 3, 192}}},
        // An exact diagonal wraps the accumulator every pixel: weight 255
        // (alpha 254) on the line, weight 0 below it.
        {"diagonal without end point", 0, 0, 3, 3, 0, {{0, 0, -1}, {1, 1, 255}, {1, 2, 0}, {2, 2, 255}, {2, 3, 0}}},
        {"diagonal with end point is a plain line", 0, 0, 3, 3, 1, {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {3, 3, -1}}},
        // Only a diagonal running right and down takes the plain line.
        {"anti-diagonal with end point", 3, 0, 0, 3, 1,
         {{3, 0, -1}, {2, 1, 255}, {2, 2, 0}, {1, 2, 255}, {1, 3, 0}, {0, 3, -1}}},
        {"horizontal draws both ends", 4, 2, 1, 2, 0, {{1, 2, -1}, {2, 2, -1}, {3, 2, -1}, {4, 2, -1}}},
        {"vertical draws both ends", 2, 1, 2, 3, 0, {{2, 1, -1}, {2, 2, -1}, {2, 3, -1}}},
        {"single point without end point", 2, 2, 2, 2, 0, {{2, 2, -1}}},
        {"single point with end point", 2, 2, 2, 2, 1, {{2, 2, -1}}},
        {"clipped from 16-bit extremes", -32768, -32768, 32767, 32767, 0,
         // clipped to (4, 4)-(0, 0): the points come back exchanged
         {{4, 4, -1}, {1, 1, 255}, {1, 2, 0}, {2, 2, 255}, {2, 3, 0}, {3, 3, 255}, {3, 4, 0}}},
    };
    for (const AaCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The second surface is never drawn on by the code under test; it is a model filled from
        // the table.
        TestSurface t(5, 5), want(5, 5);
        // The weight scales the alpha first: weight 191 gives 255 * 191 / 256 = 190. Weight 255
        // gives 254, which is not quite full colour, hence the separate mark -1. Weight 0 leaves
        // the zero word, as if the pixel were not listed.
        for (const auto &w : c.weights)
            want.at(w[0], w[1]) = w[2] < 0 ? 0xFFFFFFFFu : white_on_black(255 * w[2] / 256);
        EXPECT_EQ(_aalineColor(t.s, c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFFu, c.endpoint), 0);
        // Compares the pixels missing from the table too, which must still be zero.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(t.at(x, y), want.at(x, y)) << "(" << x << ", " << y << ")";
    }
}

TEST(AaLine, TranslucentWeightsScaleTheAlpha)
{
    // The weight multiplies the colour's own alpha: 128 * 191 / 256 = 95 at (1, 0) and 128 * 192 /
    // 256 = 96 at (3, 1). The two end points carry no weight and keep alpha 128.
    TestSurface t(5, 2);
    EXPECT_EQ(_aalineColor(t.s, 0, 0, 4, 1, 0xFFFFFF80u, 1), 0);
    EXPECT_EQ(t.at(0, 0), white_on_black(128));
    EXPECT_EQ(t.at(1, 0), white_on_black(128 * 191 / 256));
    EXPECT_EQ(t.at(3, 1), white_on_black(128 * 192 / 256));
    EXPECT_EQ(t.at(4, 1), white_on_black(128));
}

TEST(AaLine, EmptyClipOrOutside)
{
    TestSurface t(4, 4);
    t.clip(0, 0, 0, 4);
    EXPECT_EQ(_aalineColor(t.s, 0, 0, 3, 1, kRed, 1), 0);
    // Restores the full clip, so that the next line is rejected for lying left of the surface and
    // not for an empty clip.
    t.clip(0, 0, 4, 4);
    EXPECT_EQ(_aalineColor(t.s, -9, 0, -1, 3, kRed, 1), 0);
    EXPECT_EQ(t.count_set(), 0);
}

TEST(Primitives, NoAllocation)
{
    // Built before the counter is reset, so the surface's own memory is not counted.
    TestSurface t(64, 64);
    alloc_hook::reset_count();
    for (int i = 0; i < 8; ++i) {
        // The colour changes on every round and the end point flag, i & 2, on every second one, so
        // eight rounds run each of the four combinations twice.
        const uint32_t c = i & 1 ? kRed : kHalfRed;
        pixelColor(t.s, 3, 4, c);
        fastPixelColorNolock(t.s, 3, 4, c);
        filledRectAlpha(t.s, 1, 1, 9, 9, c);
        hlineColor(t.s, -5, 70, 7, c);
        vlineColor(t.s, 9, -5, 70, c);
        boxColor(t.s, 0, 0, 63, 63, c);
        rectangleColor(t.s, 2, 2, 40, 30, c);
        lineColor(t.s, -10, 3, 80, 50, c);
        _aalineColor(t.s, 60, -3, 2, 50, c, i & 2);
    }
    // Read before the check, so that nothing the test framework allocates can enter the count.
    const long n = alloc_hook::count();
    EXPECT_EQ(n, 0);
}

// Random primitives against random clip rectangles with a guard border: no
// pixel outside the clip may change, and _clipLine only reports points inside.
TEST(Primitives, FuzzStaysInsideTheClip)
{
    constexpr int W = 40, H = 32, kGuard = 4;
    constexpr uint32_t kBackground = 0x5A5A5A5Au;
    // The fixed seed makes each run draw the same sequence, so a reported iteration can be reached
    // again.
    std::mt19937 rng(20240611u);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A quarter of the values span the whole 16-bit range, a quarter lie within 3 of either end,
    // where sums and differences overflow most easily, and the other half fall on or within 8
    // pixels of the surface, where shapes really cross the clip.
    auto coord = [&](int extent) {
        switch (uniform(0, 3)) {
        case 0: return static_cast<int16_t>(uniform(-32768, 32767));
        case 1: return static_cast<int16_t>(uniform(0, 1) ? 32767 - uniform(0, 3) : -32768 + uniform(0, 3));
        default: return static_cast<int16_t>(uniform(-8, extent + 8));
        }
    };
    // 255 is listed twice, so opaque drawing comes up in two of seven picks; the index range in
    // the loop must match the length of this list.
    const uint8_t alphas[] = {0, 1, 127, 128, 254, 255, 255};

    TestSurface t(W, H, kBackground);
    for (int iter = 0; iter < 4000; ++iter) {
        const int16_t cx = static_cast<int16_t>(uniform(kGuard, W - kGuard));
        const int16_t cy = static_cast<int16_t>(uniform(kGuard, H - kGuard));
        // Keeps cx + cw at or below W - kGuard, so the border stays outside the clip. The width
        // may be 0, and is always 0 when cx is 36.
        const uint16_t cw = static_cast<uint16_t>(uniform(0, W - kGuard - cx));
        const uint16_t ch = static_cast<uint16_t>(uniform(0, H - kGuard - cy));
        // Without a refill, pixels drawn inside the previous clip would count as changes outside
        // the new one.
        t.fill(kBackground);
        t.clip(cx, cy, cw, ch);
        const int16_t x1 = coord(W), y1 = coord(H), x2 = coord(W), y2 = coord(H);
        const uint32_t color = (static_cast<uint32_t>(rng()) & 0xFFFFFF00u) | alphas[uniform(0, 6)];
        // filledRectAlpha is not among the operations, since it ignores the clip and could write
        // to the border.
        const int op = uniform(0, 8);
        int result = 0;
        switch (op) {
        case 0: result = pixelColor(t.s, x1, y1, color); break;
        case 1: result = fastPixelColorNolock(t.s, x1, y1, color); break;
        case 2: result = hlineColor(t.s, x1, x2, y1, color); break;
        case 3: result = vlineColor(t.s, x1, y1, y2, color); break;
        case 4: result = boxColor(t.s, x1, y1, x2, y2, color); break;
        case 5: result = rectangleColor(t.s, x1, y1, x2, y2, color); break;
        case 6: result = lineColor(t.s, x1, y1, x2, y2, color); break;
        case 7: result = _aalineColor(t.s, x1, y1, x2, y2, color, uniform(0, 1)); break;
        // Draws nothing, so result stays 0 and the checks after the switch still hold. The copies
        // keep x1 to y2 as they were for the failure message.
        case 8: {
            int16_t a = x1, b = y1, c = x2, d = y2;
            if (_clipLine(&t.s->clip_rect, &a, &b, &c, &d)) {
                // Under an empty clip this can never be true, so a line accepted there fails the
                // test.
                const bool inside = a >= cx && a < cx + cw && c >= cx && c < cx + cw && b >= cy && b < cy + ch &&
                                    d >= cy && d < cy + ch;
                ASSERT_TRUE(inside) << "_clipLine(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
            }
            break;
        }
        }
        ASSERT_EQ(result, 0) << "op " << op << " iteration " << iter;
        // ASSERT ends the run at the first failure, and the message gives the points and the clip
        // needed to repeat the call by hand.
        ASSERT_EQ(t.changed_outside_clip(kBackground), "")
            << "op " << op << " (" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ") clip (" << cx << ", " << cy
            << ", " << cw << ", " << ch << ")";
    }
}

}  // namespace
