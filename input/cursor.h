// The arrow cursor painted over the finished frame at the GUI pointer.
#pragma once

#include "render/surface.h"

// Paints the arrow with its hot spot at pixel (x, y): raw XRGB8888 words
// straight into the buffer, past the clip rectangle; whatever falls off the
// surface is dropped.
void inp_cursor_draw(Retro_Surface *surface, int x, int y);
