// The 8x8 bitmap font and the text renderer that draws it straight into the
// surface's pixels.
#pragma once

#include <cstdint>

#include "gui/nk.h"
#include "gui/retro_font.h"
#include "render/surface.h"

// 256 glyphs of 8 rows; bit 7 is the leftmost column, bit 0 is never drawn.
// A text byte b shows glyph b ^ 0x80.
extern const uint8_t font_array[2048];

void nk_retro_draw_text(Retro_Surface *surface, int16_t x, int16_t y, uint16_t w, uint16_t h,
                        const char *text, int len, const Retro_Font *font, struct nk_color background,
                        struct nk_color foreground);
