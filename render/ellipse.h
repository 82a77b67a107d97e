// Ellipses and rounded rectangles, built on the primitives, arcs and pies.
#pragma once

#include <cstdint>

#include "render/surface.h"

namespace gfx {

int roundRectColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color);
int roundBoxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color);
int filledOvalColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry, uint32_t color);
int aaovalColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry, uint32_t color);

}  // namespace gfx
