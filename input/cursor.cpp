/*
 * Packs a character picture of an arrow into a constant table of horizontal pixel runs and paints
 * those runs into a surface's buffer. make_cursor_rows builds the table, and inp_cursor_draw reads
 * it, clipping each row and run to the surface. inp_cursor_box uses only the grid size, so its box
 * is not cut at the surface's edges.
 */
#include "input/cursor.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int CROSS_ROWS = 20;
constexpr int CROSS_COLS = 32;

// 'X' black outline, '.' white fill, ' ' leaves the frame as it is. Column 0
// of row 0 is the hot spot.
constexpr char cross[CROSS_ROWS][CROSS_COLS + 1] = {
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

// The drawn cells of a row as runs of one word, made once at compile time,
// so that painting the cursor stores words instead of reading the picture.
struct CursorRun {
    int col, len;
    uint32_t word;
};

// The busiest row, "X.X X..X", needs 6 runs. A picture row needing more than 8 would index past
// the array, which constant evaluation rejects at build time.
constexpr int kMaxRunsPerRow = 8;

struct CursorRow {
    int count;
    CursorRun runs[kMaxRunsPerRow];
};

constexpr uint32_t cell_word(char c) { return c == 'X' ? 0x00000000u : 0xFFFFFFFFu; }

constexpr std::array<CursorRow, CROSS_ROWS> make_cursor_rows()
{
    std::array<CursorRow, CROSS_ROWS> rows{};
    for (int r = 0; r < CROSS_ROWS; ++r) {
        CursorRow &row = rows[r];
        for (int k = 0; k < CROSS_COLS; ++k) {
            const char c = cross[r][k];
            if (c != 'X' && c != '.')
                continue;
            // A run grows only while the cell touches it and has the same word. "X.....XXXXX"
            // gives {0,1}, {1,5}, {6,5} as column and length; a blank also ends a run, though none
            // is stored for it.
            CursorRun *last = row.count > 0 ? &row.runs[row.count - 1] : nullptr;
            if (last && last->col + last->len == k && last->word == cell_word(c))
                ++last->len;
            else
                row.runs[row.count++] = CursorRun{k, 1, cell_word(c)};
        }
    }
    return rows;
}

constexpr std::array<CursorRow, CROSS_ROWS> cursor_rows = make_cursor_rows();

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
        // Rows are taken to lie exactly w words apart.
        uint32_t *row = pixels + static_cast<ptrdiff_t>(py) * w;
        const CursorRow &runs = cursor_rows[r];
        for (int i = 0; i < runs.count; ++i) {
            const CursorRun &run = runs.runs[i];
            // With x = -3, the run at column 1 of length 5 covers pixels 0 to 2. A run wholly
            // outside gets end <= first and stores nothing.
            const int first = x + run.col < 0 ? 0 : x + run.col;
            const int end = x + run.col + run.len < w ? x + run.col + run.len : w;
            for (int px = first; px < end; ++px)
                row[px] = run.word;
        }
    }
}

Retro_Rect inp_cursor_box(int x, int y)
{
    // Clamping keeps a far-off position from wrapping to the other side: 40000 becomes 32767.
    const auto coord = [](int v) {
        return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
    };
    return Retro_Rect{coord(x), coord(y), CROSS_COLS, CROSS_ROWS};
}
