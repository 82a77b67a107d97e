#include "host/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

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
    for (unsigned y = 0; y < height; ++y, row += pitch) {
        for (unsigned x = 0; x < width; ++x) {
            uint32_t word;
            memcpy(&word, row + static_cast<size_t>(x) * 4, sizeof(word));
            *out++ = static_cast<uint8_t>(word >> 16);
            *out++ = static_cast<uint8_t>(word >> 8);
            *out++ = static_cast<uint8_t>(word);
        }
    }

    // The simplified API reports errors in the record instead of longjmp.
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        error = image.message[0] ? image.message : "libpng could not write the file";
        png_image_free(&image);
        return false;
    }
    return true;
}
