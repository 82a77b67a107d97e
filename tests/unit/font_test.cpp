/*
 * Checks the 8x8 bitmap font table and the text drawing built on it. The table tests read glyph
 * rows straight from font_array and compare them with sample bitmaps and with each other. The
 * drawing tests share a fixture that fills in a font record, draws strings onto a small in-memory
 * surface and compares either a character picture or single pixel words. Between them they cover
 * edge cutting, the 16-bit pen, culling against the clip rectangle and transparent colours.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "render/font.h"
#include "test_surface.h"

namespace {

using Rows = std::array<uint8_t, 8>;

// The glyph a text byte shows.
Rows glyph_of(unsigned byte)
{
    // The table stores the two halves of the byte range swapped, so the top bit is flipped before
    // indexing: byte 0x41 reads from entry 0xC1, which starts at offset 0xC1 * 8 = 1544. Unsigned
    // arithmetic keeps the index positive for bytes from 0x80 up.
    Rows r{};
    for (unsigned i = 0; i < 8; ++i)
        r[i] = font_array[(byte ^ 0x80u) * 8 + i];
    return r;
}

TEST(FontArray, SampleBytesShowTheirGlyphs)
{
    struct Case {
        unsigned byte;
        Rows rows;
    };
    // Each value is one row, top to bottom, with the high bit as the leftmost pixel: 0x44 is
    // 01000100, strokes in columns 1 and 5.
    const Case cases[] = {
        {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x41, {0x10, 0x28, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x00}},
        {0x5F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE}},
        {0x7F, {0x00, 0x54, 0x28, 0x54, 0x28, 0x54, 0x00, 0x00}},
        {0xC1, {0x08, 0x10, 0x6C, 0x82, 0x84, 0x84, 0x52, 0x6C}},
        {0xDF, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        // Control codes borrow the capitals; the high half is reverse video.
        {0x01, {0x10, 0x28, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x00}},
        {0x80, {0xC7, 0xBB, 0xAB, 0xA3, 0xA7, 0xBF, 0xC3, 0xFF}},
        {0x9F, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {0xA0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xE1, {0xFF, 0xFF, 0xC7, 0xFB, 0xC3, 0xBB, 0xC3, 0xFF}},
        {0xFF, {0xFF, 0xAB, 0xD7, 0xAB, 0xD7, 0xAB, 0xFF, 0xFF}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(glyph_of(c.byte), c.rows) << "byte 0x" << std::hex << c.byte;
}

// Bytes 0x20 to 0x7F and 0xC0 to 0xDF hold the independent shapes; the others must follow from
// them. An edit to a base glyph therefore has to be repeated in its copy and its inverse, or this
// test fails.
TEST(FontArray, DerivedRangesRepeatOrInvertTheDrawnOnes)
{
    for (unsigned b = 0x00; b < 0x20; ++b)
        EXPECT_EQ(glyph_of(b), glyph_of(b + 0x40)) << "byte 0x" << std::hex << b;
    for (unsigned b = 0x80; b < 0x100; ++b) {
        // These 32 bytes carry symbols of their own, so they are not the inverse of 0x40 to 0x5F.
        if (b >= 0xC0 && b < 0xE0)
            continue;
        // For byte 0x80 this takes glyph 0x00, whose first row is 0x38, and inverts it to 0xC7.
        // The complement is computed as int, so it is cast back to eight bits before the
        // comparison.
        Rows inverse = glyph_of(b - 0x80);
        for (uint8_t &v : inverse)
            v = uint8_t(~v);
        EXPECT_EQ(glyph_of(b), inverse) << "byte 0x" << std::hex << b;
    }
    // The drawn glyphs never use the undrawn column, so a typo there shows.
    for (unsigned b = 0x20; b < 0xE0; b = b == 0x7F ? 0xC0 : b + 1)
        for (uint8_t v : glyph_of(b))
            EXPECT_EQ(v & 1, 0) << "byte 0x" << std::hex << b;
}

// A font record as the GUI sets it up.
struct TextFixture : ::testing::Test {
    Retro_Font font{};
    static constexpr nk_color kBg{0x10, 0x20, 0x30, 0xFF};
    static constexpr nk_color kFg{0xF0, 0xE0, 0xD0, 0xFF};
    // Packed words hold alpha in the top byte, then red, green and blue. Both default colours are
    // opaque, so a pixel they paint holds exactly this word whatever lay beneath.
    static constexpr uint32_t kBgWord = 0xFF102030u;
    static constexpr uint32_t kFgWord = 0xFFF0E0D0u;

    TextFixture()
    {
        font.glyph_width = 8;
        font.glyph_height = 8;
        font.user_font.userdata.ptr = &font;
        font.user_font.height = 8.0f;
    }

    // For n characters the painted box is 8 * n + 1 columns by 9 rows, so "Hi" covers 17 by 9. The
    // length is passed separately, which lets the empty string go through the same path.
    void draw(TestSurface &t, int16_t x, int16_t y, const std::string &text,
              nk_color bg = kBg, nk_color fg = kFg)
    {
        nk_retro_draw_text(t.s, x, y, 0, 0, text.data(), int(text.size()), &font, bg, fg);
    }

    // '.' untouched, '-' background, '#' foreground.
    static std::string picture(const TestSurface &t)
    {
        // Any unexpected word becomes '?', so a blended or mispacked colour fails the picture
        // comparison instead of passing as background.
        return t.picture([](uint32_t v) { return v == 0 ? '.' : v == kBgWord ? '-' : v == kFgWord ? '#' : '?'; });
    }
};

using Text = TextFixture;

TEST_F(Text, DrawsCellsOverABoxOneLargerAndCutsAtTheSurfaceEdges)
{
    struct Case {
        const char *name;
        int w, h;
        int16_t x, y;
        std::string text;
        std::string expected;
    };
    // Surfaces are mostly one pixel larger than the box where its end matters, leaving a '.'
    // margin that shows a box drawn too wide or too high.
    const Case cases[] = {
        {"H and i at the origin", 18, 10, 0, 0, "Hi",
         rows({"-#---#-----#-----.",
               "-#---#-----------.",
               "-#---#----##-----.",
               "-#####-----#-----.",
               "-#---#-----#-----.",
               "-#---#-----#-----.",
               "-#---#----###----.",
               "-----------------.",
               "-----------------.",
               ".................."})},
        {"above the top edge shows rows 3 to 7", 10, 7, 1, -3, "H",
         rows({".-#####---",
               ".-#---#---",
               ".-#---#---",
               ".-#---#---",
               ".---------",
               ".---------",
               ".........."})},
        {"past the right edge", 10, 9, 5, 0, "HH",
         rows({".....-#---",
               ".....-#---",
               ".....-#---",
               ".....-####",
               ".....-#---",
               ".....-#---",
               ".....-#---",
               ".....-----",
               ".....-----"})},
        {"past the left edge", 6, 9, -4, 0, "H",
         rows({"-#---.",
               "-#---.",
               "-#---.",
               "##---.",
               "-#---.",
               "-#---.",
               "-#---.",
               "-----.",
               "-----."})},
        {"0xC1 is a symbol, 0x41 the capital A", 17, 9, 0, 0, "\xC1\x41",
         rows({"----#------#-----",
               "---#------#-#----",
               "-##-##---#---#---",
               "#-----#--#---#---",
               "#----#---#####---",
               "#----#---#---#---",
               "-#-#--#--#---#---",
               "-##-##-----------",
               "-----------------"})},
    };
    for (const Case &c : cases) {
        TestSurface t(c.w, c.h);
        draw(t, c.x, c.y, c.text);
        EXPECT_EQ(picture(t), c.expected) << c.name;
    }
}

// With n = 0 the box formula still gives 1 column by 9 rows, here column 2, rows 1 to 9.
TEST_F(Text, EmptyTextStillDrawsItsBackgroundColumn)
{
    TestSurface t(4, 12);
    draw(t, 2, 1, "");
    EXPECT_EQ(picture(t), rows({"....", "..-.", "..-.", "..-.", "..-.", "..-.", "..-.", "..-.", "..-.", "..-.",
                                "....", "...."}));
}

TEST_F(Text, PenWrapsAtSixteenBits)
{
    // 8192 advances of 8 bring the pen back to where it started.
    std::string text(8192, ' ');
    // The H lands on the same cell as the first space and must come last, since each cell also
    // paints its background over what is there.
    text += 'H';
    TestSurface t(9, 9);
    draw(t, 0, 0, text);
    EXPECT_EQ(picture(t), rows({"-#---#---", "-#---#---", "-#---#---", "-#####---", "-#---#---", "-#---#---",
                                "-#---#---", "---------", "---------"}));
}

// Glyphs are culled against the clip rectangle as whole cells: a cell that
// passes is drawn whole, even where it lies outside the clip rectangle.
TEST_F(Text, ClipCullsWholeGlyphs)
{
    // The near-side limits are inclusive by one pixel. At x = 3 the cell covers columns 3 to 9 and
    // misses the clip entirely, yet 3 + 7 = 10 passes and it is drawn; y = 2 behaves the same with
    // rows 2 to 9.
    const Retro_Rect clip{10, 10, 6, 5};  // columns 10-15, rows 10-14
    struct Case {
        Retro_Rect clip;
        int16_t x, y;
        bool drawn;
    };
    const Case cases[] = {
        {clip, 3, 10, true},    // x + 7 reaches clip.x
        {clip, 2, 10, false},
        {clip, 15, 10, true},   // starts in the last clip column
        {clip, 16, 10, false},
        {clip, 10, 2, true},    // y + 8 reaches clip.y
        {clip, 10, 1, false},
        {clip, 10, 14, true},   // starts in the last clip row
        {clip, 10, 15, false},
        {Retro_Rect{10, 10, 0, 5}, 10, 10, false},
        {Retro_Rect{10, 10, 6, 0}, 10, 10, false},
    };
    for (const Case &c : cases) {
        TestSurface t(30, 30);
        t.s->clip_rect = c.clip;
        draw(t, c.x, c.y, "H");
        int cell = 0, outside = 0;
        for (int py = 0; py < 30; ++py)
            for (int px = 0; px < 30; ++px) {
                const bool changed = t.at(px, py) != 0;
                const bool in_clip = px >= c.clip.x && px < c.clip.x + c.clip.w && py >= c.clip.y &&
                                     py < c.clip.y + c.clip.h;
                // A cell paints 7 columns by 8 rows although characters are 8 apart, hence the 56
                // pixels expected of a drawn glyph.
                const bool in_cell = px >= c.x && px < c.x + 7 && py >= c.y && py < c.y + 8;
                cell += in_cell && changed;
                outside += !in_clip && changed;
            }
        // A drawn glyph may spill outside the clip, so only its full cell is checked. For a culled
        // one, changes inside the clip are allowed because the background box can still reach it:
        // at x = 2 the box ends in column 10, the first clip column.
        if (c.drawn)
            EXPECT_EQ(cell, 56) << "glyph at " << c.x << "," << c.y;
        else
            EXPECT_EQ(outside, 0) << "glyph at " << c.x << "," << c.y;
    }
}

TEST_F(Text, OnlyTheAllZeroColourIsTransparent)
{
    // A nonzero fill tells an untouched pixel apart from one overwritten with the zero word.
    const uint32_t fill = 0x11223344u;
    const nk_color clear{0, 0, 0, 0};
    {
        // Transparent background: box and cell background leave the surface.
        TestSurface t(10, 10, fill);
        draw(t, 0, 0, "H", clear, kFg);
        // Only the strokes of the H may change: six rows of 2 pixels and the crossbar of 5 make
        // 17.
        EXPECT_EQ(t.count_set(fill), 17);
        EXPECT_EQ(t.at(1, 0), kFgWord);
    }
    {
        // Transparent foreground over a translucent background: the glyph's
        // strokes show the blended box; its background is stored unblended.
        TestSurface t(10, 10, fill);
        draw(t, 0, 0, "H", nk_color{10, 20, 30, 128}, clear);
        // Alpha 128 is 0x80 and 10, 20, 30 are 0x0A, 0x14, 0x1E: the cell background replaces the
        // blended box beneath it with the packed word.
        EXPECT_EQ(t.at(0, 0), 0x800A141Eu);
        EXPECT_NE(t.at(1, 0), fill);
        EXPECT_EQ(t.at(1, 0), t.at(7, 0));  // column 7 is box only
        EXPECT_NE(t.at(1, 0), 0x800A141Eu);
    }
    {
        // Alpha 0 alone is not transparent: the word is stored as packed.
        TestSurface t(10, 10, fill);
        draw(t, 0, 0, "H", kBg, nk_color{1, 2, 3, 0});
        EXPECT_EQ(t.at(1, 0), 0x00010203u);
    }
}

}  // namespace
