#include "input/cursor.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int CROSS_ROWS = 20;
constexpr int CROSS_COLS = 32;

// 'X' black outline, '.' white fill, ' ' leaves the frame as it is. Column 0
// of row 0 is the hot spot.
const char cross[CROSS_ROWS][CROSS_COLS + 1] = {
    "X                               ",
    "XX                              ",
    "X.X                             ",
    "X..X                            ",
    "X...X                           ",
    "X....X                          ",
    "X.....X                         ",
    "X......X                        ",
    "X.......X                       ",
    "X........X                      ",
    "X.....XXXXX                     ",
    "X..X..X                         ",
    "X.X X..X                        ",
    "XX  X..X                        ",
    "X    X..X                       ",
    "     X..X                       ",
    "      X..X                      ",
    "      X..X                      ",
    "       XX                       ",
    "                                ",
};

}  // namespace

void inp_cursor_draw(Retro_Surface *surface, int x, int y)
{
    const int w = surface->w;
    const int h = surface->h;
    auto *pixels = static_cast<uint32_t *>(surface->pixels);

    for (int r = 0; r < CROSS_ROWS; ++r) {
        const int py = y + r;
        if (py < 0 || py >= h)
            continue;
        uint32_t *row = pixels + static_cast<ptrdiff_t>(py) * w;
        for (int k = 0; k < CROSS_COLS; ++k) {
            const int px = x + k;
            if (px < 0 || px >= w)
                continue;
            const char c = cross[r][k];
            if (c == 'X')
                row[px] = 0x00000000u;
            else if (c == '.')
                row[px] = 0xFFFFFFFFu;
        }
    }
}
