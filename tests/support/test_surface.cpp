/*
 * Holds one surface for the life of the object and turns its pixels into text or counts that a
 * test can compare. Drawing code paints through s; the readers then go over the raw words. The
 * clip rectangle matters here only to the check for changes outside it.
 */
#include "test_surface.h"

#include <cstring>

TestSurface::TestSurface(int w, int h, uint32_t word) : s(Retro_CreateRGBSurface32(w, h)) { fill(word); }

TestSurface::~TestSurface() { Retro_FreeSurface(s); }

// The pitch is in bytes, hence the division by 4; x and y are not range-checked.
uint32_t &TestSurface::at(int x, int y) { return static_cast<uint32_t *>(s->pixels)[y * (s->pitch / 4) + x]; }

void TestSurface::fill(uint32_t word)
{
    // Walks w * h words in one run, so it needs rows without padding (pitch == w * 4).
    auto *p = static_cast<uint32_t *>(s->pixels);
    for (int i = 0; i < s->w * s->h; ++i)
        p[i] = word;
}

void TestSurface::clip(int16_t x, int16_t y, uint16_t w, uint16_t h) { s->clip_rect = Retro_Rect{x, y, w, h}; }

std::string TestSurface::picture(uint32_t background) const
{
    return picture([background](uint32_t v) { return v == background ? '.' : '#'; });
}

std::string TestSurface::picture(const std::function<char(uint32_t)> &map) const
{
    std::string out;
    const auto *p = static_cast<const uint32_t *>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x)
            out += map(p[y * (s->pitch / 4) + x]);
        out += '\n';
    }
    return out;
}

std::string TestSurface::changed_outside_clip(uint32_t background) const
{
    const Retro_Rect c = s->clip_rect;
    const auto *p = static_cast<const uint32_t *>(s->pixels);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            // Right and bottom edges are exclusive: a clip of {8, 8, 1, 1} holds only pixel (8,
            // 8).
            const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
            if (!inside && p[y * (s->pitch / 4) + x] != background)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

int TestSurface::count_set(uint32_t background) const
{
    int n = 0;
    const auto *p = static_cast<const uint32_t *>(s->pixels);
    for (int i = 0; i < s->w * s->h; ++i)
        n += p[i] != background;
    return n;
}

std::string rows(std::initializer_list<const char *> lines)
{
    std::string out;
    // The last row gets its newline too, as in picture(), so the two strings can compare equal.
    for (const char *l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}
