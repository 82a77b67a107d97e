// A small surface for pixel-exact tests, and a way to write what it shows as
// a picture: one character per pixel, rows separated by newlines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "render/surface.h"

struct TestSurface {
    Retro_Surface *s;

    TestSurface(int w, int h, uint32_t fill = 0);
    ~TestSurface();
    TestSurface(const TestSurface &) = delete;
    TestSurface &operator=(const TestSurface &) = delete;

    uint32_t &at(int x, int y);
    void fill(uint32_t word);
    void clip(int16_t x, int16_t y, uint16_t w, uint16_t h);

    // '.' for the background word given, '#' for anything else, unless a
    // mapping is given.
    std::string picture(uint32_t background = 0) const;
    std::string picture(const std::function<char(uint32_t)> &map) const;
    // "" when every pixel outside the clip rectangle still holds the
    // background word, else "(x, y)" of the first that does not.
    std::string changed_outside_clip(uint32_t background) const;
    // Number of pixels that differ from the background word.
    int count_set(uint32_t background = 0) const;
};

// Joins rows for writing expected pictures in tests: rows({"..#", ".#."}).
std::string rows(std::initializer_list<const char *> lines);
