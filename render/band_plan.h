// The band plan: how a frame's command list becomes pixels at the least
// cost, while every pixel stays what the plain walk (nk_retro_clear, then
// nk_retro_draw_commands) stores. It decides
// - which rows need drawing at all: the last frame's commands are kept, and
//   only the bands of rows whose commands differ from them, or that the
//   overlay left or moves onto, are drawn again (damage);
// - which opaque boxes are painted along with the clear, each pixel once,
//   and the spans they make, kept while the boxes stay put;
// - in which bands of rows a frame larger than the caches is drawn, each
//   band cleared and then drawn while it is in the cache.
#pragma once

#include <cstdint>

#include "gui/nk.h"
#include "render/surface.h"

// The whole frame: the clear in clear_color (cut to the clip rectangle),
// then every command of the list. With `overlay`, only the rows that changed
// since the last frame on this surface are drawn: the overlay is the box
// that the caller paints over the frame afterwards (the cursor), the same
// pixels wherever the box is the same, or an empty box when it paints
// nothing. Without it the caller may paint anything over the frame, and
// every frame is drawn whole. Anything else that writes into the surface
// between two frames must call nk_retro_forget_frame.
void nk_retro_draw_frame(Retro_Surface *surface, struct nk_context *ctx, uint32_t clear_color,
                         const Retro_Rect *overlay = nullptr);

// The next frame on this surface is drawn whole: after a reset, before the
// surface is freed, or when something else has written into its pixels.
void nk_retro_forget_frame(const Retro_Surface *surface);
