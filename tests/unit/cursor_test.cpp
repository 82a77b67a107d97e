/*
 * Checks the drawn mouse arrow pixel by pixel on small surfaces. The first test turns each surface
 * into text and compares it with an expected picture, for placements inside, across and beyond the
 * edges; the second samples words directly. Both fill the surface with a known background first,
 * so untouched pixels can be told from painted ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "input/cursor.h"
#include "test_surface.h"

namespace {

constexpr uint32_t BACKGROUND = 0x1E1E1EFFu;

// 'X' black, '.' white, ' ' untouched, '?' anything else.
std::string shown(const TestSurface &t)
{
    // Matches exact words only: a blended pixel shows as '?', which no expected picture contains,
    // so the comparison fails.
    return t.picture([](uint32_t v) {
        switch (v) {
        case 0x00000000u: return 'X';
        case 0xFFFFFFFFu: return '.';
        case BACKGROUND: return ' ';
        default: return '?';
        }
    });
}

struct Case {
    const char *what;
    int w, h, x, y;
    std::string picture;
};

// Pixel-exact pictures of the arrow at the surface's corners and edges; what
// falls off an edge is dropped, never wrapped into the next row.
TEST(Cursor, CornersAndEdges)
{
    // Each picture is the whole arrow shifted by (x, y) and cut to w x h. In the second case row
    // 10 is 11 pixels long, so from x = 4 its last pixel would land at 14, one past the row's end.
    // At (-2, -9) the surface's first pixel is the arrow's column 2, row 9, so the top line is all
    // white.
    const Case cases[] = {
        {"top-left corner, whole arrow", 12, 21, 0, 0,
         rows({"X           ",
               "XX          ",
               "X.X         ",
               "X..X        ",
               "X...X       ",
               "X....X      ",
               "X.....X     ",
               "X......X    ",
               "X.......X   ",
               "X........X  ",
               "X.....XXXXX ",
               "X..X..X     ",
               "X.X X..X    ",
               "XX  X..X    ",
               "X    X..X   ",
               "     X..X   ",
               "      X..X  ",
               "      X..X  ",
               "       XX   ",
               "            ",
               "            "})},
        {"right limit: the end of row 10 is dropped", 14, 20, 4, 0,
         rows({"    X         ",
               "    XX        ",
               "    X.X       ",
               "    X..X      ",
               "    X...X     ",
               "    X....X    ",
               "    X.....X   ",
               "    X......X  ",
               "    X.......X ",
               "    X........X",
               "    X.....XXXX",
               "    X..X..X   ",
               "    X.X X..X  ",
               "    XX  X..X  ",
               "    X    X..X ",
               "         X..X ",
               "          X..X",
               "          X..X",
               "           XX ",
               "              "})},
        {"last row: only the hot spot", 6, 3, 2, 2,
         rows({"      ",
               "      ",
               "  X   "})},
        {"bottom-right corner", 6, 4, 3, 2,
         rows({"      ",
               "      ",
               "   X  ",
               "   XX "})},
        {"left of and above the surface", 6, 4, -2, -9,
         rows({"......",
               "....XX",
               ".X..X ",
               "X X..X"})},
        {"beyond the right edge after a shrink", 6, 4, 6, 0,
         rows({"      ",
               "      ",
               "      ",
               "      "})},
        {"beyond the bottom edge after a shrink", 6, 4, 0, 4,
         rows({"      ",
               "      ",
               "      ",
               "      "})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestSurface t(c.w, c.h, BACKGROUND);
        inp_cursor_draw(t.s, c.x, c.y);
        EXPECT_EQ(shown(t), c.picture);
    }
}

// Raw words straight into the buffer: the clip rectangle does not limit the
// arrow, and the words are written as they are, with no blending.
TEST(Cursor, IgnoresClipAndPaintsRawWords)
{
    TestSurface t(16, 24, 0x80402010u);
    // This clip leaves one pixel, (8, 8), so a draw that honoured it would change at most that
    // one.
    t.clip(8, 8, 1, 1);
    inp_cursor_draw(t.s, 0, 0);
    EXPECT_EQ(t.at(0, 0), 0x00000000u);
    EXPECT_EQ(t.at(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(t.at(10, 10), 0x00000000u);
    EXPECT_EQ(t.at(8, 18), 0x00000000u);
    // Beside the tip and in the notch between head and tail, where the arrow has no pixel.
    EXPECT_EQ(t.at(1, 0), 0x80402010u);
    EXPECT_EQ(t.at(3, 12), 0x80402010u);
    // Sum of the arrow's rows: the first eleven, 1 to 11 pixels long, give 66; then 7, 7, 6, 5, 4,
    // 4, 4 and 2 give 39.
    EXPECT_EQ(t.count_set(0x80402010u), 105);
}

}  // namespace
