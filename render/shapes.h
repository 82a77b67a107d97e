// Wide lines, arcs, pies and polygons, built on the raster primitives.
#pragma once

#include <cstdint>

#include "render/surface.h"

namespace gfx {

// The scanline fill's shared crossing buffer: grows to the largest polygon
// filled so far and lives for the whole process.
extern int *gfxPrimitivesPolyIntsGlobal;
extern int gfxPrimitivesPolyAllocatedGlobal;
// How many of the shapes' allocations have failed so far: a frame drawn
// short of one is not kept for the next to build on.
extern unsigned failed_allocations;

// Angles are whole degrees from +x towards +y (90 points down). Results are
// 0 or -1 as for the raster primitives; all but thickLineColor require a
// surface.

// One-pixel arc from start to end; the end's axis point is drawn, the
// start's is not, and 0 to 360 draws nothing.
int arcColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, int16_t start, int16_t end, uint32_t color);
// Circle sector through its rim vertices, filled or as an outline. Allocates
// its vertices for the call; -1 when that fails.
int _pieColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, int16_t start, int16_t end, uint32_t color,
              uint8_t filled);
// Scanline fill of n >= 3 vertices, even-odd, bottom row included. Grows the
// shared crossing buffer when n exceeds it; -1 when that fails.
int filledPolygonColorMT(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, int n, uint32_t color);
// qsort comparison of two ints: the first minus the second.
int _gfxPrimitivesCompareInt(const void *a, const void *b);
// Closed outline of anti-aliased lines, each vertex drawn once.
int aapolygonColor(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, int n, uint32_t color);
// Line of the given width (Murphy); equal end points make a box.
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

// One line of u + 1 pixels parallel to the ideal line, starting at (x, y).
void _murphyParaline(MurphyLine *m, int16_t x, int16_t y, int d1);
// One pass of a wide line: fills m's per-line values and walks across the
// width, drawing a parallel line per step.
void _murphyWideline(MurphyLine *m, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t width);

}  // namespace gfx
