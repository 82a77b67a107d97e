// The band plan: how a frame's command list becomes pixels at the least
// cost, while every pixel stays what the plain walk (nk_retro_clear, then
// nk_retro_draw_commands) stores. It decides
// - which opaque boxes are painted along with the clear, each pixel once,
//   and the spans they make, kept while the boxes stay put;
// - in which bands of rows a frame larger than the caches is drawn, each
//   band cleared and then drawn while it is in the cache.
#pragma once

#include <cstdint>

#include "gui/nk.h"
#include "render/surface.h"

// The whole frame: the clear in clear_color (cut to the clip rectangle),
// then every command of the list.
void nk_retro_draw_frame(Retro_Surface *surface, struct nk_context *ctx, uint32_t clear_color);
