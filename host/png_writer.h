// Saves an XRGB8888 frame as an 8-bit RGB PNG.
#pragma once

#include <cstddef>
#include <string>

// `pixels` holds `height` rows `pitch` bytes apart, each `width` native
// 32-bit words 0xXXRRGGBB. On failure returns false with the reason in `error`.
bool write_png_xrgb8888(const std::string &path, const void *pixels, unsigned width, unsigned height, size_t pitch,
                        std::string &error);
