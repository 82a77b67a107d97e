// Ellipses and rounded rectangles, built on the primitives, arcs and pies.
#pragma once

#include <cstdint>

#include "render/surface.h"

namespace gfx {

int roundRectColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color);
int roundBoxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color);
// The middle band of columns that roundBoxColor fills from its top row to
// its bottom row as one box, before any clip; 0 when it fills none (a
// negative or zero radius, a box collapsed to a line, a band of no columns).
int _roundBoxMiddle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, int16_t *mx1, int16_t *my1,
                    int16_t *mx2, int16_t *my2);
// roundBoxColor without that middle band, for a caller that has filled it.
int _roundBoxColorAroundMiddle(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad,
                               uint32_t color);
int filledOvalColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry, uint32_t color);
int aaovalColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry, uint32_t color);

}  // namespace gfx
