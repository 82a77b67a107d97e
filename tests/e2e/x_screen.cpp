// Reads the X screen ($DISPLAY) as the Kodi tests see it. Kodi scales a
// game's frame onto its window, so the tests look at the picture, not at a
// frame of the core:
//
//   x_screen box         prints "box X Y W H rgb=RRGGBB" for the smallest
//                        rectangle holding every pixel that is not black,
//                        and the colour at its centre ("box none" if all
//                        is black)
//   x_screen box RRGGBB X Y W H
//                        the same for the pixels of colour RRGGBB inside
//                        the screen's rectangle X Y W H (a shape on the
//                        screen, as shown: how wide, how high)
//   x_screen png FILE    writes the screen as an RGB PNG
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool grab(Picture &screen)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "x_screen: cannot open the display\n");
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage *image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "x_screen: XGetImage failed\n");
        XCloseDisplay(display);
        return false;
    }
    screen.width = attributes.width;
    screen.height = attributes.height;
    screen.rgb.resize(size_t{screen.width} * screen.height * 3);
    uint8_t *out = screen.rgb.data();
    for (unsigned y = 0; y < screen.height; ++y)
        for (unsigned x = 0; x < screen.width; ++x) {
            // Xvfb's 24-bit visual: 0x00RRGGBB.
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = (pixel >> 16) & 0xff;
            *out++ = (pixel >> 8) & 0xff;
            *out++ = pixel & 0xff;
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

// The pixels a box looks for: any but black, or one colour only.
struct Box_Query {
    bool any = true;
    uint8_t rgb[3] = {};
    unsigned x = 0, y = 0, w = ~0u, h = ~0u;
};

bool matches(const Box_Query &q, const uint8_t *p)
{
    return q.any ? (p[0] | p[1] | p[2]) != 0 : p[0] == q.rgb[0] && p[1] == q.rgb[1] && p[2] == q.rgb[2];
}

int print_box(const Picture &screen, const Box_Query &q)
{
    unsigned left = screen.width, top = screen.height, right = 0, bottom = 0;
    const auto x_end = static_cast<unsigned>(std::min<uint64_t>(screen.width, uint64_t{q.x} + q.w));
    const auto y_end = static_cast<unsigned>(std::min<uint64_t>(screen.height, uint64_t{q.y} + q.h));
    for (unsigned y = q.y; y < y_end; ++y)
        for (unsigned x = q.x; x < x_end; ++x)
            if (matches(q, &screen.rgb[(size_t{y} * screen.width + x) * 3])) {
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
    if (left > right) {
        printf("box none\n");
        return 0;
    }
    const unsigned cx = (left + right) / 2, cy = (top + bottom) / 2;
    const uint8_t *c = &screen.rgb[(size_t{cy} * screen.width + cx) * 3];
    printf("box %u %u %u %u rgb=%02x%02x%02x\n", left, top, right - left + 1, bottom - top + 1, c[0], c[1], c[2]);
    return 0;
}

int write_png(const Picture &screen, const char *path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = screen.width;
    png.height = screen.height;
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, path, 0, screen.rgb.data(), 0, nullptr)) {
        fprintf(stderr, "x_screen: %s: %s\n", path, png.message);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Box_Query query;
    bool box = argc == 2 && strcmp(argv[1], "box") == 0;
    if (argc == 7 && strcmp(argv[1], "box") == 0) {
        unsigned rgb = 0;
        box = sscanf(argv[2], "%6x", &rgb) == 1 && strlen(argv[2]) == 6 && sscanf(argv[3], "%u", &query.x) == 1 &&
              sscanf(argv[4], "%u", &query.y) == 1 && sscanf(argv[5], "%u", &query.w) == 1 &&
              sscanf(argv[6], "%u", &query.h) == 1;
        query.any = false;
        query.rgb[0] = rgb >> 16 & 0xff;
        query.rgb[1] = rgb >> 8 & 0xff;
        query.rgb[2] = rgb & 0xff;
    }
    const bool png = argc == 3 && strcmp(argv[1], "png") == 0;
    if (!box && !png) {
        fprintf(stderr, "usage: x_screen box [RRGGBB X Y W H] | x_screen png FILE\n");
        return 2;
    }
    Picture picture;
    if (!grab(picture))
        return 1;
    return box ? print_box(picture, query) : write_png(picture, argv[2]);
}
