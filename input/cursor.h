// The arrow cursor painted over the finished frame at the GUI pointer.
#pragma once

#include "render/surface.h"

void inp_cursor_draw(Retro_Surface *surface, int x, int y);
