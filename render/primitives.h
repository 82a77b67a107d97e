// Raster primitives: pixels, spans, boxes, outlines, clipped and anti-aliased
// lines. Colours are 0xRRGGBBAA; a "mapped pixel" is the surface word
// 0xAARRGGBB. Every primitive honours the surface's clip rectangle and returns
// 0 (drawn, or nothing visible) or -1 (unusable argument); composites OR them.
#pragma once

#include <cstdint>

#include "render/surface.h"

namespace gfx {

// Entry i is floor(sqrt(255 * i)): the top byte a translucent blend ORs in.
extern const uint32_t GFX_ALPHA_ADJUST_ARRAY[256];

int _putPixelAlpha(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color, uint8_t alpha);
int pixelColor(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color);
int pixelColorNolock(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color);
int fastPixelColorNolock(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color);
int _filledRectAlpha(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, uint8_t alpha);
int filledRectAlpha(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
int hlineColor(Retro_Surface *dst, int16_t x1, int16_t x2, int16_t y, uint32_t color);
int vlineColor(Retro_Surface *dst, int16_t x, int16_t y1, int16_t y2, uint32_t color);
int boxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
int rectangleColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
int _clipLine(const Retro_Rect *clip, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2);
int lineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
int _aalineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, int draw_endpoint);

}  // namespace gfx
