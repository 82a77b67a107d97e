// The GUI's 8x8 font as Nuklear sees it: fixed glyph cells plus the embedded
// user font whose handle points back at this record.
#pragma once

#include "gui/nk.h"

struct Retro_Font {
    int glyph_width;
    int glyph_height;
    struct nk_user_font user_font;
};
