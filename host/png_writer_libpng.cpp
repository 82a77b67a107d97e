/*
 * Writes packed RGB pixels to a PNG file through libpng's simplified API.
 */
#include <png.h>

#include <cstring>

#include "host/platform.h"

bool platform_write_rgb_png(const std::string &path, const uint8_t *rgb, unsigned width, unsigned height,
                            std::string &error)
{
    // The simplified API reports errors in the record instead of longjmp.
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // The 0 after `rgb` is the row stride and tells libpng that the rows are packed; plain RGB has
    // no colour map, hence the nullptr.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr)) {
        error = image.message[0] ? image.message : "libpng could not write the file";
        png_image_free(&image);
        return false;
    }
    return true;
}
