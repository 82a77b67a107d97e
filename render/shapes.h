// Wide lines, arcs, pies and polygons, built on the raster primitives.
#pragma once

#include <cstdint>

#include "render/surface.h"

namespace gfx {

// The scanline fill's shared crossing buffer: grows to the largest polygon
// filled so far and lives for the whole process.
extern int *gfxPrimitivesPolyIntsGlobal;
extern int gfxPrimitivesPolyAllocatedGlobal;

int arcColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, int16_t start, int16_t end, uint32_t color);
int _pieColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, int16_t start, int16_t end, uint32_t color, uint8_t filled);
int filledPolygonColorMT(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, int n, uint32_t color);
int _gfxPrimitivesCompareInt(const void *a, const void *b);
int aapolygonColor(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, int n, uint32_t color);
int thickLineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t width, uint32_t color);

// Per-line state of Murphy's wide line, owned by one thickLineColor call.
struct MurphyLine {
    Retro_Surface *dst;
    uint32_t color;
    int u, v;    // extent along the major and the minor axis
    int ku, kv;  // 2u, 2v
    int kd, kt;  // kv - ku, u - kv
    int steep;   // more vertical than horizontal
    int upward;  // y decreases as the line runs to the right
};

void _murphyParaline(MurphyLine *m, int16_t x, int16_t y, int d1);
void _murphyWideline(MurphyLine *m, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t width);

}  // namespace gfx
