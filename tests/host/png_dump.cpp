// Prints a PNG as text: "WIDTHxHEIGHT depth=D color|gray [alpha]", then one
// line per row of RRGGBB pixels, so a test can compare a saved frame exactly.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: png_dump FILE\n");
        return 2;
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        fprintf(stderr, "png_dump: %s: %s\n", argv[1], image.message);
        return 1;
    }
    printf("%ux%u depth=%d %s%s\n", image.width, image.height, (image.format & PNG_FORMAT_FLAG_LINEAR) ? 16 : 8,
           (image.format & PNG_FORMAT_FLAG_COLOR) ? "color" : "gray",
           (image.format & PNG_FORMAT_FLAG_ALPHA) ? " alpha" : "");
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        fprintf(stderr, "png_dump: %s: %s\n", argv[1], image.message);
        return 1;
    }
    const unsigned char *p = rgb.data();
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x, p += 3)
            printf("%s%02x%02x%02x", x ? " " : "", p[0], p[1], p[2]);
        printf("\n");
    }
    return 0;
}
