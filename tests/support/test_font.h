// The GUI's 8x8 font record for tests that build command lists with
// Nuklear: fixed cells, measured as the core measures them.
#pragma once

#include "gui/retro_font.h"

inline float test_glyph_width(nk_handle handle, float, const char *, int len)
{
    return float(static_cast<const Retro_Font *>(handle.ptr)->glyph_width * len);
}

inline void init_test_font(Retro_Font *font)
{
    font->glyph_width = 8;
    font->glyph_height = 8;
    font->user_font.userdata.ptr = font;
    font->user_font.height = 8.0f;
    font->user_font.width = test_glyph_width;
}
