// The 8x8 bitmap font and the text renderer that draws it straight into the
// surface's pixels.
#pragma once

#include <array>
#include <cstdint>

#include "gui/nk.h"
#include "gui/retro_font.h"
#include "render/surface.h"

// 256 glyphs of 8 rows; bit 7 is the leftmost column, bit 0 is never drawn.
// A text byte b shows glyph b ^ 0x80. Built at compile time: only the
// printable and symbol glyphs are written out, the rest are copies and
// inverses of them.
extern const std::array<uint8_t, 2048> font_array;

// Draws len bytes at (x, y), one glyph per byte, the pen advancing by
// glyph_width, over a background box one column and one row larger than the
// cells (drawn even for an empty text). Glyphs are culled against the clip
// rectangle whole and cut only by the surface's edges; a colour of all four
// bytes 0 is transparent. w and h are not used. Only the rows first_row to
// end_row - 1 are written, the clip decisions staying with the whole text:
// a frame drawn band by band draws a text across a band edge in both bands.
void nk_retro_draw_text(Retro_Surface *surface, int16_t x, int16_t y, uint16_t w, uint16_t h,
                        const char *text, int len, const Retro_Font *font, struct nk_color background,
                        struct nk_color foreground, int first_row = 0, int end_row = INT32_MAX);
