#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "render/primitives.h"
#include "render/shapes.h"
#include "render/shortcuts.h"
#include "test_surface.h"

using namespace gfx;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;      // opaque, stored as 0xFFFFFFFF
constexpr uint32_t kHalfRed = 0xFF000080u;    // red at alpha 128
constexpr uint32_t kBackground = 0x11223344u;

// Drops the shared crossing buffer so a test sees it grow from nothing.
void resetPolyBuffer()
{
    free(gfxPrimitivesPolyIntsGlobal);
    gfxPrimitivesPolyIntsGlobal = nullptr;
    gfxPrimitivesPolyAllocatedGlobal = 0;
}

struct ShapeCase {
    const char *name;
    int w, h;
    int (*draw)(Retro_Surface *);
    int result;
    std::string picture;
};

void expectPictures(const std::vector<ShapeCase> &cases)
{
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface s(c.w, c.h);
        EXPECT_EQ(c.draw(s.s), c.result);
        EXPECT_EQ(s.picture(), c.picture);
    }
}

// ---------------------------------------------------------------- arcs

TEST(Arc, Pictures)
{
    expectPictures({
        {"radius 0 is one pixel", 5, 5, [](Retro_Surface *s) { return arcColor(s, 2, 2, 0, 0, 90, kWhite); }, 0,
         rows({".....", ".....", "..#..", ".....", "....."})},
        {"negative radius draws nothing", 5, 5, [](Retro_Surface *s) { return arcColor(s, 2, 2, -1, 0, 90, kWhite); },
         -1, rows({".....", ".....", ".....", ".....", "....."})},
        // The end angle's axis point (bottom) is drawn, the start's (right) is not.
        {"0 to 90 is the lower right quarter", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, 0, 90, kWhite); }, 0,
         rows({"...........", "...........", "...........", "...........", "...........", "...........",
               ".........#.", "........#..", ".......##..", ".....##....", "..........."})},
        {"270 to 360 is the upper right quarter", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, 270, 360, kWhite); }, 0,
         rows({"...........", "......#....", ".......##..", "........#..", ".........#.", ".........#.",
               "...........", "...........", "...........", "...........", "..........."})},
        {"90 to 180 is the lower left quarter", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, 90, 180, kWhite); }, 0,
         rows({"...........", "...........", "...........", "...........", "...........", ".#.........",
               ".#.........", "..#........", "..##.......", "....#......", "..........."})},
        {"negative start is taken modulo 360", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, -90, 45, kWhite); }, 0,
         rows({"...........", "......#....", ".......##..", "........#..", ".........#.", ".........#.",
               ".........#.", "........#..", "........#..", "...........", "..........."})},
        // Both stop values are 0, so the octant's bit flips twice at once.
        {"5 to 10 is too short to reach a pixel", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, 5, 10, kWhite); }, 0, TestSurface(11, 11).picture()},
        {"0 to 360 draws nothing", 11, 11, [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, 0, 360, kWhite); }, 0,
         TestSurface(11, 11).picture()},
        {"0 to 359 leaves out only the start point", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 5, 5, 4, 0, 359, kWhite); }, 0,
         rows({"...........", "....###....", "..##...##..", "..#.....#..", ".#.......#.", ".#.........",
               ".#.......#.", "..#.....#..", "..##...##..", "....###....", "..........."})},
        // Start after end in one octant: everything but the gap between them,
        // here the pixel (10, 1) between 5 and 10 degrees.
        {"10 to 5 leaves a gap", 11, 11, [](Retro_Surface *s) { return arcColor(s, 0, 0, 10, 10, 5, kWhite); }, 0,
         rows({"..........#", "...........", "..........#", "..........#", ".........#.", ".........#.",
               "........#..", ".......#...", "......#....", "....##.....", "####......."})},
        // sin(30 degrees) is 0.49999999999999994 in double precision, so the
        // stop value is trunc(4.999...) = 4 and the arc starts at cx = 5; in
        // single precision it would start one pixel later.
        {"stop value truncates the double sine", 11, 11,
         [](Retro_Surface *s) { return arcColor(s, 0, 0, 10, 30, 90, kWhite); }, 0,
         rows({"...........", "...........", "...........", "...........", "...........", ".........#.",
               "........#..", ".......#...", "......#....", "....##.....", "####......."})},
        {"bounding box outside the clip", 5, 5, [](Retro_Surface *s) { return arcColor(s, -6, 2, 4, 0, 359, kWhite); },
         0, TestSurface(5, 5).picture()},
    });
}

// The opaque fast path and the blending path cover the same pixels, and
// each of them once: the axis and diagonal points are not plotted twice.
TEST(Arc, TranslucentArcBlendsTheSamePixelsOnce)
{
    TestSurface opaque(11, 11), translucent(11, 11);
    arcColor(opaque.s, 5, 5, 4, 20, 300, 0x123456FFu);
    arcColor(translucent.s, 5, 5, 4, 20, 300, kHalfRed);
    EXPECT_EQ(opaque.at(5, 9), 0xFF123456u);
    // Red 0 + floor(255 * 128 / 256), top byte floor(sqrt(255 * 128)).
    const std::string blendedOnce =
        translucent.picture([](uint32_t v) { return v == 0 ? '.' : v == 0xB47F0000u ? '#' : '?'; });
    EXPECT_EQ(blendedOnce, opaque.picture());
}

// ---------------------------------------------------------------- pies

TEST(Pie, Pictures)
{
    expectPictures({
        {"radius 0 is one pixel", 3, 3, [](Retro_Surface *s) { return _pieColor(s, 1, 1, 0, 0, 90, kWhite, 1); }, 0,
         rows({"...", ".#.", "..."})},
        {"negative radius draws nothing", 3, 3,
         [](Retro_Surface *s) { return _pieColor(s, 1, 1, -3, 0, 90, kWhite, 1); }, -1, rows({"...", "...", "..."})},
        {"180 to 270 is the upper left quarter with its centre", 11, 11,
         [](Retro_Surface *s) { return _pieColor(s, 5, 5, 4, 180, 270, kWhite, 1); }, 0,
         rows({"...........", ".....#.....", ".....#.....", "...###.....", "..####.....", ".#####.....",
               "...........", "...........", "...........", "...........", "..........."})},
        // Negative angles are not normalised: -90 runs to 0 directly. The last
        // vertex (9, 5) follows a horizontal edge on the bottom row and is
        // not part of any span.
        {"-90 to 0", 11, 11, [](Retro_Surface *s) { return _pieColor(s, 5, 5, 4, -90, 0, kWhite, 1); }, 0,
         rows({"...........", ".....#.....", ".....##....", ".....###...", ".....###...", ".....####..",
               "...........", "...........", "...........", "...........", "..........."})},
        {"300 to 30 wraps through 0", 11, 11,
         [](Retro_Surface *s) { return _pieColor(s, 5, 5, 4, 300, 30, kWhite, 1); }, 0,
         rows({"...........", "...........", ".......#...", "......##...", "......###..", ".....####..",
               ".......##..", "........#..", "...........", "...........", "..........."})},
        {"equal angles are one line to the rim", 11, 3,
         [](Retro_Surface *s) { return _pieColor(s, 5, 1, 4, 45, 45, kWhite, 1); }, 0,
         rows({"...........", ".....#.....", "......#...."})},
        {"outline through the vertices", 11, 11,
         [](Retro_Surface *s) { return _pieColor(s, 5, 5, 4, 0, 90, kWhite, 0); }, 0,
         rows({"...........", "...........", "...........", "...........", "...........", ".....#####.",
               ".....#..#..", ".....###...", ".....#.....", ".....#.....", "..........."})},
        // The vertex at 30 degrees is (trunc(10 cos), trunc(10 sin)) =
        // (8, 4): 10 * 0.49999999999999994 truncates to 4, where single
        // precision gives 5 and a fifth row.
        {"vertices truncate double products", 12, 6,
         [](Retro_Surface *s) { return _pieColor(s, 0, 0, 10, 0, 30, kWhite, 1); }, 0,
         rows({"###########.", "..########..", "....######..", "......###...", "........#...", "............"})},
    });
}

TEST(Pie, VertexAllocationFailureDrawsNothing)
{
    TestSurface s(11, 11);
    alloc_hook::FailNth fail(1);
    EXPECT_EQ(_pieColor(s.s, 5, 5, 4, 0, 180, kWhite, 1), -1);
    EXPECT_TRUE(alloc_hook::fired());
    EXPECT_EQ(s.count_set(), 0);
}

// ---------------------------------------------------------------- filled polygons

template <size_t N>
int fill(Retro_Surface *s, const int16_t (&vx)[N], const int16_t (&vy)[N], uint32_t color = kWhite)
{
    return filledPolygonColorMT(s, vx, vy, int(N), color);
}

TEST(FilledPolygon, Pictures)
{
    expectPictures({
        {"triangle closes its bottom row", 6, 6,
         [](Retro_Surface *s) { return fill(s, {0, 4, 0}, {0, 0, 4}); }, 0,
         rows({"#####.", "####..", "###...", "##....", "#.....", "......"})},
        {"rectangle includes both edges", 6, 5,
         [](Retro_Surface *s) { return fill(s, {1, 4, 4, 1}, {1, 1, 3, 3}); }, 0,
         rows({"......", ".####.", ".####.", ".####.", "......"})},
        // Row 1 crosses at 1.5 and 2.5: both ends move inward to column 2.
        {"half-pixel crossings round inward", 5, 5,
         [](Retro_Surface *s) { return fill(s, {2, 3, 2, 1}, {0, 2, 4, 2}); }, 0,
         rows({"..#..", "..#..", ".###.", "..#..", "..#.."})},
        // The left edge crosses row 5 at 2 + 32767/65536: the +1 carries it
        // to the half and the span starts at column 3.
        {"left crossing just below a half rounds up", 9, 7,
         [](Retro_Surface *s) { return fill(s, {0, 8, 8, 3}, {0, 0, 6, 6}); }, 0,
         rows({"#########", "#########", ".########", "..#######", "..#######", "...######", "...######"})},
        {"self-intersecting bow tie pairs sorted crossings", 10, 9,
         [](Retro_Surface *s) { return fill(s, {0, 8, 8, 0}, {0, 8, 0, 8}); }, 0,
         rows({"#.......#.", "##.....##.", "###...###.", "####.####.", "#########.", "####.####.", "###...###.",
               "##.....##.", "#.......#."})},
        {"concave notch", 10, 9, [](Retro_Surface *s) { return fill(s, {1, 8, 8, 4, 1}, {1, 1, 8, 4, 8}); }, 0,
         rows({"..........", ".########.", ".########.", ".########.", ".########.", ".###.####.", ".##...###.",
               ".##....##.", ".#......#."})},
        {"collinear vertices draw their line", 6, 6,
         [](Retro_Surface *s) { return fill(s, {0, 2, 4}, {0, 2, 4}); }, 0,
         rows({"#.....", ".#....", "..#...", "...#..", "....#.", "......"})},
        {"all vertices on one row draw nothing", 6, 3,
         [](Retro_Surface *s) { return fill(s, {0, 3, 5}, {1, 1, 1}); }, 0, rows({"......", "......", "......"})},
        {"one repeated point draws nothing", 3, 3, [](Retro_Surface *s) { return fill(s, {1, 1, 1}, {1, 1, 1}); }, 0,
         rows({"...", "...", "..."})},
        {"rows spanning the whole 16-bit range", 8, 8,
         [](Retro_Surface *s) { return fill(s, {-32768, 32767, 32767, -32768}, {2, 2, 5, 5}); }, 0,
         rows({"........", "........", "########", "########", "########", "########", "........", "........"})},
        // 65536 * (y - y1) wraps in 32 bits on an edge 65535 rows tall: the
        // slanted edge lands at x = -5 instead of about 5, leaving column 0.
        {"crossings wrap in 32 bits", 8, 4,
         [](Retro_Surface *s) { return fill(s, {0, 10, 0}, {-32768, 32767, 32767}); }, 0,
         rows({"#.......", "#.......", "#.......", "#......."})},
    });
}

TEST(FilledPolygon, RejectsTooFewVerticesOrMissingArrays)
{
    const int16_t vx[] = {0, 4, 0}, vy[] = {0, 0, 4};
    struct Case {
        const char *name;
        const int16_t *vx, *vy;
        int n;
    } cases[] = {
        {"no vertices", vx, vy, 0},
        {"two vertices", vx, vy, 2},
        {"negative count", vx, vy, -3},
        {"missing x", nullptr, vy, 3},
        {"missing y", vx, nullptr, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface s(6, 6);
        EXPECT_EQ(filledPolygonColorMT(s.s, c.vx, c.vy, c.n, kWhite), -1);
        EXPECT_EQ(s.count_set(), 0);
    }
}

TEST(FilledPolygon, CompareIntOrdersAscending)
{
    const int a = -5, b = 7;
    EXPECT_LT(_gfxPrimitivesCompareInt(&a, &b), 0);
    EXPECT_GT(_gfxPrimitivesCompareInt(&b, &a), 0);
    EXPECT_EQ(_gfxPrimitivesCompareInt(&a, &a), 0);
    EXPECT_EQ(_gfxPrimitivesCompareInt(&b, &a), 12);
}

// A band clip cuts rows off both ends, the polygon's bottom row among them;
// the rows left inside are those of the unclipped fill.
TEST(FilledPolygon, ClipRowsMatchUnclippedFill)
{
    TestSurface whole(6, 6), band(6, 6);
    band.clip(0, 1, 6, 3);
    const int16_t vx[] = {0, 4, 0}, vy[] = {0, 0, 4};
    fill(whole.s, vx, vy);
    fill(band.s, vx, vy);
    EXPECT_EQ(band.picture(), rows({"......", "####..", "###...", "##....", "......", "......"}));
    for (int y = 1; y <= 3; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(band.at(x, y), whole.at(x, y)) << x << "," << y;
}

// The triangles the GUI repeats are replayed from spans kept per shape. The
// same shapes, opaque and translucent, at places all around a clip's edges
// and with the first vertex anywhere in the order, draw what the plain fill
// draws there, and return what it returns.
TEST(FilledPolygon, RepeatedTrianglesDrawAsThePlainFill)
{
    const struct Shape {
        int16_t vx[3], vy[3];
    } shapes[] = {
        {{0, 6, 3}, {0, 0, 5}},    // an arrow down
        {{6, 0, 6}, {0, 3, 7}},    // an arrow left, first vertex at the top
        {{0, 9, 4}, {4, 0, 13}},   // slanted, none on a row with another
        {{2, 2, 2}, {0, 3, 6}},    // a line
        {{0, 5, 9}, {2, 2, 2}},    // one row, nothing drawn
        // Far wider than high: the crossings' 16.16 products wrap in 32
        // bits, which only the real vertices bring back into range.
        {{-30000, 30000, 5}, {0, 4, 7}},
    };
    for (const uint32_t color : {kWhite, kHalfRed})
        for (const Shape &shape : shapes)
            for (int dy = -8; dy <= 24; dy += 3)
                for (int dx = -9; dx <= 26; dx += 5) {
                    SCOPED_TRACE(testing::Message() << "shape " << (&shape - shapes) << " at " << dx << "," << dy
                                                    << ", colour " << std::hex << color);
                    int16_t vx[3], vy[3];
                    for (int i = 0; i < 3; i++) {
                        vx[i] = int16_t(shape.vx[i] + dx);
                        vy[i] = int16_t(shape.vy[i] + dy);
                    }
                    TestSurface kept(24, 20, kBackground), plain(24, 20, kBackground);
                    kept.clip(3, 2, 15, 13);
                    plain.clip(3, 2, 15, 13);
                    const int kept_result = filledPolygonColorMT(kept.s, vx, vy, 3, color);
                    shortcuts.triangle_spans = false;
                    const int plain_result = filledPolygonColorMT(plain.s, vx, vy, 3, color);
                    shortcuts.triangle_spans = true;
                    EXPECT_EQ(kept_result, plain_result);
                    for (int y = 0; y < 20; y++)
                        for (int x = 0; x < 24; x++)
                            ASSERT_EQ(kept.at(x, y), plain.at(x, y)) << x << "," << y;
                }
}

class PolygonBuffer : public ::testing::Test {
protected:
    void SetUp() override { resetPolyBuffer(); }
    void TearDown() override { alloc_hook::disarm(); }

    static int fillN(Retro_Surface *s, int n)
    {
        // The square (1, 1)-(4, 4) for n >= 4, its last corner repeated to
        // make up the count; a triangle for n = 3.
        std::vector<int16_t> vx(static_cast<size_t>(n)), vy(static_cast<size_t>(n));
        for (int i = 0; i < n; i++) {
            vx[size_t(i)] = int16_t(i < 2 ? 1 : 4);
            vy[size_t(i)] = int16_t(i == 1 || i == 2 ? 4 : 1);
        }
        return filledPolygonColorMT(s, vx.data(), vy.data(), n, kWhite);
    }
};

TEST_F(PolygonBuffer, GrowsToLargestPolygonOnly)
{
    TestSurface s(6, 6);
    const int counts[] = {3, 10, 3};
    for (int n : counts)
        EXPECT_EQ(fillN(s.s, n), 0);
    EXPECT_EQ(gfxPrimitivesPolyAllocatedGlobal, 10);
    EXPECT_NE(gfxPrimitivesPolyIntsGlobal, nullptr);
}

// Failing the first allocation or a later growth: -1, nothing drawn, the
// buffer released and emptied; the next fill starts again from nothing.
TEST_F(PolygonBuffer, AllocationFailureEmptiesBuffer)
{
    struct Case {
        const char *name;
        int before;  // vertices filled first, 0 for none
        int failing;
        int after;
    } cases[] = {
        {"first allocation", 0, 5, 4},
        {"growth", 3, 5, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetPolyBuffer();
        TestSurface s(6, 6);
        if (c.before) {
            ASSERT_EQ(fillN(s.s, c.before), 0);
        }
        s.fill(0);
        {
            alloc_hook::FailNth fail(1);
            EXPECT_EQ(fillN(s.s, c.failing), -1);
            EXPECT_TRUE(alloc_hook::fired());
        }
        EXPECT_EQ(s.count_set(), 0);
        EXPECT_EQ(gfxPrimitivesPolyIntsGlobal, nullptr);
        EXPECT_EQ(gfxPrimitivesPolyAllocatedGlobal, 0);

        EXPECT_EQ(fillN(s.s, c.after), 0);
        EXPECT_EQ(gfxPrimitivesPolyAllocatedGlobal, c.after);
        EXPECT_EQ(s.picture(), rows({"......", ".####.", ".####.", ".####.", ".####.", "......"}));
    }
}

// ---------------------------------------------------------------- anti-aliased outlines

TEST(AaPolygon, RejectsTooFewVerticesOrMissingArrays)
{
    const int16_t vx[] = {1, 7, 3}, vy[] = {1, 3, 7};
    struct Case {
        const char *name;
        const int16_t *vx, *vy;
        int n;
    } cases[] = {
        {"two vertices", vx, vy, 2},
        {"missing x", nullptr, vy, 3},
        {"missing y", vx, nullptr, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface s(9, 9);
        EXPECT_EQ(aapolygonColor(s.s, c.vx, c.vy, c.n, kWhite), -1);
        EXPECT_EQ(s.count_set(), 0);
    }
}

// Each vertex is the first point of one edge and the unplotted last point of
// another, so a translucent outline blends every vertex exactly once.
TEST(AaPolygon, VerticesBlendOnce)
{
    TestSurface s(9, 9);
    const int16_t vx[] = {1, 7, 3}, vy[] = {1, 3, 7};
    EXPECT_EQ(aapolygonColor(s.s, vx, vy, 3, kHalfRed), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(s.at(vx[i], vy[i]), 0xB47F0000u) << "vertex " << i;
}

// ---------------------------------------------------------------- wide lines

TEST(ThickLine, Pictures)
{
    expectPictures({
        {"width 1 is the plain row", 7, 3, [](Retro_Surface *s) { return thickLineColor(s, 0, 1, 5, 1, 1, kWhite); },
         0, rows({".......", "######.", "......."})},
        // tk = 4 * 1 * 5 = 20: parallel lines at dd 0, 10 and 20.
        {"width 2 is three rows", 7, 5, [](Retro_Surface *s) { return thickLineColor(s, 0, 2, 5, 2, 2, kWhite); }, 0,
         rows({".......", "######.", "######.", "######.", "......."})},
        // lrint(2.5) rounds half to even, 2: five rows, not seven.
        {"width 5 rounds its offset half to even", 7, 7,
         [](Retro_Surface *s) { return thickLineColor(s, 0, 3, 5, 3, 5, kWhite); }, 0,
         rows({".......", "######.", "######.", "######.", "######.", "######.", "......."})},
        {"vertical width 5 likewise", 7, 6, [](Retro_Surface *s) { return thickLineColor(s, 3, 0, 3, 5, 5, kWhite); },
         0, rows({".#####.", ".#####.", ".#####.", ".#####.", ".#####.", ".#####."})},
        {"equal end points are a box", 15, 15,
         [](Retro_Surface *s) { return thickLineColor(s, 10, 10, 10, 10, 5, kWhite); }, 0,
         rows({"...............", "...............", "...............", "...............", "...............",
               "...............", "...............", "...............", "........#####..", "........#####..",
               "........#####..", "........#####..", "........#####..", "...............", "..............."})},
        // Wide enough for square, diagonal and double square moves.
        {"steep and upward", 10, 14, [](Retro_Surface *s) { return thickLineColor(s, 3, 12, 6, 2, 5, kWhite); }, 0,
         rows({"..........", "....##....", "....#####.", "...######.", "...######.", "...######.", "..######..",
               "..######..", "..######..", "..######..", ".######...", ".######...", "...####...",
               ".....#...."})},
        // sqrt(2) * sqrt(8) is 4.000000000000001 in double precision: tk is
        // 16 and the line gets its last parallel (15 in single precision).
        {"diagonal threshold in double precision", 7, 7,
         [](Retro_Surface *s) { return thickLineColor(s, 2, 2, 4, 4, 2, kWhite); }, 0,
         rows({".......", "..##...", ".####..", ".#####.", "..###..", "...#...", "......."})},
        // sqrt(13) * sqrt(13) is just below 13: tk is 51, where the square
        // root of the product would give 52 and four more pixels.
        {"threshold is a product of two roots", 12, 10,
         [](Retro_Surface *s) { return thickLineColor(s, 4, 4, 7, 6, 7, kWhite); }, 0,
         rows({"............", ".....##.....", ".....####...", ".....#####..", "...######...", "...######...",
               "..######....", "...####.....", "....###.....", "............"})},
        {"whole 16-bit row range", 8, 8,
         [](Retro_Surface *s) { return thickLineColor(s, -32768, 5, 32767, 5, 3, kWhite); }, 0,
         rows({"........", "........", "........", "########", "########", "########", "########", "########"})},
        {"whole 16-bit diagonal, right to left", 8, 8,
         [](Retro_Surface *s) { return thickLineColor(s, 32767, 32767, -32768, -32768, 1, kWhite); }, 0,
         rows({"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"})},
        {"width 255 covers the surface", 6, 6,
         [](Retro_Surface *s) { return thickLineColor(s, 0, 3, 5, 3, 255, kWhite); }, 0,
         rows({"######", "######", "######", "######", "######", "######"})},
    });
}

TEST(ThickLine, RejectsZeroWidthAndMissingSurface)
{
    TestSurface s(6, 6);
    EXPECT_EQ(thickLineColor(s.s, 0, 0, 5, 0, 0, kWhite), -1);
    EXPECT_EQ(thickLineColor(s.s, 2, 2, 2, 2, 0, kWhite), -1);
    EXPECT_EQ(s.count_set(), 0);
    EXPECT_EQ(thickLineColor(nullptr, 0, 0, 5, 0, 3, kWhite), -1);
}

// Both passes plot the same pixels: 0 -> 127 -> 127 + floor(128 * 128 / 256).
TEST(ThickLine, TranslucentLineBlendsTwice)
{
    TestSurface s(7, 3);
    EXPECT_EQ(thickLineColor(s.s, 0, 1, 5, 1, 1, kHalfRed), 0);
    for (int x = 0; x <= 5; x++)
        EXPECT_EQ(s.at(x, 1), 0xB4BF0000u) << x;
    EXPECT_EQ(s.count_set(), 6);
}

// ---------------------------------------------------------------- all shapes

const int16_t kTriX[] = {0, 6, 2}, kTriY[] = {0, 2, 6};

TEST(Shapes, EmptyClipDrawsNothing)
{
    struct Case {
        const char *name;
        int (*draw)(Retro_Surface *);
        int result;
    } cases[] = {
        {"arc", [](Retro_Surface *s) { return arcColor(s, 3, 3, 3, 0, 359, kWhite); }, 0},
        {"arc, negative radius", [](Retro_Surface *s) { return arcColor(s, 3, 3, -1, 0, 359, kWhite); }, 0},
        {"pie", [](Retro_Surface *s) { return _pieColor(s, 3, 3, 3, 0, 359, kWhite, 1); }, 0},
        {"pie, negative radius", [](Retro_Surface *s) { return _pieColor(s, 3, 3, -1, 0, 359, kWhite, 1); }, 0},
        {"polygon", [](Retro_Surface *s) { return filledPolygonColorMT(s, kTriX, kTriY, 3, kWhite); }, 0},
        {"polygon, two vertices", [](Retro_Surface *s) { return filledPolygonColorMT(s, kTriX, kTriY, 2, kWhite); },
         0},
        {"outline", [](Retro_Surface *s) { return aapolygonColor(s, kTriX, kTriY, 3, kWhite); }, 0},
        {"outline, two vertices", [](Retro_Surface *s) { return aapolygonColor(s, kTriX, kTriY, 2, kWhite); }, 0},
        {"wide line", [](Retro_Surface *s) { return thickLineColor(s, 0, 0, 6, 4, 3, kWhite); }, 0},
        {"wide point", [](Retro_Surface *s) { return thickLineColor(s, 3, 3, 3, 3, 3, kWhite); }, 0},
        {"wide line, width 0", [](Retro_Surface *s) { return thickLineColor(s, 0, 0, 6, 4, 0, kWhite); }, -1},
    };
    const Retro_Rect clips[] = {{2, 2, 0, 3}, {2, 2, 3, 0}};
    for (const Case &c : cases)
        for (const Retro_Rect &clip : clips) {
            SCOPED_TRACE(std::string(c.name) + (clip.w ? ", height 0" : ", width 0"));
            TestSurface s(7, 7, kBackground);
            s.clip(clip.x, clip.y, clip.w, clip.h);
            EXPECT_EQ(c.draw(s.s), c.result);
            EXPECT_EQ(s.count_set(kBackground), 0);
        }
}

// Big shapes: the bounding box is computed in 16 bits, so a radius that
// carries an edge past 32767 wraps it and culls the shape; one that stays in
// range draws its rim.
TEST(Shapes, SixteenBitRadii)
{
    expectPictures({
        {"box edge x + radius wraps", 8, 8,
         [](Retro_Surface *s) { return arcColor(s, 16390, 4, 16390, 0, 359, kWhite); }, 0,
         TestSurface(8, 8).picture()},
        {"pie of radius 32767 wraps its box", 8, 8,
         [](Retro_Surface *s) { return _pieColor(s, 4, 4, 32767, 0, 359, kWhite, 1); }, 0,
         TestSurface(8, 8).picture()},
        {"box edge x - radius wraps", 8, 8,
         [](Retro_Surface *s) { return arcColor(s, -31995, 4, 32000, 0, 359, kWhite); }, 0,
         TestSurface(8, 8).picture()},
        // The 1 degree gap before 360 is 279 pixels tall at this radius.
        {"arc of radius 16000", 8, 8, [](Retro_Surface *s) { return arcColor(s, -15995, 4, 16000, 0, 359, kWhite); },
         0, rows({"........", "........", "........", "........", "........", ".....#..", ".....#..", ".....#.."})},
        {"pie of radius 16000", 8, 8,
         [](Retro_Surface *s) { return _pieColor(s, -15995, 4, 16000, 0, 359, kWhite, 1); }, 0,
         rows({"........", "........", "........", "........", "######..", "#####...", "#####...", "#####..."})},
    });
}

// Throws random shapes at a small surface twice: once with the whole-surface
// clip and once with a random clip rectangle. Outside the clip nothing may
// change; inside it, the shapes that plot pixel by pixel or span by span must
// match the unclipped drawing exactly. (Outlines are made of clipped lines,
// whose end points move, so only the first rule holds for them.)
TEST(Shapes, RandomShapesRespectTheClip)
{
    constexpr int W = 24, H = 20;
    std::mt19937 rng(20240601u);
    auto in = [&rng](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    const uint32_t colors[] = {kWhite, kHalfRed, 0x00FF00FFu, 0x3060F020u};

    for (int iter = 0; iter < 3000; iter++) {
        const int kind = in(0, 4);
        const int16_t x = int16_t(in(-8, W + 8)), y = int16_t(in(-8, H + 8));
        const int16_t rad = int16_t(in(-2, 18));
        const int16_t a0 = int16_t(in(-400, 400)), a1 = int16_t(in(-400, 400));
        const int16_t x2 = int16_t(in(-8, W + 8)), y2 = int16_t(in(-8, H + 8));
        const uint8_t width = uint8_t(in(0, 12));
        const uint32_t color = colors[in(0, 3)];
        const int n = in(0, 7);
        int16_t vx[7], vy[7];
        for (int i = 0; i < 7; i++) {
            vx[i] = int16_t(in(-6, W + 6));
            vy[i] = int16_t(in(-6, H + 6));
        }
        bool exact = true;
        auto draw = [&](Retro_Surface *s) {
            switch (kind) {
            case 0: return arcColor(s, x, y, rad, a0, a1, color);
            case 1:
                // A pie whose end does not come after its start is a single
                // clipped line: equal angles, or a negative end that the
                // added turn does not carry past the start.
                exact = a0 >= 0 && a1 >= 0 && a0 % 360 != a1 % 360;
                return _pieColor(s, x, y, rad, a0, a1, color, 1);
            case 2: return filledPolygonColorMT(s, vx, vy, n, color);
            case 3: exact = false; return aapolygonColor(s, vx, vy, n, color);
            default: return thickLineColor(s, x, y, x2, y2, width, color);
            }
        };

        const int16_t cx = int16_t(in(0, W - 1)), cy = int16_t(in(0, H - 1));
        const uint16_t cw = uint16_t(in(0, W - cx)), ch = uint16_t(in(0, H - cy));
        TestSurface whole(W, H, kBackground), clipped(W, H, kBackground);
        clipped.clip(cx, cy, cw, ch);
        const int wholeResult = draw(whole.s);
        const int clippedResult = draw(clipped.s);
        SCOPED_TRACE("iteration " + std::to_string(iter) + ", shape " + std::to_string(kind));
        if (cw > 0 && ch > 0) {
            EXPECT_EQ(clippedResult, wholeResult);
        }

        for (int py = 0; py < H; py++)
            for (int px = 0; px < W; px++) {
                const bool inside = px >= cx && px < cx + cw && py >= cy && py < cy + ch;
                if (!inside) {
                    ASSERT_EQ(clipped.at(px, py), kBackground) << "outside the clip at " << px << "," << py;
                } else if (exact) {
                    ASSERT_EQ(clipped.at(px, py), whole.at(px, py)) << "inside the clip at " << px << "," << py;
                }
            }
    }
}

// Fills of a size the buffer already holds, arcs and wide lines allocate
// nothing; a pie allocates its one vertex block and releases it.
TEST(Shapes, AllocationsPerCall)
{
    TestSurface s(24, 24);
    const int16_t vx[] = {1, 20, 12, 3}, vy[] = {2, 4, 22, 15};
    filledPolygonColorMT(s.s, vx, vy, 4, kWhite);  // the buffer holds 4 or more from here on
    _pieColor(s.s, 12, 12, 10, 0, 270, kWhite, 1);  // and as many as this pie's vertices

    alloc_hook::reset_count();
    for (int i = 0; i < 5; i++) {
        filledPolygonColorMT(s.s, vx, vy, 4, kHalfRed);
        arcColor(s.s, 12, 12, 10, 10, 350, kWhite);
        arcColor(s.s, 12, 12, 9, 10, 350, kHalfRed);
        thickLineColor(s.s, 1, 1, 22, 17, 6, kWhite);
        thickLineColor(s.s, 1, 20, 18, 3, 3, kHalfRed);
        aapolygonColor(s.s, vx, vy, 4, kWhite);
    }
    EXPECT_EQ(alloc_hook::count(), 0);

    alloc_hook::reset_count();
    for (int i = 0; i < 5; i++)
        _pieColor(s.s, 12, 12, 10, 0, 270, kWhite, 1);
    EXPECT_EQ(alloc_hook::count(), 5);
}

}  // namespace
