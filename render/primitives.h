// Raster primitives: pixels, spans, boxes, outlines, clipped and anti-aliased
// lines. Colours are 0xRRGGBBAA; a "mapped pixel" is the surface word
// 0xAARRGGBB. Every primitive honours the surface's clip rectangle and returns
// 0 (drawn, or nothing visible) or -1 (unusable argument); composites OR them.
// None of them allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/surface.h"

namespace gfx {

constexpr uint32_t isqrt_floor(uint32_t n)
{
    uint32_t r = 0;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

constexpr std::array<uint32_t, 256> make_alpha_adjust_table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i)
        t[i] = isqrt_floor(255 * i);
    return t;
}

// Entry i is floor(sqrt(255 * i)): the top byte a translucent blend ORs in,
// so blending never lowers a pixel's alpha byte.
inline constexpr std::array<uint32_t, 256> GFX_ALPHA_ADJUST_ARRAY = make_alpha_adjust_table();

// Every surface is 0xAARRGGBB (Retro_CreateRGBSurface32 makes no other
// layout), so a colour maps to its word by moving its alpha to the top.
inline uint32_t _mapColor(uint32_t color) { return (color << 24) | (color >> 8); }

// Row y of the surface's pixels.
inline uint32_t *_rowOf(Retro_Surface *dst, int y)
{
    return static_cast<uint32_t *>(dst->pixels) + static_cast<ptrdiff_t>(y) * (dst->pitch / 4);
}

int _putPixelAlpha(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color, uint8_t alpha);
int pixelColor(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color);
int pixelColorNolock(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color);
int fastPixelColorNolock(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color);
// Expects x1 <= x2, y1 <= y2 inside the clip rectangle: it makes no clip test.
int _filledRectAlpha(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, uint8_t alpha);
int filledRectAlpha(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
int hlineColor(Retro_Surface *dst, int16_t x1, int16_t x2, int16_t y, uint32_t color);
int vlineColor(Retro_Surface *dst, int16_t x, int16_t y1, int16_t y2, uint32_t color);
// The box that boxColor fills: corners put in order and cut to clip; 0 when
// nothing of it is visible.
int _clipBox(const Retro_Rect *clip, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2);
// Two opaque colours in one pass: the box (x1, y1)-(x2, y2) in `color`
// except the box (ix1, iy1)-(ix2, iy2) inside it, in `inner_color`. Each row
// is stored once, left to right: on a surface larger than the caches one
// stream of stores costs far less than a second pass over part of every row.
// Expects ordered corners, the inner box inside the outer and the outer
// inside the clip rectangle: it makes no clip test.
int _boxInBoxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, int16_t ix1,
                   int16_t iy1, int16_t ix2, int16_t iy2, uint32_t inner_color);
int boxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
int rectangleColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
// Cohen-Sutherland: 1 with the end points moved inside clip (possibly
// exchanged), 0 when nothing of the segment is visible.
int _clipLine(const Retro_Rect *clip, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2);
int lineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color);
// Wu's line; the first point is always drawn, the second only with
// draw_endpoint, so chained segments draw each shared vertex once.
int _aalineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, int draw_endpoint);

}  // namespace gfx
