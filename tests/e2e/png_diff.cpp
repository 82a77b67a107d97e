// Compares two PNG images pixel for pixel in RGB. Exit 0 when equal; else
// names the first differing pixel and, with a third argument, writes a diff
// image (differing pixels red, the rest the first image dimmed). Each
// --ignore X Y W H leaves a rectangle out of the comparison, for a part of
// the frame that may rightly differ (a pointer one pixel away).
#include <png.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixels are packed as R, G, B with no padding between rows, so pixel (x, y) starts at byte (y *
// width + x) * 3. The comparison loop and the PNG writer both rely on this.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Reads in two stages: the header gives the size, then libpng converts whatever the file holds to
// 8-bit RGB. With no background colour given, libpng blends transparent pixels onto what the
// buffer already holds, which is black here because resize fills it with zeros.
bool load(const char *path, Image &img)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        fprintf(stderr, "png_diff: %s: %s\n", path, png.message);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the byte count from it.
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

struct Rect {
    long x = 0, y = 0, w = 0, h = 0;
};

// The right and bottom edges are exclusive: x = 10 with w = 5 covers columns 10 to 14, and a zero
// width or height covers nothing.
bool inside(const std::vector<Rect> &rects, long x, long y)
{
    for (const Rect &r : rects)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
            return true;
    return false;
}

// Accepts only text that is a number to its end, so "12px" and "" fail; value is overwritten even
// then.
bool parse_long(const char *text, long &value)
{
    char *end = nullptr;
    value = strtol(text, &end, 10);
    return *text != '\0' && *end == '\0';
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

// Exits with 2 for bad arguments or an unreadable image, and with 1 for a difference in size or
// pixels.
int main(int argc, char **argv)
{
    std::vector<Rect> ignored;
    int arg = 1;
    while (arg < argc && strcmp(argv[arg], "--ignore") == 0) {
        Rect r;
        // The count is checked first, so the short circuit keeps parse_long off missing arguments.
        if (arg + 4 >= argc || !parse_long(argv[arg + 1], r.x) || !parse_long(argv[arg + 2], r.y) ||
            !parse_long(argv[arg + 3], r.w) || !parse_long(argv[arg + 4], r.h) || r.w < 0 || r.h < 0) {
            fprintf(stderr, "png_diff: --ignore takes X Y W H (W and H not negative)\n");
            return 2;
        }
        ignored.push_back(r);
        arg += 5;
    }
    const int files = argc - arg;
    if (files < 2 || files > 3) {
        fprintf(stderr, "usage: png_diff [--ignore X Y W H]... A.png B.png [DIFF.png]\n");
        return 2;
    }
    const char *path_a = argv[arg], *path_b = argv[arg + 1], *path_diff = files > 2 ? argv[arg + 2] : nullptr;
    Image a, b;
    if (!load(path_a, a) || !load(path_b, b))
        return 2;
    if (a.width != b.width || a.height != b.height) {
        fprintf(stderr, "png_diff: sizes differ: %ux%u vs %ux%u\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    long differing = 0;
    long first = -1;
    Image diff = a;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        // At width 640, byte 1926 is pixel 642, which is x = 2, y = 1.
        const long pixel = static_cast<long>(i / 3);
        const bool same = (a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] && a.rgb[i + 2] == b.rgb[i + 2]) ||
                          inside(ignored, pixel % a.width, pixel / a.width);
        if (!same) {
            if (first < 0)
                first = pixel;
            ++differing;
            diff.rgb[i] = 255;
            diff.rgb[i + 1] = diff.rgb[i + 2] = 0;
        } else {
            // Ignored pixels are dimmed too, even where they differ.
            for (int c = 0; c < 3; ++c)
                diff.rgb[i + c] = static_cast<uint8_t>(diff.rgb[i + c] / 3);
        }
    }
    // Past this point first is a valid index, not -1.
    if (differing == 0)
        return 0;
    const long x = first % a.width, y = first / a.width;
    const uint8_t *pa = &a.rgb[first * 3], *pb = &b.rgb[first * 3];
    fprintf(stderr, "png_diff: %ld pixels differ; first at (%ld, %ld): %02x%02x%02x vs %02x%02x%02x\n", differing, x, y,
            pa[0], pa[1], pa[2], pb[0], pb[1], pb[2]);
    if (path_diff && save(path_diff, diff))
        fprintf(stderr, "png_diff: diff image written to %s\n", path_diff);
    return 1;
}
