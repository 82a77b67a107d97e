// For targets without libpng (Debian's MinGW-w64 and 32-bit PowerPC): the same
// pixels through the header-only stb_image_write.
#include <cerrno>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "host/platform.h"

bool platform_write_rgb_png(const std::string &path, const uint8_t *rgb, unsigned width, unsigned height,
                            std::string &error)
{
    errno = 0;
    if (!stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3, rgb,
                        static_cast<int>(width) * 3)) {
        // stb gives no reason; a failed fopen leaves one in errno.
        error = errno ? strerror(errno) : "stb_image_write could not write the file";
        return false;
    }
    return true;
}
