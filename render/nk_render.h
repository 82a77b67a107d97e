// Draws the GUI's command list onto the surface, scissors included.
#pragma once

#include "gui/nk.h"
#include "render/band_plan.h"  // the whole frame, nk_retro_draw_frame, drawn through this walk
#include "render/surface.h"

// The frame's background clear: the pixels of boxColor from (0, 0) to
// (surface width, surface height) in `color`, cut to the clip rectangle.
// When the list's first command is an opaque, unrounded filled rectangle
// inside that area (the window's background), the clear paints it in the same
// pass instead of clearing pixels that it overwrites next; it returns how many
// leading commands it drew so (0 or 1), for nk_retro_draw_commands to skip.
int nk_retro_clear(Retro_Surface *surface, struct nk_context *ctx, uint32_t color);

// Walks the context's command list in order, leaving out the first
// `already_drawn` commands. A scissor command sets the surface's clip
// rectangle, which then persists, across frames as well.
void nk_retro_draw_commands(Retro_Surface *surface, struct nk_context *ctx, int already_drawn = 0);

// One command of the list, not a scissor, under the clip rectangle in force;
// text draws only its rows first_row to end_row - 1. The band plan
// (render/band_plan.h) draws the list through this, a band of rows at a time.
void nk_retro_draw_command(Retro_Surface *surface, const struct nk_command *cmd, int first_row, int end_row);

// A scissor command: sets the surface's clip rectangle (and the request
// behind it) as the walk does.
void nk_retro_set_scissor(Retro_Surface *surface, const struct nk_command_scissor *s);

// The primitives' colour value, 0xRRGGBBAA.
inline uint32_t nk_retro_pack_color(struct nk_color c)
{
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

// A coordinate sum such as x + w, truncated to 16 bits as the primitives take it.
inline int16_t nk_retro_sum16(int a, int b) { return int16_t(a + b); }

constexpr int kNkRetroMaxPolygonPoints = 128;

// Polygons of at most their first kNkRetroMaxPolygonPoints points; fewer than 3 draw nothing.
void nk_retro_fill_polygon(Retro_Surface *surface, const struct nk_vec2i *points, int count, struct nk_color color);
void nk_retro_stroke_polygon(Retro_Surface *surface, const struct nk_vec2i *points, int count, struct nk_color color);

// Point i (1 to 22) of the cubic Bezier curve the renderer draws as 22
// wide segments, evaluated in single precision and truncated toward zero.
struct nk_vec2i nk_retro_curve_point(struct nk_vec2i begin, struct nk_vec2i ctrl0, struct nk_vec2i ctrl1,
                                     struct nk_vec2i end, int i);

// out = c1 + (c2 - c1) * fraction per byte, in single precision, clamped to
// 0-255 and truncated.
void interpolate_color(struct nk_color c1, struct nk_color c2, struct nk_color *out, float fraction);
