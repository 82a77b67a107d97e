// Draws the GUI's command list onto the surface, scissors included.
#pragma once

#include "gui/nk.h"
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

// The whole frame, the same pixels as nk_retro_clear and then
// nk_retro_draw_commands: a surface of more rows than a band holds is drawn
// a band at a time, each band cleared and then drawn while it is in the cache.
void nk_retro_draw_frame(Retro_Surface *surface, struct nk_context *ctx, uint32_t clear_color);

// Polygons of at most their first 128 points; fewer than 3 draw nothing.
void nk_retro_fill_polygon(Retro_Surface *surface, const struct nk_vec2i *points, int count, struct nk_color color);
void nk_retro_stroke_polygon(Retro_Surface *surface, const struct nk_vec2i *points, int count, struct nk_color color);

// Point i (1 to 22) of the cubic Bezier curve the renderer draws as 22
// wide segments, evaluated in single precision and truncated toward zero.
struct nk_vec2i nk_retro_curve_point(struct nk_vec2i begin, struct nk_vec2i ctrl0, struct nk_vec2i ctrl1,
                                     struct nk_vec2i end, int i);

// out = c1 + (c2 - c1) * fraction per byte, in single precision, clamped to
// 0-255 and truncated.
void interpolate_color(struct nk_color c1, struct nk_color c2, struct nk_color *out, float fraction);
