#include "input/cursor.h"

void inp_cursor_draw(Retro_Surface *surface, int x, int y)
{
    (void)surface;
    (void)x;
    (void)y;
}
