// Compares two PNG images pixel for pixel in RGB. Exit 0 when equal; else
// names the first differing pixel and, with a third argument, writes a diff
// image (differing pixels red, the rest the first image dimmed).
#include <png.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool load(const char *path, Image &img)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        fprintf(stderr, "png_diff: %s: %s\n", path, png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    img.width = png.width;
    img.height = png.height;
    img.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) {
        fprintf(stderr, "png_diff: %s: %s\n", path, png.message);
        return false;
    }
    return true;
}

bool save(const char *path, const Image &img)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = img.width;
    png.height = img.height;
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path, 0, img.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: png_diff A.png B.png [DIFF.png]\n");
        return 2;
    }
    Image a, b;
    if (!load(argv[1], a) || !load(argv[2], b))
        return 2;
    if (a.width != b.width || a.height != b.height) {
        fprintf(stderr, "png_diff: sizes differ: %ux%u vs %ux%u\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    long differing = 0;
    long first = -1;
    Image diff = a;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        const bool same = a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] && a.rgb[i + 2] == b.rgb[i + 2];
        if (!same) {
            if (first < 0)
                first = static_cast<long>(i / 3);
            ++differing;
            diff.rgb[i] = 255;
            diff.rgb[i + 1] = diff.rgb[i + 2] = 0;
        } else {
            for (int c = 0; c < 3; ++c)
                diff.rgb[i + c] = static_cast<uint8_t>(diff.rgb[i + c] / 3);
        }
    }
    if (differing == 0)
        return 0;
    const long x = first % a.width, y = first / a.width;
    const uint8_t *pa = &a.rgb[first * 3], *pb = &b.rgb[first * 3];
    fprintf(stderr, "png_diff: %ld pixels differ; first at (%ld, %ld): %02x%02x%02x vs %02x%02x%02x\n", differing, x, y,
            pa[0], pa[1], pa[2], pb[0], pb[1], pb[2]);
    if (argc > 3 && save(argv[3], diff))
        fprintf(stderr, "png_diff: diff image written to %s\n", argv[3]);
    return 1;
}
