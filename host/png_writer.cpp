/*
 * Repacks a frame of 32-bit pixels into tight RGB rows and hands them to the platform's PNG
 * encoder.
 */
#include "host/png_writer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/platform.h"

bool write_png_xrgb8888(const std::string &path, const void *pixels, unsigned width, unsigned height, size_t pitch,
                        std::string &error)
{
    if (width == 0 || height == 0) {
        error = "the frame is empty";
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const uint8_t *row = static_cast<const uint8_t *>(pixels);
    uint8_t *out = rgb.data();
    // Stepping by `pitch` rather than width * 4 skips any padding at the end of a row.
    for (unsigned y = 0; y < height; ++y, row += pitch) {
        for (unsigned x = 0; x < width; ++x) {
            uint32_t word;
            // memcpy works whatever the alignment of the row. The shifts then take red, green and
            // blue: 0x00123456 becomes 12 34 56.
            memcpy(&word, row + static_cast<size_t>(x) * 4, sizeof(word));
            *out++ = static_cast<uint8_t>(word >> 16);
            *out++ = static_cast<uint8_t>(word >> 8);
            *out++ = static_cast<uint8_t>(word);
        }
    }
    return platform_write_rgb_png(path, rgb.data(), width, height, error);
}
