#include "render/nk_render.h"

void nk_retro_draw_commands(Retro_Surface *surface, struct nk_context *ctx)
{
    (void)surface;
    (void)ctx;
}
