// The render surface: one block of 0xAARRGGBB words with its format record,
// palette and clip rectangle. The host reads the words as XRGB8888.
#pragma once

#include <cstdint>

struct Retro_Rect {
    int16_t x;
    int16_t y;
    uint16_t w;
    uint16_t h;
};

struct Retro_Color {
    uint8_t r, g, b, a;
};

struct Retro_Palette {
    int32_t ncolors;
    Retro_Color *colors;
    uint32_t version;
    int32_t refcount;
};

struct Retro_PixelFormat {
    Retro_Palette *palette;
    uint8_t bits_per_pixel;
    uint8_t bytes_per_pixel;
    uint8_t r_loss, g_loss, b_loss, a_loss;
    uint8_t r_shift, g_shift, b_shift, a_shift;
    uint32_t r_mask, g_mask, b_mask, a_mask;
    uint32_t color_key;
    uint8_t alpha;
};

struct Retro_Surface {
    uint32_t flags;
    Retro_PixelFormat *format;
    int32_t w;
    int32_t h;
    uint16_t pitch;
    void *pixels;
    Retro_Rect clip_rect;
};

// r cut to the rows top to bottom - 1 (empty when they miss it).
inline Retro_Rect Retro_CutRows(Retro_Rect r, int top, int bottom)
{
    const int y1 = r.y > top ? r.y : top;
    const int y2 = r.y + r.h < bottom ? r.y + r.h : bottom;
    r.y = static_cast<int16_t>(y1);
    r.h = static_cast<uint16_t>(y2 > y1 ? y2 - y1 : 0);
    return r;
}

// Returns a zeroed surface of width x height (both >= 1) with a whole-surface
// clip rectangle, or null after writing a message to standard output.
Retro_Surface *Retro_CreateRGBSurface32(int width, int height);

// Releases a surface from Retro_CreateRGBSurface32 with all of its blocks.
void Retro_FreeSurface(Retro_Surface *surface);
