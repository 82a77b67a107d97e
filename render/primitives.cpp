/*
 * Draws pixels, spans, boxes and lines straight into a surface's 32-bit words. The drawing calls
 * cut their coordinates to the clip rectangle, turn the colour into a mapped pixel, and then
 * either store it directly when opaque or blend it through make_blend and blend_word. Boxes and
 * lines that shrink to one row, column or pixel are handed down to hlineColor, vlineColor or
 * pixelColor. The fill routines at the bottom of that path do no clipping, so their callers must
 * have clipped first. Nothing is kept between calls; the surface's pixels are the only state
 * changed.
 */
#include "render/primitives.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "render/wide_store.h"

namespace gfx {

// The ends of the table must be exact: alpha 0 adds no bits to the destination's alpha, and alpha
// 255 sets them all.
static_assert(GFX_ALPHA_ADJUST_ARRAY[0] == 0 && GFX_ALPHA_ADJUST_ARRAY[255] == 255);

namespace {

// Coordinates computed here wrap to 16 bits, as they would in a 16-bit
// coordinate system; C++20 makes the narrowing conversion modular.
inline int16_t i16(int v) { return static_cast<int16_t>(v); }

// The clip rectangle's inclusive bounds.
struct Bounds {
    int16_t left, top, right, bottom;
};

inline Bounds bounds_of(const Retro_Rect &c)
{
    // Both ends are inclusive: x 10 with w 5 gives 10..14. With w 0 it gives 10..9, a range no
    // pixel can lie in.
    return Bounds{c.x, c.y, i16(c.x + c.w - 1), i16(c.y + c.h - 1)};
}

// Needed before span clipping. With bounds 10..9 a span 0..100 is neither wholly left nor wholly
// right, so it would pass the reject tests and be cut to the inverted span 10..9.
inline bool clip_empty(const Retro_Surface *dst) { return dst->clip_rect.w == 0 || dst->clip_rect.h == 0; }

inline bool in_clip(const Retro_Surface *dst, int x, int y)
{
    const Bounds b = bounds_of(dst->clip_rect);
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// Expects 0xRRGGBBAA. In a mapped pixel the low byte is blue, so passing one here would test the
// wrong channel.
inline bool opaque(uint32_t color) { return (color & 0xFF) == 255; }

// One source word blended with one alpha, prepared once per call so the row
// loop is two multiplies. d + floor((s - d) * a / 256) equals
// (d * (256 - a) + s * a) >> 8, which never exceeds 255 * 256 and so fits in
// 16 bits: red and blue share one multiply in lanes 16 bits apart.
struct Blend {
    uint32_t src_rb, src_g;  // source channels times a, in place
    uint32_t keep;           // 256 - a
    uint32_t top;            // alpha-adjust entry, in the top byte
};

// src is a mapped pixel whose own alpha byte is masked off; only a and adjust carry alpha into the
// blend. With a at most 255, keep is at least 1.
inline Blend make_blend(uint32_t src, uint32_t a, uint32_t adjust)
{
    return Blend{(src & 0x00FF00FFu) * a, (src & 0x0000FF00u) * a, 256 - a, adjust << 24};
}

inline uint32_t blend_word(const Blend &b, uint32_t d)
{
    // Source 200 over 100 with a = 128 gives (100 * 128 + 200 * 128) >> 8 = 150 in each lane. The
    // mask drops the red lane's fraction bits, which the shift leaves just above blue.
    const uint32_t rb = (((d & 0x00FF00FFu) * b.keep + b.src_rb) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((d & 0x0000FF00u) * b.keep + b.src_g) >> 8) & 0x0000FF00u;
    // The destination's alpha is kept and the adjust bits are ORed in, not added, so the byte
    // cannot overflow into another channel.
    return rb | g | (d & 0xFF000000u) | b.top;
}

// The one span loop every translucent span, box and shape ends up in.
inline void blend_span(uint32_t *p, int n, const Blend &b)
{
    for (int i = 0; i < n; ++i)
        p[i] = blend_word(b, p[i]);
}

// Corners are inclusive, ordered and already clipped, and pixel is a mapped pixel.
inline void fill_box(Retro_Surface *dst, int x1, int y1, int x2, int y2, uint32_t pixel)
{
    const int n = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y)
        fill_words(_rowOf(dst, y) + x1, n, pixel);
}

}  // namespace

// color is already mapped and alpha comes separately, so a caller may blend with an alpha other
// than the one in the word's top byte.
int _putPixelAlpha(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color, uint8_t alpha)
{
    if (!dst)
        return -1;
    if (!in_clip(dst, x, y))
        return 0;
    uint32_t *p = _rowOf(dst, y) + x;
    // Full alpha needs its own store because the blend divides by 256: white over black with a =
    // 255 gives 255 * 255 >> 8 = 254, not 255.
    if (alpha == 255)
        *p = color;
    else
        *p = blend_word(make_blend(color, alpha, GFX_ALPHA_ADJUST_ARRAY[alpha]), *p);
    return 0;
}

int pixelColor(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color)
{
    return _putPixelAlpha(dst, x, y, _mapColor(color), static_cast<uint8_t>(color & 0xFF));
}

int pixelColorNolock(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color) { return pixelColor(dst, x, y, color); }

// Unlike pixelColor this takes a mapped pixel and overwrites the destination whatever the alpha.
// It still clips, but reads dst without a null test.
int fastPixelColorNolock(Retro_Surface *dst, int16_t x, int16_t y, uint32_t color)
{
    if (in_clip(dst, x, y))
        _rowOf(dst, y)[x] = color;
    return 0;
}

int _filledRectAlpha(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, uint8_t alpha)
{
    if (!dst)
        return -1;
    if (x1 > x2 || y1 > y2)
        return 0;
    // A direct store for the same reason as in _putPixelAlpha: the blend would leave full alpha
    // one step short.
    if (alpha == 255) {
        fill_box(dst, x1, y1, x2, y2, color);
        return 0;
    }
    // The adjust entry follows the word's own alpha byte, which the mapping
    // set to the colour's alpha.
    const Blend b = make_blend(color, alpha, GFX_ALPHA_ADJUST_ARRAY[color >> 24]);
    const int n = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y)
        blend_span(_rowOf(dst, y) + x1, n, b);
    return 0;
}

int filledRectAlpha(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color)
{
    return _filledRectAlpha(dst, x1, y1, x2, y2, _mapColor(color), static_cast<uint8_t>(color & 0xFF));
}

int hlineColor(Retro_Surface *dst, int16_t x1, int16_t x2, int16_t y, uint32_t color)
{
    if (clip_empty(dst))
        return 0;
    // The reject and clamp steps below assume x1 <= x2, so the ends are ordered first.
    if (x1 > x2)
        std::swap(x1, x2);
    const Bounds b = bounds_of(dst->clip_rect);
    if (x2 < b.left || x1 > b.right || y < b.top || y > b.bottom)
        return 0;
    // Clamping comes after rejection, so at least one pixel is left: span 0..100 in a clip of
    // 10..19 becomes 10..19, a count of 10.
    x1 = std::max(x1, b.left);
    x2 = std::min(x2, b.right);
    if (!opaque(color))
        return filledRectAlpha(dst, x1, y, x2, y, color);
    fill_words(_rowOf(dst, y) + x1, x2 - x1 + 1, _mapColor(color));
    return 0;
}

int vlineColor(Retro_Surface *dst, int16_t x, int16_t y1, int16_t y2, uint32_t color)
{
    if (clip_empty(dst))
        return 0;
    if (y1 > y2)
        std::swap(y1, y2);
    const Bounds b = bounds_of(dst->clip_rect);
    if (x < b.left || x > b.right || y2 < b.top || y1 > b.bottom)
        return 0;
    y1 = std::max(y1, b.top);
    y2 = std::min(y2, b.bottom);
    // A translucent column is blended as a rectangle one pixel wide; its ends are already clipped,
    // as that call requires.
    if (!opaque(color))
        return filledRectAlpha(dst, x, y1, x, y2, color);
    const uint32_t pixel = _mapColor(color);
    // y is an int, so the loop also ends when y2 is 32767, where a 16-bit counter would wrap.
    for (int y = y1; y <= y2; ++y)
        _rowOf(dst, y)[x] = pixel;
    return 0;
}

int _clipBox(const Retro_Rect *clip, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2)
{
    if (clip->w == 0 || clip->h == 0)
        return 0;
    // The corners are exchanged in the caller's variables, and stay exchanged even when 0 is
    // returned further down.
    if (*x1 > *x2)
        std::swap(*x1, *x2);
    if (*y1 > *y2)
        std::swap(*y1, *y2);
    const Bounds b = bounds_of(*clip);
    if (*x2 < b.left || *x1 > b.right || *y2 < b.top || *y1 > b.bottom)
        return 0;
    *x1 = std::max(*x1, b.left);
    *x2 = std::min(*x2, b.right);
    *y1 = std::max(*y1, b.top);
    *y2 = std::min(*y2, b.bottom);
    return 1;
}

int _boxInBoxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, int16_t ix1,
                   int16_t iy1, int16_t ix2, int16_t iy2, uint32_t inner_color)
{
    if (!dst)
        return -1;
    const uint32_t outer = _mapColor(color), inner = _mapColor(inner_color);
    // The three runs add up to n: outer 0..9 with inner 3..6 gives left 3, middle 4, right 3.
    // Where the boxes share an edge, left or right is 0.
    const int n = x2 - x1 + 1, left = ix1 - x1, middle = ix2 - ix1 + 1, right = x2 - ix2;
    for (int y = y1; y <= y2; ++y) {
        uint32_t *p = _rowOf(dst, y) + x1;
        if (y < iy1 || y > iy2) {
            fill_words(p, n, outer);
            continue;
        }
        fill_words(p, left, outer);
        fill_words(p + left, middle, inner);
        fill_words(p + left + middle, right, outer);
    }
    return 0;
}

int boxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color)
{
    // Clipping precedes the shape tests, so a box cut down to one column or row is caught too:
    // 99..150 in a clip ending at 99 leaves x1 == x2.
    if (!_clipBox(&dst->clip_rect, &x1, &y1, &x2, &y2))
        return 0;
    if (x1 == x2) {
        if (y1 == y2)
            return pixelColor(dst, x1, y1, color);
        return vlineColor(dst, x1, y1, y2, color);
    }
    if (y1 == y2)
        return hlineColor(dst, x1, x2, y1, color);
    if (!opaque(color))
        return filledRectAlpha(dst, x1, y1, x2, y2, color);
    fill_box(dst, x1, y1, x2, y2, _mapColor(color));
    return 0;
}

int rectangleColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color)
{
    if (!dst)
        return -1;
    if (clip_empty(dst))
        return 0;
    // Flat rectangles are drawn as a single line, since drawing both coinciding sides would blend
    // a translucent colour twice.
    if (x1 == x2) {
        if (y1 == y2)
            return pixelColor(dst, x1, y1, color);
        return vlineColor(dst, x1, y1, y2, color);
    }
    if (y1 == y2)
        return hlineColor(dst, x1, x2, y1, color);
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The vertical sides leave out the corner rows so a translucent outline
    // blends every pixel once.
    int result = hlineColor(dst, x1, x2, y1, color);
    result |= hlineColor(dst, x1, x2, y2, color);
    // With y1 = 4 and y2 = 5 there are no rows between. Without this test vlineColor would get
    // 5..4, swap it, and blend the corners again.
    if (y1 + 1 <= y2 - 1) {
        result |= vlineColor(dst, x1, i16(y1 + 1), i16(y2 - 1), color);
        result |= vlineColor(dst, x2, i16(y1 + 1), i16(y2 - 1), color);
    }
    return result;
}

int _clipLine(const Retro_Rect *clip, int16_t *x1, int16_t *y1, int16_t *x2, int16_t *y2)
{
    const Bounds b = bounds_of(*clip);
    // One bit for each edge the point lies beyond: 1 left, 2 right, 4 below, 8 above. A corner
    // region sets two, and 0 means inside.
    auto code = [&b](int16_t x, int16_t y) {
        int c = 0;
        if (x < b.left)
            c = 1;
        else if (x > b.right)
            c = 2;
        if (y < b.top)
            c |= 8;
        else if (y > b.bottom)
            c |= 4;
        return c;
    };
    // Each pass moves one outside point onto one clip edge and classifies again, until both points
    // are inside or both lie beyond the same edge.
    for (;;) {
        int c1 = code(*x1, *y1);
        int c2 = code(*x2, *y2);
        if ((c1 | c2) == 0)
            return 1;
        if (c1 & c2)
            return 0;
        // Only the first point is ever moved, so an inside first point trades places with the
        // other. Callers therefore cannot rely on the order of the ends afterwards.
        if (c1 == 0) {
            std::swap(*x1, *x2);
            std::swap(*y1, *y2);
            std::swap(c1, c2);
        }
        // For (-10, 0)-(10, 20) and a left bound of 0, m is 1 and the point moves to (0, 10). A
        // vertical segment never uses m, and a horizontal one never divides by it, because its
        // ends would share the top or bottom bit and be rejected above.
        const float m = *x1 != *x2 ? static_cast<float>(*y2 - *y1) / static_cast<float>(*x2 - *x1) : 1.0f;
        // The point moved lies outside and the other one is not beyond the
        // same edge, so each product is bounded by the segment's extent and
        // fits an int before it is cut to 16 bits.
        if (c1 & 1) {
            *y1 = i16(*y1 + static_cast<int>(static_cast<float>(b.left - *x1) * m));
            *x1 = b.left;
        } else if (c1 & 2) {
            *y1 = i16(*y1 + static_cast<int>(static_cast<float>(b.right - *x1) * m));
            *x1 = b.right;
        } else if (c1 & 4) {
            // x is worked out from the old y, so y must be overwritten last.
            if (*x1 != *x2)
                *x1 = i16(*x1 + static_cast<int>(static_cast<float>(b.bottom - *y1) / m));
            *y1 = b.bottom;
        } else {
            if (*x1 != *x2)
                *x1 = i16(*x1 + static_cast<int>(static_cast<float>(b.top - *y1) / m));
            *y1 = b.top;
        }
    }
}

int lineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color)
{
    if (!_clipLine(&dst->clip_rect, &x1, &y1, &x2, &y2))
        return 0;
    if (x1 == x2) {
        if (y1 == y2)
            return pixelColor(dst, x1, y1, color);
        return vlineColor(dst, x1, std::min(y1, y2), std::max(y1, y2), color);
    }
    if (y1 == y2)
        return hlineColor(dst, std::min(x1, x2), std::max(x1, x2), y1, color);

    const int dx = x2 - x1, dy = y2 - y1;
    const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;

    if (opaque(color)) {
        // Both end points are inside the clip rectangle now, so every pixel
        // between them is too: direct stores, stepped as word offsets.
        const uint32_t pixel = _mapColor(color);
        // pitch counts bytes, while the offsets here count 32-bit words.
        const ptrdiff_t stride = dst->pitch / 4;
        // Pixel counts, both ends included, so neither is below 2 here.
        const int ax = std::abs(dx) + 1, ay = std::abs(dy) + 1;
        const bool x_major = ax >= ay;
        const int major_n = x_major ? ax : ay, minor_n = x_major ? ay : ax;
        const ptrdiff_t major_step = x_major ? sx : sy * stride;
        const ptrdiff_t minor_step = x_major ? sy * stride : sx;
        uint32_t *pixels = static_cast<uint32_t *>(dst->pixels);
        ptrdiff_t at = static_cast<ptrdiff_t>(y1) * stride + x1;
        int acc = 0;
        // Since minor_n never exceeds major_n, one subtraction per pixel is enough. For dx = 5, dy
        // = 2 the counts are 6 and 3, acc reaches 6 on every second pixel, and the rows are
        // 0,0,1,1,2,2. The last advance may leave the surface, but nothing is stored there.
        for (int i = 0; i < major_n; ++i) {
            pixels[at] = pixel;
            acc += minor_n;
            if (acc >= major_n) {
                acc -= major_n;
                at += minor_step;
            }
            at += major_step;
        }
        return 0;
    }

    // Deltas are doubled so that the half-pixel threshold stays an integer. This walk rounds
    // differently from the opaque one: for dx = 6, dy = 2 it changes row after two pixels, the
    // opaque loop after three.
    const int ax = 2 * std::abs(dx), ay = 2 * std::abs(dy);
    int x = x1, y = y1;
    if (ax > ay) {
        int d = ay - ax / 2;
        while (x != x2) {
            pixelColor(dst, i16(x), i16(y), color);
            // The tie depends on direction so that a line covers the same pixels drawn either way:
            // (0,0)-(2,1) passes through (1,1) from both ends.
            if (d > 0 || (d == 0 && sx == 1)) {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    } else {
        // Same walk with the axes exchanged. Exact diagonals come here too; d then stays positive
        // and x moves on every row.
        int d = ax - ay / 2;
        while (y != y2) {
            pixelColor(dst, i16(x), i16(y), color);
            if (d > 0 || (d == 0 && sy == 1)) {
                x += sx;
                d -= ay;
            }
            y += sy;
            d += ax;
        }
    }
    // Both loops stop on reaching the end without plotting it, so the last pixel is blended here,
    // once.
    pixelColor(dst, i16(x), i16(y), color);
    return 0;
}

int _aalineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, int draw_endpoint)
{
    if (clip_empty(dst) || !_clipLine(&dst->clip_rect, &x1, &y1, &x2, &y2))
        return 0;

    // The walk runs from the smaller y to the larger, so y only increases and x alone needs a
    // direction. x1, y1 and x2, y2 keep their order for the end pixels.
    const bool swap = y1 > y2;
    const int16_t xa = swap ? x2 : x1, ya = swap ? y2 : y1;
    const int16_t xb = swap ? x1 : x2, yb = swap ? y1 : y2;
    int dx = xb - xa;
    const int dy = yb - ya;

    if (dx == 0) {
        if (!draw_endpoint && y1 == y2)
            return pixelColor(dst, x1, y1, color);
        return vlineColor(dst, x1, y1, y2, color);
    }
    if (dy == 0)
        return hlineColor(dst, x1, x2, y1, color);
    if (dx == dy && draw_endpoint)
        return lineColor(dst, x1, y1, x2, y2, color);

    int xdir = 1;
    if (dx < 0) {
        xdir = -1;
        dx = -dx;
    }

    int result = pixelColor(dst, x1, y1, color);

    const uint32_t rgb = color & 0xFFFFFF00u, alpha = color & 0xFF;
    // Scales the colour's alpha by a coverage weight. The two weights of a pair add up to 255:
    // alpha 255 with w = 64 gives alphas 190 and 63.
    auto plot = [&](int x, int y, uint32_t weight) {
        return pixelColor(dst, i16(x), i16(y), rgb | ((alpha * weight) >> 8));
    };

    // The accumulator's top byte is the fraction of the way to the next
    // minor-axis pixel; its wrap is the step onto that pixel.
    uint32_t acc = 0;
    if (dy > dx) {
        // The slope as a 32-bit fraction: dx = 1, dy = 4 gives 0x40000000, so w is 64, 128 and 192
        // on the three rows between the ends.
        const uint32_t step = ((static_cast<uint32_t>(dx) << 16) / static_cast<uint32_t>(dy)) << 16;
        int x = xa, xn = xa + xdir, y = ya;
        // Only the dy - 1 rows between the ends are walked; the end pixels are plotted at full
        // weight outside the loop.
        for (int i = dy - 1; i > 0; --i) {
            ++y;
            const uint32_t old = acc;
            acc += step;
            if (acc <= old) {
                x = xn;
                xn += xdir;
            }
            const uint32_t w = acc >> 24;
            result |= plot(x, y, 255 - w);
            result |= plot(xn, y, w);
        }
    } else {
        const uint32_t step = ((static_cast<uint32_t>(dy) << 16) / static_cast<uint32_t>(dx)) << 16;
        int x = xa, y = ya, yn = ya + 1;
        for (int i = dx - 1; i > 0; --i) {
            x += xdir;
            const uint32_t old = acc;
            acc += step;
            // Equality counts as a wrap for diagonals: with dy == dx the step overflows to 0, acc
            // never changes, and y still has to advance on every column.
            if (acc <= old) {
                y = yn;
                ++yn;
            }
            const uint32_t w = acc >> 24;
            result |= plot(x, y, 255 - w);
            result |= plot(x, yn, w);
        }
    }

    if (draw_endpoint)
        result |= pixelColor(dst, x2, y2, color);
    return result;
}

}  // namespace gfx
