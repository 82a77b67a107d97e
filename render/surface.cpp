#include "render/surface.h"

#include <cstdio>
#include <cstdlib>

#include "render/band_plan.h"

Retro_Surface *Retro_CreateRGBSurface32(int width, int height)
{
    auto *surface = static_cast<Retro_Surface *>(calloc(1, sizeof(Retro_Surface)));
    if (!surface) {
        fputs("tex surface failed", stdout);
        return nullptr;
    }
    auto *format = static_cast<Retro_PixelFormat *>(calloc(1, sizeof(Retro_PixelFormat)));
    if (!format) {
        fputs("tex format failed", stdout);
        free(surface);
        return nullptr;
    }
    surface->format = format;
    auto *palette = static_cast<Retro_Palette *>(calloc(1, sizeof(Retro_Palette)));
    if (!palette) {
        fputs("tex format palette failed", stdout);
        free(format);
        free(surface);
        return nullptr;
    }
    format->palette = palette;

    // A 32-bit surface never reads its palette, so a missing colour table is
    // left null rather than failing the surface.
    palette->ncolors = 256;
    palette->colors = static_cast<Retro_Color *>(calloc(256, sizeof(Retro_Color)));
    palette->version = 0;
    palette->refcount = 0;

    // Shifts and masks must agree: 0xFF102030 & r_mask is 0x00100000, and >> 16 gives red 0x10.
    // The loss fields stay 0 from calloc, as each channel has 8 bits.
    format->bits_per_pixel = 32;
    format->bytes_per_pixel = 4;
    format->r_shift = 16;
    format->g_shift = 8;
    format->b_shift = 0;
    format->a_shift = 24;
    format->r_mask = 0x00FF0000u;
    format->g_mask = 0x0000FF00u;
    format->b_mask = 0x000000FFu;
    format->a_mask = 0xFF000000u;
    format->color_key = 0;
    format->alpha = 255;

    surface->flags = 0;
    surface->w = width;
    surface->h = height;
    // Bytes per row, held in 16 bits: 640 pixels give 2560, and 16383 is the widest that fits.
    surface->pitch = static_cast<uint16_t>(4 * width);

    // calloc zero-fills the block, which is the clear the surface starts with.
    surface->pixels = calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (!surface->pixels) {
        fputs("failed alloc pixels\n", stdout);
        // Pixels are still null here, which free accepts.
        Retro_FreeSurface(surface);
        return nullptr;
    }

    surface->clip_rect.x = 0;
    surface->clip_rect.y = 0;
    surface->clip_rect.w = static_cast<uint16_t>(width);
    surface->clip_rect.h = static_cast<uint16_t>(height);
    return surface;
}

void Retro_FreeSurface(Retro_Surface *surface)
{
    // A surface made later at the same address starts with none of its pixels.
    nk_retro_forget_frame(surface);
    if (surface->format) {
        if (surface->format->palette) {
            free(surface->format->palette->colors);
            free(surface->format->palette);
        }
        free(surface->format);
    }
    free(surface->pixels);
    free(surface);
}
