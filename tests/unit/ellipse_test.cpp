#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "render/ellipse.h"
#include "render/primitives.h"
#include "test_surface.h"

using namespace gfx;

namespace {

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kHalfRed = 0xFF000080u;
constexpr uint32_t kHalfRedOnce = 0xB47F0000u;
constexpr uint32_t kHalfRedTwice = 0xB4BF0000u;

char blend_count(uint32_t v)
{
    switch (v) {
    case 0: return '.';
    case kHalfRedOnce: return '1';
    case kHalfRedTwice: return '2';
    default: return '#';
    }
}

// White at alpha a blended onto word d, channel by channel (white is never
// below d, so the floor is a plain division).
uint32_t white_over(uint32_t d, uint32_t a)
{
    if (a == 255)
        return 0xFFFFFFFFu;
    uint32_t out = (d & 0xFF000000u) | (GFX_ALPHA_ADJUST_ARRAY[a] << 24);
    for (int shift : {0, 8, 16}) {
        const uint32_t c = (d >> shift) & 0xFF;
        out |= (c + (255 - c) * a / 256) << shift;
    }
    return out;
}

// Opaque white drawn with weight w: alpha (255 * w) / 256.
uint32_t white_weight(uint32_t w) { return white_over(0, 255 * w / 256); }

TEST(RoundRect, CornersArcsAndEdges)
{
    // (0, 0)-(10, 10), radius 3: edges from 3 to 7, arcs around (3, 3),
    // (7, 3), (3, 7), (7, 7). Where an arc meets an edge a translucent
    // outline is blended twice.
    TestSurface o(11, 11), t(11, 11);
    EXPECT_EQ(roundRectColor(o.s, 0, 0, 10, 10, 3, kRed), 0);
    EXPECT_EQ(roundRectColor(t.s, 10, 10, 0, 0, 3, kHalfRed), 0);
    EXPECT_EQ(o.picture(), rows({"..#######..", ".#.......#.", "#.........#", "#.........#", "#.........#",
                                 "#.........#", "#.........#", "#.........#", "#.........#", ".#.......#.",
                                 "..#######.."}));
    EXPECT_EQ(t.picture(blend_count), rows({"..1211111..", ".1.......1.", "1.........1", "1.........2",
                                            "1.........1", "1.........1", "1.........1", "2.........1",
                                            "1.........1", ".1.......1.", "..1111121.."}));
}

// Shapes that must equal another call's pixels.
struct SameAs {
    const char *name;
    int w, h;
    std::function<int(Retro_Surface *)> draw, reference;
};

void run_same(const std::vector<SameAs> &cases)
{
    for (const SameAs &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface a(c.w, c.h), b(c.w, c.h);
        const int ra = c.draw(a.s), rb = c.reference(b.s);
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(a.picture(blend_count), b.picture(blend_count));
    }
}

TEST(RoundRect, RadiusLimitsAndDegenerateShapes)
{
    run_same({
        {"radius 0 is rectangleColor", 8, 6, [](auto *s) { return roundRectColor(s, 1, 1, 6, 4, 0, kHalfRed); },
         [](auto *s) { return rectangleColor(s, 1, 1, 6, 4, kHalfRed); }},
        {"radius cut to half the width", 7, 13, [](auto *s) { return roundRectColor(s, 0, 0, 4, 12, 3, kHalfRed); },
         [](auto *s) { return roundRectColor(s, 0, 0, 4, 12, 2, kHalfRed); }},
        {"then to half the height", 13, 6, [](auto *s) { return roundRectColor(s, 0, 0, 10, 4, 10, kHalfRed); },
         [](auto *s) { return roundRectColor(s, 0, 0, 10, 4, 2, kHalfRed); }},
        {"one column", 3, 6, [](auto *s) { return roundRectColor(s, 1, 5, 1, 0, 2, kHalfRed); },
         [](auto *s) { return vlineColor(s, 1, 0, 5, kHalfRed); }},
        {"one row", 6, 3, [](auto *s) { return roundRectColor(s, 5, 1, 0, 1, 2, kHalfRed); },
         [](auto *s) { return hlineColor(s, 0, 5, 1, kHalfRed); }},
        {"one pixel", 3, 3, [](auto *s) { return roundRectColor(s, 1, 1, 1, 1, 9, kHalfRed); },
         [](auto *s) { return pixelColor(s, 1, 1, kHalfRed); }},
    });
}

TEST(RoundBox, RadiusLimitsAndDegenerateShapes)
{
    run_same({
        {"radius 0 is boxColor", 8, 6, [](auto *s) { return roundBoxColor(s, 6, 4, 1, 1, 0, kHalfRed); },
         [](auto *s) { return boxColor(s, 1, 1, 6, 4, kHalfRed); }},
        {"(0, 0)-(10, 4) with radius 10 uses 2", 13, 6,
         [](auto *s) { return roundBoxColor(s, 0, 0, 10, 4, 10, kHalfRed); },
         [](auto *s) { return roundBoxColor(s, 0, 0, 10, 4, 2, kHalfRed); }},
        {"one column", 3, 6, [](auto *s) { return roundBoxColor(s, 1, 5, 1, 0, 2, kHalfRed); },
         [](auto *s) { return vlineColor(s, 1, 0, 5, kHalfRed); }},
        {"one row", 6, 3, [](auto *s) { return roundBoxColor(s, 5, 1, 0, 1, 2, kHalfRed); },
         [](auto *s) { return hlineColor(s, 0, 5, 1, kHalfRed); }},
        {"one pixel", 3, 3, [](auto *s) { return roundBoxColor(s, 1, 1, 1, 1, 9, kHalfRed); },
         [](auto *s) { return pixelColor(s, 1, 1, kHalfRed); }},
    });
}

// The three bands cover the whole middle and the sides between the pies and
// never overlap each other or a pie.
TEST(RoundBox, BandsBlendOncePerPixel)
{
    TestSurface t(13, 11);
    EXPECT_EQ(roundBoxColor(t.s, 1, 0, 11, 10, 3, kHalfRed), 0);
    const std::string pic = t.picture(blend_count);
    EXPECT_EQ(pic.find('2'), std::string::npos) << pic;
    EXPECT_EQ(pic.find('#'), std::string::npos) << pic;
    for (int y = 0; y <= 10; ++y)
        for (int x = 5; x <= 7; ++x)
            EXPECT_EQ(t.at(x, y), kHalfRedOnce) << "middle band (" << x << ", " << y << ")";
    for (int y = 4; y <= 6; ++y)
        for (int x : {1, 2, 3, 4, 8, 9, 10, 11})
            EXPECT_EQ(t.at(x, y), kHalfRedOnce) << "side band (" << x << ", " << y << ")";
    for (int y = 0; y <= 10; ++y) {
        EXPECT_EQ(t.at(0, y), 0u);
        EXPECT_EQ(t.at(12, y), 0u);
    }
}

// Pies allocate their vertices; when that fails their corners report -1 and
// the bands are drawn all the same.
TEST(RoundBox, PieAllocationFailure)
{
    TestSurface t(13, 11);
    int result;
    {
        alloc_hook::fail_all();
        result = roundBoxColor(t.s, 1, 0, 11, 10, 3, kRed);
        alloc_hook::disarm();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(t.at(6, 0), 0xFFFF0000u);
    EXPECT_EQ(t.at(1, 5), 0xFFFF0000u);
    EXPECT_EQ(t.at(1, 0), 0u);  // a corner pie's area stays empty
}

TEST(Rounded, NegativeRadius)
{
    TestSurface t(8, 8);
    EXPECT_EQ(roundRectColor(t.s, 1, 1, 6, 6, -1, kRed), -1);
    EXPECT_EQ(roundBoxColor(t.s, 1, 1, 6, 6, -32768, kRed), -1);
    EXPECT_EQ(t.count_set(), 0);
}

// Computed coordinates wrap at 16 bits: the width of a box from -32768 to
// 32767 is -1, so the radius becomes 0, the outline lies off the surface and
// the middle band covers all of it.
TEST(Rounded, SixteenBitExtremes)
{
    TestSurface t(8, 8);
    EXPECT_EQ(roundRectColor(t.s, -32768, -32768, 32767, 32767, 32767, kHalfRed), 0);
    EXPECT_EQ(t.count_set(), 0);
    EXPECT_EQ(roundBoxColor(t.s, -32768, -32768, 32767, 32767, 32767, kHalfRed), 0);
    EXPECT_EQ(t.picture(blend_count), rows({"11111111", "11111111", "11111111", "11111111", "11111111",
                                            "11111111", "11111111", "11111111"}));

    // A huge radius on a box that fits is cut to half the smaller side (2):
    // the middle band spans columns 3 to 4, the corners stay clear.
    TestSurface u(8, 6);
    EXPECT_EQ(roundBoxColor(u.s, 0, 0, 7, 5, 32767, kRed), 0);
    EXPECT_EQ(u.at(3, 0), 0xFFFF0000u);
    EXPECT_EQ(u.at(4, 5), 0xFFFF0000u);
    EXPECT_EQ(u.at(0, 0), 0u);
    EXPECT_EQ(u.at(7, 5), 0u);
}

TEST(FilledOval, Pictures)
{
    const struct {
        const char *name;
        int w, h;
        int16_t x, y, rx, ry;
        std::string picture;
    } cases[] = {
        {"circle of radius 4, each row once", 17, 17, 10, 10, 4, 4,
         rows({".................", ".................", ".................", ".................",
               ".................", ".................", "..........1......", "........11111....",
               ".......1111111...", "......111111111..", "......111111111..", "......111111111..",
               ".......1111111...", "........11111....", "..........1......", ".................",
               "................."})},
        // Wider than high: the first span found for a row wins.
        {"rx 5, ry 2", 13, 7, 6, 3, 5, 2,
         rows({".............", "......1......", "....11111....", ".11111111111.", "....11111....",
               "......1......", "............."})},
        {"rx 0 is a vertical span", 3, 7, 1, 3, 0, 2, rows({"...", ".1.", ".1.", ".1.", ".1.", ".1.", "..."})},
        {"ry 0 is a horizontal span", 7, 3, 3, 1, 2, 0, rows({".......", ".11111.", "......."})},
        {"cut by the surface", 6, 4, 0, 0, 4, 4, rows({"11111.", "11111.", "1111..", "111..."})},
        {"bounding box outside", 6, 4, -5, 1, 4, 1, rows({"......", "......", "......", "......"})},
        // x + rx wraps to -32764, left of the clip: nothing drawn.
        {"huge radius, wrapping box", 6, 4, 5, 1, 32767, 32767,
         rows({"......", "......", "......", "......"})},
        // x + rx = 32800 wraps to -32736: no box. Unchecked, the widest
        // spans would wrap and reach column 0.
        {"box right edge wraps", 6, 4, 16400, 2, 16400, 16400, rows({"......", "......", "......", "......"})},
        {"huge radius from the corner", 6, 4, 0, 0, 32767, 32767,
         rows({"111111", "111111", "111111", "111111"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface t(c.w, c.h);
        EXPECT_EQ(filledOvalColor(t.s, c.x, c.y, c.rx, c.ry, kHalfRed), 0);
        EXPECT_EQ(t.picture(blend_count), c.picture);
    }
}

// Negative radii run the same walk: rx = ry = -4 ends after one step with
// the centre row, its middle pixel drawn twice.
TEST(FilledOval, NegativeRadii)
{
    TestSurface t(21, 9);
    EXPECT_EQ(filledOvalColor(t.s, 10, 4, -4, -4, kHalfRed), 0);
    EXPECT_EQ(t.picture(blend_count), rows({".....................", ".....................", ".....................", ".....................", "......111121111......", ".....................", ".....................", ".....................", "....................."}));
    // The box test sees y + ry = -3 above the surface.
    TestSurface u(21, 3);
    EXPECT_EQ(filledOvalColor(u.s, 10, 1, -4, -4, kHalfRed), 0);
    EXPECT_EQ(u.count_set(), 0);
}

TEST(AaOval, SmallEllipseWeights)
{
    // rx 2, ry 1 around (4, 2); weights from the error terms, the extra
    // steps run one row beyond the radius.
    TestSurface t(9, 5), want(9, 5);
    EXPECT_EQ(aaovalColor(t.s, 4, 2, 2, 1, 0xFFFFFFFFu), 0);
    const struct {
        int x, y;
        uint32_t word;
    } set[] = {
        {1, 0, white_weight(255)}, {2, 0, white_weight(255)}, {6, 0, white_weight(255)}, {7, 0, white_weight(255)},
        {2, 1, white_weight(255)}, {3, 1, white_weight(224)}, {4, 1, 0xFFFFFFFFu},       {5, 1, white_weight(224)},
        {6, 1, white_weight(255)}, {3, 2, white_over(white_weight(31), 255 * 31 / 256)},
        {5, 2, white_over(white_weight(31), 255 * 31 / 256)},
        {2, 3, white_weight(255)}, {3, 3, white_weight(224)}, {4, 3, 0xFFFFFFFFu},       {5, 3, white_weight(224)},
        {6, 3, white_weight(255)}, {1, 4, white_weight(255)}, {2, 4, white_weight(255)}, {6, 4, white_weight(255)},
        {7, 4, white_weight(255)},
    };
    for (const auto &p : set)
        want.at(p.x, p.y) = p.word;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(t.at(x, y), want.at(x, y)) << "(" << x << ", " << y << ")";
}

TEST(AaOval, TopAndBottomBlendedTwice)
{
    TestSurface t(21, 15);
    EXPECT_EQ(aaovalColor(t.s, 10, 7, 8, 5, kHalfRed), 0);
    EXPECT_EQ(t.at(10, 2), kHalfRedTwice);
    EXPECT_EQ(t.at(10, 12), kHalfRedTwice);
}

// Every plot has a partner mirrored in both axes with the same weight in the
// same order, so an outline on a blank surface is symmetric.
TEST(AaOval, MirrorSymmetric)
{
    const struct {
        int16_t rx, ry;
    } radii[] = {{9, 4}, {4, 9}, {7, 7}, {1, 6}, {12, 1}};
    for (const auto &r : radii) {
        SCOPED_TRACE(testing::Message() << r.rx << " x " << r.ry);
        TestSurface t(31, 31);
        EXPECT_EQ(aaovalColor(t.s, 15, 15, r.rx, r.ry, 0x20C0FFFFu), 0);
        EXPECT_GT(t.count_set(), 4);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                ASSERT_EQ(t.at(x, y), t.at(30 - x, y)) << "(" << x << ", " << y << ")";
                ASSERT_EQ(t.at(x, y), t.at(x, 30 - y)) << "(" << x << ", " << y << ")";
            }
    }
}

TEST(AaOval, DegenerateAndOutside)
{
    run_same({
        {"rx 0 is a vertical span", 3, 7, [](auto *s) { return aaovalColor(s, 1, 3, 0, 2, kHalfRed); },
         [](auto *s) { return vlineColor(s, 1, 1, 5, kHalfRed); }},
        {"ry 0 is a horizontal span", 7, 3, [](auto *s) { return aaovalColor(s, 3, 1, 2, 0, kHalfRed); },
         [](auto *s) { return hlineColor(s, 1, 5, 1, kHalfRed); }},
        {"bounding box outside", 6, 4, [](auto *s) { return aaovalColor(s, 3, -3, 2, 2, kHalfRed); },
         [](auto *) { return 0; }},
        {"huge radius, wrapping box", 6, 4, [](auto *s) { return aaovalColor(s, 5, 1, 32767, 32767, kHalfRed); },
         [](auto *) { return 0; }},
        {"box right edge wraps", 6, 4, [](auto *s) { return aaovalColor(s, 16400, 2, 16400, 16400, kHalfRed); },
         [](auto *) { return 0; }},
    });
}

// Radii at the 16-bit limit overflow the error terms; the walk still ends
// and stays inside the clip. With rx = ry = -32768 the box test passes only
// where x - rx wraps onto the surface.
TEST(AaOval, HugeAndNegativeRadii)
{
    const struct {
        int16_t x, y, rx, ry;
    } cases[] = {{0, 0, 32767, 32767}, {-32760, -32760, -32768, -32768}, {8, 8, -5, 3}, {8, 8, 4, -6}, {8, 8, -3, -3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << " x " << c.ry);
        TestSurface t(20, 20);
        t.clip(2, 2, 16, 16);
        EXPECT_EQ(aaovalColor(t.s, c.x, c.y, c.rx, c.ry, kHalfRed), 0);
        for (int i = 0; i < 20; ++i)
            for (int e : {0, 1, 18, 19}) {
                ASSERT_EQ(t.at(i, e), 0u);
                ASSERT_EQ(t.at(e, i), 0u);
            }
    }
}

TEST(Ellipse, EmptyClipDrawsNothing)
{
    for (const Retro_Rect clip : {Retro_Rect{0, 0, 0, 12}, Retro_Rect{0, 0, 12, 0}}) {
        TestSurface t(12, 12);
        t.clip(clip.x, clip.y, clip.w, clip.h);
        EXPECT_EQ(roundRectColor(t.s, 1, 1, 10, 10, 3, kRed), 0);
        EXPECT_EQ(roundBoxColor(t.s, 1, 1, 10, 10, 3, kRed), 0);
        EXPECT_EQ(filledOvalColor(t.s, 6, 6, 4, 3, kRed), 0);
        EXPECT_EQ(aaovalColor(t.s, 6, 6, 4, 3, kRed), 0);
        EXPECT_EQ(t.count_set(), 0);
    }
}

TEST(Ellipse, NoAllocation)
{
    TestSurface t(64, 64);
    alloc_hook::reset_count();
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = i & 1 ? kRed : kHalfRed;
        filledOvalColor(t.s, 30, 30, 20, 11, c);
        filledOvalColor(t.s, 30, 30, 9, 25, c);
        aaovalColor(t.s, 30, 30, 20, 11, c);
        roundRectColor(t.s, 2, 2, 60, 40, 6, c);
    }
    const long n = alloc_hook::count();
    EXPECT_EQ(n, 0);
}

// Random shapes, radii including negative and 16-bit ones, against random
// clip rectangles with a guard border.
TEST(Ellipse, FuzzStaysInsideTheClip)
{
    constexpr int W = 40, H = 32, kGuard = 4;
    constexpr uint32_t kBackground = 0x5A5A5A5Au;
    std::mt19937 rng(7041977u);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto coord = [&](int extent) {
        switch (uniform(0, 7)) {
        case 0: return static_cast<int16_t>(uniform(-32768, 32767));
        case 1: return static_cast<int16_t>(uniform(0, 1) ? 32767 - uniform(0, 3) : -32768 + uniform(0, 3));
        default: return static_cast<int16_t>(uniform(-8, extent + 8));
        }
    };
    // Large radii make aaovalColor walk tens of thousands of steps; a few
    // are enough.
    auto radius = [&] {
        const int r = uniform(0, 99);
        if (r == 0)
            return static_cast<int16_t>(uniform(0, 1) ? 32767 : -32768);
        if (r < 5)
            return static_cast<int16_t>(uniform(-300, 300));
        return static_cast<int16_t>(uniform(-3, 30));
    };
    const uint8_t alphas[] = {0, 1, 128, 254, 255, 255};

    TestSurface t(W, H, kBackground);
    for (int iter = 0; iter < 2000; ++iter) {
        const int16_t cx = static_cast<int16_t>(uniform(kGuard, W - kGuard));
        const int16_t cy = static_cast<int16_t>(uniform(kGuard, H - kGuard));
        const uint16_t cw = static_cast<uint16_t>(uniform(0, W - kGuard - cx));
        const uint16_t ch = static_cast<uint16_t>(uniform(0, H - kGuard - cy));
        t.fill(kBackground);
        t.clip(cx, cy, cw, ch);
        const int16_t x1 = coord(W), y1 = coord(H), x2 = coord(W), y2 = coord(H);
        const int16_t r1 = radius(), r2 = radius();
        const uint32_t color = (static_cast<uint32_t>(rng()) & 0xFFFFFF00u) | alphas[uniform(0, 5)];
        const int op = uniform(0, 3);
        int result = 0;
        switch (op) {
        case 0: result = roundRectColor(t.s, x1, y1, x2, y2, r1, color); break;
        case 1: result = roundBoxColor(t.s, x1, y1, x2, y2, r1, color); break;
        case 2: result = filledOvalColor(t.s, x1, y1, r1, r2, color); break;
        case 3: result = aaovalColor(t.s, x1, y1, r1, r2, color); break;
        }
        if (op >= 2) {
            ASSERT_EQ(result, 0) << "op " << op << " iteration " << iter;
        }
        ASSERT_EQ(t.changed_outside_clip(kBackground), "")
            << "op " << op << " (" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ") radii " << r1 << ", " << r2
            << " clip (" << cx << ", " << cy << ", " << cw << ", " << ch << ")";
    }
}

}  // namespace
