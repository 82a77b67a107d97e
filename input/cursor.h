// The arrow cursor painted over the finished frame at the GUI pointer.
#pragma once

#include "render/surface.h"

// Paints the arrow with its hot spot at pixel (x, y): raw XRGB8888 words
// straight into the buffer, past the clip rectangle; whatever falls off the
// surface is dropped.
void inp_cursor_draw(Retro_Surface *surface, int x, int y);

// The box of cells the arrow may paint with its hot spot at (x, y).
Retro_Rect inp_cursor_box(int x, int y);
