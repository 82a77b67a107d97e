// Draws the GUI's command list onto the surface, scissors included.
#pragma once

#include "gui/nk.h"
#include "render/surface.h"

void nk_retro_draw_commands(Retro_Surface *surface, struct nk_context *ctx);
