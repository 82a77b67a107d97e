#include "render/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "render/primitives.h"
#include "render/shortcuts.h"
#include "render/wide_store.h"

namespace gfx {

int *gfxPrimitivesPolyIntsGlobal = nullptr;
int gfxPrimitivesPolyAllocatedGlobal = 0;
unsigned failed_allocations = 0;

namespace {

struct ClipBounds {
    int left, right, top, bottom;
};

bool clipEmpty(const Retro_Surface *dst) { return dst->clip_rect.w == 0 || dst->clip_rect.h == 0; }

ClipBounds clipBounds(const Retro_Surface *dst)
{
    const Retro_Rect &c = dst->clip_rect;
    return {c.x, c.x + c.w - 1, c.y, c.y + c.h - 1};
}

// The circle's bounding box, with its edges kept in 16 bits like every
// computed coordinate.
bool circleMissesClip(const Retro_Surface *dst, int16_t x, int16_t y, int16_t rad)
{
    const ClipBounds b = clipBounds(dst);
    return int16_t(x + rad) < b.left || int16_t(x - rad) > b.right || int16_t(y + rad) < b.top ||
           int16_t(y - rad) > b.bottom;
}

// True when x - rad .. x + rad, y - rad .. y + rad lies inside the clip
// rectangle, without wrapping: every pixel there may be stored unchecked.
bool circleInsideClip(const Retro_Surface *dst, int16_t x, int16_t y, int16_t rad)
{
    const ClipBounds b = clipBounds(dst);
    return x - rad >= b.left && x + rad <= b.right && y - rad >= b.top && y + rad <= b.bottom;
}

// What arcs and pies settle before their walk, with *result the value they
// return: an empty clip, a negative or zero radius, a circle off the clip.
bool circleSettled(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, uint32_t color, int *result)
{
    *result = 0;
    if (clipEmpty(dst))
        return true;
    if (rad < 0) {
        *result = -1;
        return true;
    }
    if (rad == 0) {
        *result = pixelColor(dst, x, y, color);
        return true;
    }
    return circleMissesClip(dst, x, y, rad);
}

// 0xRRGGBBAA to the surface's own word, the alpha masked into place.
uint32_t mapColor(const Retro_PixelFormat *f, uint32_t color)
{
    const uint32_t r = (color >> 24) & 0xFF, g = (color >> 16) & 0xFF, b = (color >> 8) & 0xFF, a = color & 0xFF;
    return ((r >> f->r_loss) << f->r_shift) | ((g >> f->g_loss) << f->g_shift) | ((b >> f->b_loss) << f->b_shift) |
           (((a >> f->a_loss) << f->a_shift) & f->a_mask);
}

// The stop value of an arc end in its octant: how far along the octant's
// walk (in cx) the end angle lies.
int arcStopValue(int oct, int16_t rad, int angle)
{
    const double a = double(angle) * std::numbers::pi / 180.0;
    double f = 0.0;
    switch (oct) {
    case 0:
    case 3: f = sin(a); break;
    case 1:
    case 6: f = cos(a); break;
    case 2:
    case 5: f = -cos(a); break;
    default: f = -sin(a); break;  // 4 and 7
    }
    return int(double(rad) * f);
}

// Plots of one arc: an opaque colour is mapped once and stored directly.
struct ArcPen {
    Retro_Surface *dst;
    uint32_t color;
    uint32_t pixel;
    bool opaque;
    int result;

    void plot(int x, int y)
    {
        if (opaque)
            result |= fastPixelColorNolock(dst, int16_t(x), int16_t(y), pixel);
        else
            result |= pixelColor(dst, int16_t(x), int16_t(y), color);
    }
};

}  // namespace

namespace {

// Every point of a one-pixel arc around (0, 0) in plotting order, handed to
// plot(dx, dy). a0 and a1 are the angles in 0..359.
template <typename Plot>
void walkArc(int16_t rad, int a0, int a1, Plot plot)
{
    const int startoct = a0 / 45, endoct = a1 / 45;

    // Octant k covers 45k..45k+45 degrees clockwise on the screen. The start
    // and end octants begin half-drawn; the walk flips them at their stop
    // values.
    unsigned drawoct = 0;
    int stopval_start = 0, stopval_end = 0;
    int oct = startoct - 1;
    do {
        oct = (oct + 1) % 8;
        const unsigned bit = 1u << oct;
        if (oct == startoct) {
            stopval_start = arcStopValue(oct, rad, a0);
            if (oct % 2)
                drawoct |= bit;
            else
                drawoct &= ~bit;
        }
        if (oct == endoct) {
            stopval_end = arcStopValue(oct, rad, a1);
            if (startoct == endoct) {
                if (a0 > a1)
                    drawoct = 0xFF;
                else
                    drawoct &= ~bit;
            } else if (oct % 2) {
                drawoct &= ~bit;
            } else {
                drawoct |= bit;
            }
        } else if (oct != startoct) {
            drawoct |= bit;
        }
    } while (oct != endoct);

    int cx = 0, cy = rad, df = 1 - rad, d_e = 3, d_se = 5 - 2 * rad;
    while (cx <= cy) {
        if (cx > 0) {
            if (drawoct & 4) plot(-cx, cy);
            if (drawoct & 2) plot(cx, cy);
            if (drawoct & 32) plot(-cx, -cy);
            if (drawoct & 64) plot(cx, -cy);
        } else {
            if (drawoct & 6) plot(0, cy);
            if (drawoct & 96) plot(0, -cy);
        }
        if (cx > 0 && cx != cy) {
            if (drawoct & 8) plot(-cy, cx);
            if (drawoct & 1) plot(cy, cx);
            if (drawoct & 16) plot(-cy, -cx);
            if (drawoct & 128) plot(cy, -cx);
        } else if (cx == 0) {
            if (drawoct & 24) plot(-cy, 0);
            if (drawoct & 129) plot(cy, 0);
        }
        if (cx == stopval_start)
            drawoct ^= 1u << startoct;
        if (cx == stopval_end)
            drawoct ^= 1u << endoct;

        if (df < 0) {
            df += d_e;
            d_e += 2;
            d_se += 2;
        } else {
            df += d_se;
            d_e += 2;
            d_se += 4;
            cy--;
        }
        cx++;
    }
}

// The points of the arcs drawn lately, around (0, 0): an arc depends only on
// its radius and angles, and its points are plotted at centre plus offset,
// so the corners of every rounded outline of one radius share them, with no
// sin or cos and no octant bookkeeping.
constexpr int kMaxCachedArcRadius = 32;
constexpr int kMaxArcPoints = 8 * (kMaxCachedArcRadius + 2);
constexpr int kArcEntries = 16;

struct ArcPoints {
    int16_t rad, start, end;  // the key: the radius and the angles in 0..359
    int count;                // 0 for an unused entry
    int8_t dx[kMaxArcPoints], dy[kMaxArcPoints];
};

struct ArcPointCache {
    ArcPoints entries[kArcEntries];
    int next;  // the entry a miss takes over, in turn
};

ArcPointCache arc_cache;

// The cached points of an arc, made on a miss; null when they do not fit.
const ArcPoints *arcPoints(int16_t rad, int a0, int a1)
{
    for (const ArcPoints &entry : arc_cache.entries)
        if (entry.count > 0 && entry.rad == rad && entry.start == a0 && entry.end == a1)
            return &entry;
    ArcPoints *entry = &arc_cache.entries[arc_cache.next];
    int count = 0;
    bool fits = true;
    walkArc(rad, a0, a1, [&](int dx, int dy) {
        if (count == kMaxArcPoints) {
            fits = false;
            return;
        }
        entry->dx[count] = int8_t(dx);
        entry->dy[count] = int8_t(dy);
        count++;
    });
    entry->count = fits ? count : 0;
    if (!fits || count == 0)
        return nullptr;
    entry->rad = rad;
    entry->start = int16_t(a0);
    entry->end = int16_t(a1);
    arc_cache.next = (arc_cache.next + 1) % kArcEntries;
    return entry;
}

}  // namespace

int arcColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, int16_t start, int16_t end, uint32_t color)
{
    int settled = 0;
    if (circleSettled(dst, x, y, rad, color, &settled))
        return settled;

    int a0 = start % 360, a1 = end % 360;
    if (a0 < 0)
        a0 += 360;
    if (a1 < 0)
        a1 += 360;

    ArcPen pen{dst, color, mapColor(dst->format, color), (color & 0xFF) == 0xFF, 0};
    if (shortcuts.arc_points && rad <= kMaxCachedArcRadius) {
        if (const ArcPoints *points = arcPoints(rad, a0, a1)) {
            // Inside the clip an opaque point is one store, as plot would make it.
            if (pen.opaque && circleInsideClip(dst, x, y, rad)) {
                for (int i = 0; i < points->count; i++)
                    _rowOf(dst, y + points->dy[i])[x + points->dx[i]] = pen.pixel;
                return 0;
            }
            for (int i = 0; i < points->count; i++)
                pen.plot(x + points->dx[i], y + points->dy[i]);
            return pen.result;
        }
    }
    walkArc(rad, a0, a1, [&](int dx, int dy) { pen.plot(x + dx, y + dy); });
    return pen.result;
}

int _gfxPrimitivesCompareInt(const void *a, const void *b)
{
    // Wrapping difference: crossings of far-off polygons use the whole range.
    return int(uint32_t(*static_cast<const int *>(a)) - uint32_t(*static_cast<const int *>(b)));
}

namespace {

// The buffer grows to exactly n entries; on failure it is dropped so the
// next fill starts from nothing.
bool reservePolyInts(int n)
{
    if (gfxPrimitivesPolyAllocatedGlobal >= n)
        return true;
    int *grown = gfxPrimitivesPolyAllocatedGlobal == 0
                     ? static_cast<int *>(malloc(sizeof(int) * size_t(n)))
                     : static_cast<int *>(realloc(gfxPrimitivesPolyIntsGlobal, sizeof(int) * size_t(n)));
    if (!grown) {
        ++failed_allocations;
        free(gfxPrimitivesPolyIntsGlobal);
        gfxPrimitivesPolyIntsGlobal = nullptr;
        gfxPrimitivesPolyAllocatedGlobal = 0;
        return false;
    }
    gfxPrimitivesPolyIntsGlobal = grown;
    gfxPrimitivesPolyAllocatedGlobal = n;
    return true;
}

// 16.16 x of the edge (x1, y1)-(x2, y2) on row y, in wrapping 32-bit
// arithmetic so that edges spanning the whole coordinate range stay defined.
int edgeCrossing(int x1, int y1, int x2, int y2, int y)
{
    const int32_t num = int32_t(uint32_t(65536) * uint32_t(y - y1));
    const int32_t frac = num / (y2 - y1);
    return int32_t(uint32_t(frac) * uint32_t(x2 - x1) + uint32_t(65536) * uint32_t(x1));
}

// A 16.16 value to the nearest integer, halves up.
int roundFixed(int v) { return (v >> 16) + ((v & 32768) >> 15); }

}  // namespace

namespace {

// A row of a GUI shape has a handful of crossings, where qsort's indirect
// calls cost more than the sort; the order is the same either way.
void sortCrossings(int *ints, int count)
{
    if (count > 32) {
        qsort(ints, size_t(count), sizeof(int), _gfxPrimitivesCompareInt);
        return;
    }
    for (int i = 1; i < count; i++) {
        const int v = ints[i];
        int j = i;
        for (; j > 0 && _gfxPrimitivesCompareInt(&ints[j - 1], &v) > 0; j--)
            ints[j] = ints[j - 1];
        ints[j] = v;
    }
}

}  // namespace

namespace {

// The sorted 16.16 crossings of row y with the polygon's edges, even-odd,
// the bottom row maxy included; returns how many there are.
int rowCrossings(const int16_t *vx, const int16_t *vy, int n, int y, int maxy, int *ints)
{
    int count = 0;
    for (int i = 0; i < n; i++) {
        const int ind1 = i == 0 ? n - 1 : i - 1;
        const int ind2 = i == 0 ? 0 : i;
        int x1, y1, x2, y2;
        if (vy[ind1] < vy[ind2]) {
            x1 = vx[ind1], y1 = vy[ind1], x2 = vx[ind2], y2 = vy[ind2];
        } else if (vy[ind1] > vy[ind2]) {
            x1 = vx[ind2], y1 = vy[ind2], x2 = vx[ind1], y2 = vy[ind1];
        } else {
            continue;
        }
        if ((y >= y1 && y < y2) || (y == maxy && y > y1 && y <= y2))
            ints[count++] = edgeCrossing(x1, y1, x2, y2, y);
    }
    sortCrossings(ints, count);
    return count;
}

// The span between crossings a and b, ends rounded inwards.
int spanStart(int a) { return roundFixed(int(uint32_t(a) + 1u)); }
int spanEnd(int b) { return roundFixed(int(uint32_t(b) - 1u)); }

void verticalExtent(const int16_t *vy, int n, int16_t *miny, int16_t *maxy)
{
    *miny = vy[0];
    *maxy = vy[0];
    for (int i = 1; i < n; i++) {
        if (vy[i] < *miny)
            *miny = vy[i];
        else if (vy[i] > *maxy)
            *maxy = vy[i];
    }
}

}  // namespace

namespace {

// A span of a cached shape: its row and its ends from the shape's origin.
struct PieSpan {
    int16_t y, x1, x2;
};

// The spans the scanline fill draws for the n vertices, in its order, into
// spans (room for max), with ints room for n crossings; -1 when they do not
// fit.
int fillSpans(const int16_t *vx, const int16_t *vy, int n, int *ints, PieSpan *spans, int max)
{
    int16_t miny, maxy;
    verticalExtent(vy, n, &miny, &maxy);
    int count = 0;
    for (int y = miny; y <= maxy; y++) {
        const int crossings = rowCrossings(vx, vy, n, y, maxy, ints);
        for (int i = 0; i + 1 < crossings; i += 2) {
            if (count == max)
                return -1;
            spans[count++] = PieSpan{int16_t(y), int16_t(spanStart(ints[i])), int16_t(spanEnd(ints[i + 1]))};
        }
    }
    return count;
}

// Spans made at the origin, drawn at (x, y). Opaque and `inside` the clip,
// each is the run hlineColor would store; otherwise hlineColor draws it,
// which leaves rows outside the clip as the fill's walk leaves them.
int replaySpans(Retro_Surface *dst, int x, int y, const PieSpan *spans, int count, uint32_t color, bool inside)
{
    if ((color & 0xFF) == 0xFF && inside) {
        const uint32_t pixel = _mapColor(color);
        for (int i = 0; i < count; i++) {
            const PieSpan &span = spans[i];
            const int x1 = std::min(span.x1, span.x2), x2 = std::max(span.x1, span.x2);
            fill_words(_rowOf(dst, y + span.y) + x + x1, x2 - x1 + 1, pixel);
        }
        return 0;
    }
    int result = 0;
    for (int i = 0; i < count; i++) {
        const PieSpan &span = spans[i];
        result |= hlineColor(dst, int16_t(x + span.x1), int16_t(x + span.x2), int16_t(y + span.y), color);
    }
    return result;
}

// Larger triangles take the plain fill. The bound holds each edge's 16.16
// product (its height's fraction times its width) inside 32 bits, where the
// origin's crossings and the real ones differ by the move alone.
// A filled triangle as the scanline fill draws it with its first vertex at
// (0, 0): its spans in the fill's order, each with its row. The GUI draws
// the same few arrows at many places, and the fill's arithmetic moves with
// the vertices as long as no coordinate comes near the 16-bit edge, so one
// set of spans serves every place, without the crossings and their sort.
constexpr int kMaxCachedTriangleSize = 64;
constexpr int kMaxTriangleSpans = kMaxCachedTriangleSize + 1;  // one a row: three edges cross a row at most
constexpr int kTriangleEntries = 16;

struct TriangleSpans {
    int16_t bx, by, cx, cy;  // the key: the second and third vertex from the first
    int count;               // 0 for an unused entry
    int16_t left, right;     // the spans' extent
    PieSpan spans[kMaxTriangleSpans];
};

struct TriangleSpanCache {
    TriangleSpans entries[kTriangleEntries];
    int next;  // the entry a miss takes over, in turn
};

TriangleSpanCache triangle_cache;

// Far enough from the 16-bit edge that every vertex moves without wrapping,
// in its coordinates or in the crossings' 16.16 values, and small enough for
// an entry.
bool triangleMovesExactly(const int16_t *vx, const int16_t *vy, int16_t miny, int16_t maxy)
{
    for (int i = 0; i < 3; i++)
        if (vx[i] <= -32766 || vx[i] >= 32766 || vy[i] <= -32766 || vy[i] >= 32766)
            return false;
    const int minx = std::min({vx[0], vx[1], vx[2]}), maxx = std::max({vx[0], vx[1], vx[2]});
    return maxy - miny < kMaxCachedTriangleSize && maxx - minx < kMaxCachedTriangleSize;
}

// The cached spans of the triangle, made on a miss with ints room for 3
// crossings; null when they outgrow an entry.
const TriangleSpans *triangleSpans(const int16_t *vx, const int16_t *vy, int *ints)
{
    const int16_t bx = int16_t(vx[1] - vx[0]), by = int16_t(vy[1] - vy[0]);
    const int16_t cx = int16_t(vx[2] - vx[0]), cy = int16_t(vy[2] - vy[0]);
    for (const TriangleSpans &entry : triangle_cache.entries)
        if (entry.count > 0 && entry.bx == bx && entry.by == by && entry.cx == cx && entry.cy == cy)
            return &entry;
    TriangleSpans *entry = &triangle_cache.entries[triangle_cache.next];
    entry->count = 0;
    const int16_t rx[3] = {0, bx, cx}, ry[3] = {0, by, cy};
    const int count = fillSpans(rx, ry, 3, ints, entry->spans, kMaxTriangleSpans);
    if (count < 0)
        return nullptr;
    int left = INT16_MAX, right = INT16_MIN;
    for (int i = 0; i < count; i++) {
        const PieSpan &span = entry->spans[i];
        left = std::min({left, int(span.x1), int(span.x2)});
        right = std::max({right, int(span.x1), int(span.x2)});
    }
    entry->bx = bx;
    entry->by = by;
    entry->cx = cx;
    entry->cy = cy;
    entry->left = int16_t(left);
    entry->right = int16_t(right);
    entry->count = count;
    // A triangle with no spans draws nothing and leaves its entry unused.
    if (count > 0)
        triangle_cache.next = (triangle_cache.next + 1) % kTriangleEntries;
    return entry;
}

// The triangle from its cached spans; false when they could not be kept.
bool replayTriangle(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, uint32_t color, int *ints,
                    int *result)
{
    const TriangleSpans *t = triangleSpans(vx, vy, ints);
    if (!t)
        return false;
    const int x = vx[0], y = vy[0];
    const ClipBounds clip = clipBounds(dst);
    const bool inside = t->count == 0 ||
                        (y + t->spans[0].y >= clip.top && y + t->spans[t->count - 1].y <= clip.bottom &&
                         x + t->left >= clip.left && x + t->right <= clip.right);
    *result = replaySpans(dst, x, y, t->spans, t->count, color, inside);
    return true;
}

}  // namespace

int filledPolygonColorMT(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, int n, uint32_t color)
{
    if (clipEmpty(dst))
        return 0;
    if (!vx || !vy || n < 3)
        return -1;
    if (!reservePolyInts(n))
        return -1;
    int *ints = gfxPrimitivesPolyIntsGlobal;

    int16_t miny, maxy;
    verticalExtent(vy, n, &miny, &maxy);

    // Rows outside the clip rectangle would only produce rejected spans, so
    // the walk skips them; the bottom-row rule still uses the real maxy.
    const ClipBounds clip = clipBounds(dst);
    const int firsty = miny > clip.top ? miny : clip.top;
    const int lasty = maxy < clip.bottom ? maxy : clip.bottom;

    int result = 0;
    if (n == 3 && shortcuts.triangle_spans && triangleMovesExactly(vx, vy, miny, maxy) &&
        replayTriangle(dst, vx, vy, color, ints, &result))
        return result;
    for (int y = firsty; y <= lasty; y++) {
        const int count = rowCrossings(vx, vy, n, y, maxy, ints);
        for (int i = 0; i + 1 < count; i += 2)
            result |= hlineColor(dst, int16_t(spanStart(ints[i])), int16_t(spanEnd(ints[i + 1])), int16_t(y), color);
    }
    return result;
}

namespace {

// A filled pie as the scanline fill draws it around the centre (0, 0): its
// spans in the fill's order, each with the row it lies on. The vertices
// depend only on the radius and the angles, and the fill's arithmetic moves
// with the centre as long as no coordinate comes near the 16-bit edge, so one
// set of spans serves every corner of that radius, with no sin or cos.
constexpr int kMaxCachedPieRadius = 32;
constexpr int kMaxPieSpans = 4 * kMaxCachedPieRadius + 2;  // two a row, a full circle included
constexpr int kPieEntries = 32;

struct PieSpans {
    int16_t rad, start, end;  // the key: the radius and the angles mod 360
    int count;                // 0 for an unused entry
    PieSpan spans[kMaxPieSpans];
};

struct PieSpanCache {
    PieSpans entries[kPieEntries];
    int next;  // the entry a miss takes over, in turn
};

PieSpanCache pie_cache;

// The rim vertices of _pieColor after the centre, at (x, y).
void pieVertices(int16_t x, int16_t y, int16_t rad, double a0, double a1, double delta, int16_t *vx, int16_t *vy)
{
    const double r = double(rad);
    vx[0] = x;
    vy[0] = y;
    vx[1] = int16_t(x + int(r * cos(a0)));
    vy[1] = int16_t(y + int(r * sin(a0)));
    int i = 2;
    for (double a = a0; a < a1; i++) {
        a += delta;
        if (a > a1)
            a = a1;
        vx[i] = int16_t(x + int(r * cos(a)));
        vy[i] = int16_t(y + int(r * sin(a)));
    }
}

// Far enough from the 16-bit edge that centre plus offset never wraps, in
// the vertices or in the crossings' 16.16 values.
bool pieMovesExactly(int16_t x, int16_t y, int16_t rad)
{
    return rad <= kMaxCachedPieRadius && x - rad > -32766 && x + rad < 32766 && y - rad > -32766 &&
           y + rad < 32766;
}

// The cached spans of a pie, made on a miss from vertices computed at the
// origin into vx, vy; null when this pie cannot be cached.
const PieSpans *pieSpans(int16_t rad, int s, int e, double a0, double a1, double delta, int n, int16_t *vx,
                         int16_t *vy, int *ints)
{
    for (const PieSpans &entry : pie_cache.entries)
        if (entry.count > 0 && entry.rad == rad && entry.start == s && entry.end == e)
            return &entry;
    PieSpans *entry = &pie_cache.entries[pie_cache.next];
    entry->count = 0;
    pieVertices(0, 0, rad, a0, a1, delta, vx, vy);
    const int count = fillSpans(vx, vy, n, ints, entry->spans, kMaxPieSpans);
    if (count < 0)
        return nullptr;
    entry->count = count;
    entry->rad = rad;
    entry->start = int16_t(s);
    entry->end = int16_t(e);
    pie_cache.next = (pie_cache.next + 1) % kPieEntries;
    return entry;
}

}  // namespace

int _pieColor(Retro_Surface *dst, int16_t x, int16_t y, int16_t rad, int16_t start, int16_t end, uint32_t color,
              uint8_t filled)
{
    int settled = 0;
    if (circleSettled(dst, x, y, rad, color, &settled))
        return settled;

    // No correction of negative remainders here: the angles only need to
    // order correctly, a full turn is added when the end wraps.
    const int s = start % 360, e = end % 360;
    const double delta = 3.0 / double(rad);
    const double a0 = double(s) * 0.017453292519943295;
    double a1 = double(e) * 0.017453292519943295;
    if (s > e)
        a1 += 6.283185307179586;

    int n = 2;
    for (double a = a0; a < a1; a += delta)
        n++;

    auto *vx = static_cast<int16_t *>(malloc(sizeof(int16_t) * 2 * size_t(n)));
    if (!vx) {
        ++failed_allocations;
        return -1;
    }
    int16_t *vy = vx + n;

    int result = 0;
    if (filled && n > 2 && shortcuts.pie_spans && pieMovesExactly(x, y, rad)) {
        // The crossing buffer grows as the fill would grow it.
        if (!reservePolyInts(n)) {
            free(vx);
            return -1;
        }
        const PieSpans *cached = pieSpans(rad, s, e, a0, a1, delta, n, vx, vy, gfxPrimitivesPolyIntsGlobal);
        if (cached) {
            result = replaySpans(dst, x, y, cached->spans, cached->count, color, circleInsideClip(dst, x, y, rad));
            free(vx);
            return result;
        }
    }

    pieVertices(x, y, rad, a0, a1, delta, vx, vy);
    if (n == 2) {
        result = lineColor(dst, vx[0], vy[0], vx[1], vy[1], color);
    } else if (filled) {
        result = filledPolygonColorMT(dst, vx, vy, n, color);
    } else {
        for (int i = 1; i < n; i++)
            result |= lineColor(dst, vx[i - 1], vy[i - 1], vx[i], vy[i], color);
        result |= lineColor(dst, vx[n - 1], vy[n - 1], vx[0], vy[0], color);
    }
    free(vx);
    return result;
}

int aapolygonColor(Retro_Surface *dst, const int16_t *vx, const int16_t *vy, int n, uint32_t color)
{
    if (clipEmpty(dst))
        return 0;
    if (!vx || !vy || n <= 2)
        return -1;
    int result = 0;
    for (int i = 1; i < n; i++)
        result |= _aalineColor(dst, vx[i - 1], vy[i - 1], vx[i], vy[i], color, 0);
    result |= _aalineColor(dst, vx[n - 1], vy[n - 1], vx[0], vy[0], color, 0);
    return result;
}

void _murphyParaline(MurphyLine *m, int16_t x, int16_t y, int d1)
{
    const int ystep = m->upward ? -1 : 1;
    int d = -d1;
    for (int p = 0; p <= m->u; p++) {
        pixelColor(m->dst, x, y, m->color);
        if (d <= m->kt) {
            if (m->steep)
                y = int16_t(y + ystep);
            else
                x = int16_t(x + 1);
            d += m->kv;
        } else {
            x = int16_t(x + 1);
            y = int16_t(y + ystep);
            d += m->kd;
        }
    }
}

void _murphyWideline(MurphyLine *m, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t width)
{
    const float offset = float(width) / 2.0f;

    int u = x2 - x1, v = y2 - y1;
    if (u < 0) {
        int16_t t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
        u = -u;
        v = -v;
    }
    m->upward = 0;
    if (v < 0) {
        v = -v;
        m->upward = 1;
    }
    m->steep = 0;
    if (v > u) {
        const int t = u;
        u = v;
        v = t;
        m->steep = 1;
    }
    m->u = u;
    m->v = v;
    m->ku = u + u;
    m->kv = v + v;
    m->kd = m->kv - m->ku;
    m->kt = u - m->kv;
    int d0 = 0, d1 = 0, dd = 0;

    const double ang = atan(double(v) / double(u));
    const double sa = sin(ang), ca = cos(ang);
    int16_t px, py;
    if (!m->steep) {
        px = int16_t(x1 + lrint(offset * sa));
        py = m->upward ? int16_t(y1 + lrint(offset * ca)) : int16_t(y1 - lrint(offset * ca));
    } else {
        px = int16_t(x1 - lrint(offset * ca));
        py = m->upward ? int16_t(y1 - lrint(offset * sa)) : int16_t(y1 + lrint(offset * sa));
    }

    const double ox = double(px - x1), oy = double(py - y1);
    const int tk = int(4.0 * sqrt(ox * ox + oy * oy) * sqrt(double(u) * u + double(v) * v));

    // The perpendicular walk: each step starts one parallel line, square
    // moves step straight across, diagonal ones also advance along the line.
    const int ystep = m->upward ? -1 : 1;
    auto squareMove = [&] {
        if (m->steep)
            px = int16_t(px + 1);
        else
            py = int16_t(py + ystep);
    };
    while (dd <= tk) {
        _murphyParaline(m, px, py, d1);
        if (d0 < m->kt) {
            squareMove();
        } else {
            dd += m->kv;
            d0 -= m->ku;
            if (d1 < m->kt) {
                if (m->steep) {
                    px = int16_t(px + 1);
                    py = int16_t(py - ystep);
                } else {
                    px = int16_t(px - 1);
                    py = int16_t(py + ystep);
                }
                d1 += m->kv;
            } else {
                if (m->steep)
                    py = int16_t(py - ystep);
                else
                    px = int16_t(px - 1);
                d1 += m->kd;
                if (dd > tk)
                    return;
                _murphyParaline(m, px, py, d1);
                squareMove();
            }
        }
        dd += m->ku;
        d0 += m->kv;
    }
}

int thickLineColor(Retro_Surface *dst, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t width, uint32_t color)
{
    if (!dst || width == 0)
        return -1;
    if (x1 == x2 && y1 == y2) {
        const int h = width / 2;
        return boxColor(dst, int16_t(x1 - h), int16_t(y1 - h), int16_t(x1 + h), int16_t(y1 + h), color);
    }
    MurphyLine m{};
    m.dst = dst;
    m.color = color;
    // Two identical passes: a translucent wide line is blended twice.
    _murphyWideline(&m, x1, y1, x2, y2, width);
    _murphyWideline(&m, x1, y1, x2, y2, width);
    return 0;
}

}  // namespace gfx
