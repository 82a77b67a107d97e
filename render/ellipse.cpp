/*
 * Draws rounded rectangles and ellipses by splitting them into calls to the pixel, line, box, arc
 * and pie primitives, and ORs their results into its own. The rounded shapes send zero radii and
 * collapsed boxes to simpler primitives, then take their arc centres from one shared corner
 * layout, so the outline, the fill and the separately painted middle band agree on where corners
 * end. The ellipses are walked with integer steps over a part of the curve and mirrored about the
 * centre. Coordinates are cut back to 16 bits throughout.
 */
#include "render/ellipse.h"

#include <algorithm>
#include <cmath>

#include "render/primitives.h"
#include "render/shapes.h"

namespace gfx {

namespace {

inline int16_t i16(int v) { return static_cast<int16_t>(v); }

// The ellipse's error terms are 32-bit and wrap for radii near the 16-bit
// limit; working in 64 bits and cutting back keeps that wrap defined.
inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

inline bool clip_empty(const Retro_Surface *dst) { return dst->clip_rect.w == 0 || dst->clip_rect.h == 0; }

// True when the box x - rx .. x + rx, y - ry .. y + ry misses the clip.
bool misses_clip(const Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry)
{
    const Retro_Rect &c = dst->clip_rect;
    // The clip's last column is c.x + c.w - 1: with c.x 0 and c.w 320, an ellipse at x 325 misses
    // with rx 5 (left edge 320) but not with rx 6 (319).
    return i16(x + rx) < c.x || i16(x - rx) > i16(c.x + c.w - 1) || i16(y + ry) < c.y ||
           i16(y - ry) > i16(c.y + c.h - 1);
}

// The corner layout shared by both rounded shapes.
struct RoundCorners {
    int16_t x1, y1, x2, y2, rad;
    int16_t xx1, xx2, yy1, yy2;  // centres of the corner arcs
};

RoundCorners round_corners(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int16_t w = i16(x2 - x1), h = i16(y2 - y1);
    if (2 * rad > w)
        rad = i16(w / 2);
    if (2 * rad > h)
        rad = i16(h / 2);
    return RoundCorners{x1, y1, x2, y2, rad, i16(x1 + rad), i16(x2 - rad), i16(y1 + rad), i16(y2 - rad)};
}

// A rounded shape that collapses to a column, row or point.
bool degenerate(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t color, int *result)
{
    // The result is written only when this returns true. A point has to be told from a column
    // here, since the row test below never sees equal x values.
    if (x1 == x2) {
        *result = y1 == y2 ? pixelColor(dst, x1, y1, color) : vlineColor(dst, x1, y1, y2, color);
        return true;
    }
    if (y1 == y2) {
        *result = hlineColor(dst, x1, x2, y1, color);
        return true;
    }
    return false;
}

// Rows y - off and y + off of a filled ellipse, or row y alone at offset 0.
int mirrored_span(Retro_Surface *dst, int16_t x, int16_t y, int half, int off, uint32_t color)
{
    const int16_t xl = i16(x - half), xr = i16(x + half);
    if (off > 0)
        return hlineColor(dst, xl, xr, i16(y + off), color) | hlineColor(dst, xl, xr, i16(y - off), color);
    return hlineColor(dst, xl, xr, y, color);
}

}  // namespace

int roundRectColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color)
{
    if (rad < 0)
        return -1;
    if (rad == 0)
        return rectangleColor(dst, x1, y1, x2, y2, color);
    if (clip_empty(dst))
        return 0;
    int result = 0;
    if (degenerate(dst, x1, y1, x2, y2, color, &result))
        return result;

    const RoundCorners r = round_corners(x1, y1, x2, y2, rad);
    // Angles run clockwise from the right because y grows downwards, so 180 to 270 is the upper
    // left corner and 0 to 90 the lower right.
    result |= arcColor(dst, r.xx1, r.yy1, r.rad, 180, 270, color);
    result |= arcColor(dst, r.xx2, r.yy1, r.rad, 270, 360, color);
    result |= arcColor(dst, r.xx1, r.yy2, r.rad, 90, 180, color);
    result |= arcColor(dst, r.xx2, r.yy2, r.rad, 0, 90, color);
    if (r.xx1 <= r.xx2) {
        result |= hlineColor(dst, r.xx1, r.xx2, r.y1, color);
        result |= hlineColor(dst, r.xx1, r.xx2, r.y2, color);
    }
    if (r.yy1 <= r.yy2) {
        result |= vlineColor(dst, r.x1, r.yy1, r.yy2, color);
        result |= vlineColor(dst, r.x2, r.yy1, r.yy2, color);
    }
    return result;
}

namespace {

// Without the middle band, the zero-radius and collapsed cases still draw the whole shape. That
// matches _roundBoxMiddle, which reports no band for them, so a caller may leave the band out only
// after getting 1 from there.
int round_box(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color,
              bool with_middle)
{
    if (rad < 0)
        return -1;
    if (rad == 0)
        return boxColor(dst, x1, y1, x2, y2, color);
    if (clip_empty(dst))
        return 0;
    int result = 0;
    if (degenerate(dst, x1, y1, x2, y2, color, &result))
        return result;

    const RoundCorners r = round_corners(x1, y1, x2, y2, rad);
    result |= _pieColor(dst, r.xx1, r.yy1, r.rad, 180, 270, color, 1);
    result |= _pieColor(dst, r.xx2, r.yy1, r.rad, 270, 360, color, 1);
    result |= _pieColor(dst, r.xx1, r.yy2, r.rad, 90, 180, color, 1);
    result |= _pieColor(dst, r.xx2, r.yy2, r.rad, 0, 90, color, 1);
    // Three bands that touch neither each other nor the pies: a translucent
    // box is blended once per pixel.
    if (with_middle && r.xx1 + 1 <= r.xx2 - 1)
        result |= boxColor(dst, i16(r.xx1 + 1), r.y1, i16(r.xx2 - 1), r.y2, color);
    // For a box 0..20 by 0..10 with radius 3 the centres are 3, 17 and 3, 7: the middle takes
    // columns 4 to 16 in full height, the sides columns 0 to 3 and 17 to 20 in rows 4 to 6.
    if (r.yy1 + 1 <= r.yy2 - 1) {
        result |= boxColor(dst, r.x1, i16(r.yy1 + 1), r.xx1, i16(r.yy2 - 1), color);
        result |= boxColor(dst, r.xx2, i16(r.yy1 + 1), r.x2, i16(r.yy2 - 1), color);
    }
    return result;
}

}  // namespace

int roundBoxColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, uint32_t color)
{
    return round_box(dst, x1, y1, x2, y2, rad, color, true);
}

int _roundBoxMiddle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad, int16_t *mx1, int16_t *my1,
                    int16_t *mx2, int16_t *my2)
{
    if (rad <= 0 || x1 == x2 || y1 == y2)
        return 0;
    const RoundCorners r = round_corners(x1, y1, x2, y2, rad);
    // Has to stay the same test and the same columns as the middle band in round_box, or a caller
    // that paints the band itself leaves a gap or covers columns twice. The outputs are untouched
    // when the result is 0.
    if (r.xx1 + 1 > r.xx2 - 1)
        return 0;
    *mx1 = i16(r.xx1 + 1);
    *mx2 = i16(r.xx2 - 1);
    *my1 = r.y1;
    *my2 = r.y2;
    return 1;
}

int _roundBoxColorAroundMiddle(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rad,
                               uint32_t color)
{
    return round_box(dst, x1, y1, x2, y2, rad, color, false);
}

int filledOvalColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry, uint32_t color)
{
    if (clip_empty(dst))
        return 0;
    if (rx == 0)
        return vlineColor(dst, x, i16(y - ry), i16(y + ry), color);
    if (ry == 0)
        return hlineColor(dst, i16(x - rx), i16(x + rx), y, color);
    if (misses_clip(dst, x, y, rx, ry))
        return 0;

    // Walks one octant in 6-bit fixed point; each step yields two rows per
    // half. The remembered offsets keep every row to one span, so a
    // translucent ellipse is blended once per pixel.
    int oh = 65535, oi = 65535, oj = 65535, ok = 65535;
    int result = 0;
    // The walk follows a circle of the larger radius and scales the other axis down. That radius
    // is also the divisor, and it cannot be 0 because zero radii have already returned.
    if (rx > ry) {
        int ix = 0, iy = 64 * rx;
        int h, i;
        do {
            h = (ix + 32) >> 6;
            i = (iy + 32) >> 6;
            const int j = h * ry / rx, k = i * ry / rx;
            // Here k and j are row offsets with half widths h and i. The start value 65535 exceeds
            // any 16-bit radius, so the first row is always drawn. With rx 4 and ry 2 the rows
            // come out as 2 (half width 0), 0 (half width 4) and 1 (half width 2).
            if (k != ok && k != oj) {
                result |= mirrored_span(dst, x, y, h, k, color);
                ok = k;
            }
            if (j != oj && j != ok && j != k) {
                result |= mirrored_span(dst, x, y, i, j, color);
                oj = j;
            }
            // The second line uses the ix just advanced; with the old value the point would drift
            // outwards off its circle.
            ix += iy / rx;
            iy -= ix / rx;
        } while (i > h);
    } else {
        int ix = 0, iy = 64 * ry;
        int h, i;
        do {
            h = (ix + 32) >> 6;
            i = (iy + 32) >> 6;
            const int j = h * rx / ry, k = i * rx / ry;
            // With the taller axis walked, i and h are the row offsets themselves and j and k the
            // scaled half widths, so the repeat tests look at i and h instead.
            if (i != oi && i != oh) {
                result |= mirrored_span(dst, x, y, j, i, color);
                oi = i;
            }
            if (h != oh && h != oi && h != i) {
                result |= mirrored_span(dst, x, y, k, h, color);
                oh = h;
            }
            ix += iy / ry;
            iy -= ix / ry;
        } while (i > h);
    }
    return result;
}

int aaovalColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rx, int16_t ry, uint32_t color)
{
    if (clip_empty(dst))
        return 0;
    if (rx == 0)
        return vlineColor(dst, x, i16(y - ry), i16(y + ry), color);
    if (ry == 0)
        return hlineColor(dst, i16(x - rx), i16(x + rx), y, color);
    if (misses_clip(dst, x, y, rx, ry))
        return 0;

    const int32_t a2 = rx * rx, b2 = ry * ry;
    const int32_t ds = wrap32(2 * int64_t{a2}), dt = wrap32(2 * int64_t{b2});
    // Twice the centre minus a coordinate is its mirror image. The 16-bit wrap cancels out: for x
    // 20000 this holds -25536, and subtracting 19990 wraps back to 20010.
    const int16_t xc2 = i16(2 * x), yc2 = i16(2 * y);
    // Summed in double: the 32-bit sum would overflow for two radii of -32768.
    const double sab = std::sqrt(static_cast<double>(a2) + static_cast<double>(b2));
    const long od = std::lrint(sab * 0.01) + 1;
    // The term a2 / sab is the horizontal distance at which the ellipse's slope reaches 45
    // degrees; od adds about one percent and one step. Two radii of 10 give 7 + 1 = 8 steps.
    const long dxt = std::lrint(a2 / sab) + od;
    // d is 0 on the ellipse, positive inside and negative outside, measured at (xp, yp). t and s
    // hold the parts of its change that grow with the distance from the centre, for a step in x
    // and in y.
    int32_t t = 0, s = wrap32(-2 * int64_t{a2} * ry), d = 0;
    int16_t xp = x, yp = i16(y - ry);

    const uint32_t rgb = color & 0xFFFFFF00u, alpha = color & 0xFF;
    auto plot = [&](int16_t px, int16_t py, int weight) {
        return pixelColor(dst, px, py, rgb | ((alpha * static_cast<uint32_t>(weight)) >> 8));
    };
    auto weight_of = [](int32_t err, int32_t slope) {
        // A zero slope cannot be divided by, so the second pixel takes the full weight. The cap at
        // 1 keeps the weight within 0 to 255 when the error exceeds the slope.
        if (slope == 0)
            return 255;
        const float cp = std::min(std::fabs(static_cast<float>(err)) / std::fabs(static_cast<float>(slope)), 1.0f);
        return static_cast<int>(cp * 255.0f);
    };

    int result = pixelColor(dst, xp, yp, color);
    result |= pixelColor(dst, i16(xc2 - xp), yp, color);
    result |= pixelColor(dst, xp, i16(yc2 - yp), color);
    result |= pixelColor(dst, i16(xc2 - xp), i16(yc2 - yp), color);

    // Flat part: x steps every time, y when the error says so.
    for (long n = 1; n <= dxt; ++n) {
        xp = i16(xp - 1);
        d = wrap32(int64_t{d} + t - b2);
        int16_t ys;
        if (d >= 0) {
            ys = i16(yp - 1);
        } else if (wrap32(int64_t{d} - s - a2) > 0) {
            // The curve passes between yp and the row below. The sum of both rows' errors tells
            // which is nearer: yp stays on the nearer row and ys takes the other.
            if (wrap32(2 * int64_t{d} - s - a2) >= 0) {
                ys = i16(yp + 1);
            } else {
                ys = yp;
                yp = i16(yp + 1);
                d = wrap32(int64_t{d} - (int64_t{s} + a2));
                s = wrap32(int64_t{s} + ds);
            }
        } else {
            yp = i16(yp + 1);
            ys = i16(yp + 1);
            d = wrap32(int64_t{d} - (int64_t{s} + a2));
            s = wrap32(int64_t{s} + ds);
        }
        // Changed only after d has used it, since each step needs the value from before the move;
        // s follows the same order.
        t = wrap32(int64_t{t} - dt);

        // The two rows share a total weight of 255. In the first step with both radii 10, d is
        // -100 and s is -2000, so ys gets 12 and yp 243.
        const int wt = weight_of(d, s), iw = 255 - wt;
        const int16_t xm = i16(xc2 - xp), yq = i16(yc2 - yp), ysq = i16(yc2 - ys);
        result |= plot(xp, yp, iw);
        result |= plot(xm, yp, iw);
        result |= plot(xp, ys, wt);
        result |= plot(xm, ys, wt);
        result |= plot(xp, yq, iw);
        result |= plot(xm, yq, iw);
        result |= plot(xp, ysq, wt);
        result |= plot(xm, ysq, wt);
    }

    // Steep part: y steps every time, x when the error says so.
    const long dyt = std::lrint(b2 / sab) + od;
    // Carries on from the pixel and error terms the flat part left, so neither loop can be changed
    // alone. Signs are reversed: a step in y moves inside the ellipse, and x then moves outwards
    // to meet the curve.
    for (long n = 1; n <= dyt; ++n) {
        yp = i16(yp + 1);
        d = wrap32(int64_t{d} - (int64_t{s} + a2));
        int16_t xs;
        if (d <= 0) {
            xs = i16(xp + 1);
        } else if (wrap32(int64_t{d} + t - b2) < 0) {
            if (wrap32(2 * int64_t{d} + t - b2) <= 0) {
                xs = i16(xp - 1);
            } else {
                xs = xp;
                xp = i16(xp - 1);
                d = wrap32(int64_t{d} + t - b2);
                t = wrap32(int64_t{t} - dt);
            }
        } else {
            xp = i16(xp - 1);
            xs = i16(xp - 1);
            d = wrap32(int64_t{d} + t - b2);
            t = wrap32(int64_t{t} - dt);
        }
        s = wrap32(int64_t{s} + ds);

        const int wt = weight_of(d, t), iw = 255 - wt;
        const int16_t xm = i16(xc2 - xp), xsm = i16(xc2 - xs), yq = i16(yc2 - yp);
        result |= plot(xp, yp, iw);
        result |= plot(xm, yp, iw);
        result |= plot(xp, yq, iw);
        result |= plot(xm, yq, iw);
        result |= plot(xs, yp, wt);
        result |= plot(xsm, yp, wt);
        result |= plot(xs, yq, wt);
        result |= plot(xsm, yq, wt);
    }
    return result;
}

}  // namespace gfx
