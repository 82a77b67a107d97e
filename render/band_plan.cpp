#include "render/band_plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/ellipse.h"
#include "render/font.h"
#include "render/nk_render.h"
#include "render/primitives.h"
#include "render/shapes.h"
#include "render/shortcuts.h"
#include "render/wide_store.h"

namespace {

constexpr int kMaxPolygonPoints = kNkRetroMaxPolygonPoints;

uint32_t pack_color(struct nk_color c) { return nk_retro_pack_color(c); }
int16_t sum16(int a, int b) { return nk_retro_sum16(a, b); }

// A frame larger than the caches is cleared and drawn a band of rows at a
// time, so the commands find their rows still in the cache instead of
// fetching them back after the clear has gone by. The band only limits where
// pixels are written: every command keeps the clip rectangle its scissor
// gave it for its own decisions (text culls whole glyphs by it, a clipped
// line's end points move with it), is cut to the band only where it writes,
// and is drawn in every band it reaches.
struct BandItem {
    const struct nk_command *cmd;
    Retro_Rect clip;      // the scissor in force, cut to the surface
    int top, bottom;      // the rows it may write, inclusive
    bool middle_painted;  // a rounded box whose middle band went with the clear
};

constexpr int kMaxBandItems = 2048;
BandItem band_items[kMaxBandItems];

// What a command may write: nothing, pixels within its extent, or pixels
// that only a frame drawn in one pass gets right.
enum class Reach { nothing, extent, one_pass };

// Where a command may write, inclusive: a generous answer costs a command a
// visit to a band it does not touch, a short one would lose pixels.
struct Extent {
    int left, top, right, bottom;
};

// The span lo - pad to hi + pad on one axis; the whole axis when it leaves
// 16 bits, where the primitives' own coordinates wrap and may land anywhere.
void pad_span(int lo, int hi, int pad, int *first, int *last)
{
    *first = lo - pad;
    *last = hi + pad;
    if (*first < INT16_MIN || *last > INT16_MAX) {
        *first = INT32_MIN;
        *last = INT32_MAX;
    }
}

Extent padded(int x1, int y1, int x2, int y2, int pad)
{
    Extent e;
    pad_span(std::min(x1, x2), std::max(x1, x2), pad, &e.left, &e.right);
    pad_span(std::min(y1, y2), std::max(y1, y2), pad, &e.top, &e.bottom);
    return e;
}

Extent points_extent(const struct nk_vec2i *points, int count, int pad)
{
    int x1 = points[0].x, x2 = x1, y1 = points[0].y, y2 = y1;
    for (int i = 1; i < count; ++i) {
        x1 = std::min(x1, int(points[i].x));
        x2 = std::max(x2, int(points[i].x));
        y1 = std::min(y1, int(points[i].y));
        y2 = std::max(y2, int(points[i].y));
    }
    return padded(x1, y1, x2, y2, pad);
}

// A fill's crossings are 16.16 fractions of an edge's height, which wrap
// for an edge of 32768 rows or more and may then land in any column.
Extent fill_extent(const struct nk_vec2i *points, int count)
{
    Extent e = points_extent(points, count, 0);
    if (e.bottom - e.top >= 32768) {
        e.left = INT32_MIN;
        e.right = INT32_MAX;
    }
    return e;
}

// A box from (x, y) to (x + w, y + h) as the primitives sum it in 16 bits,
// its rounded corners inside it, unless it is too wide or tall for the
// corners' 16-bit arithmetic, which then wraps them anywhere.
template <class Box>
Extent box_extent(const Box *r)
{
    const Extent e = padded(r->x, r->y, sum16(r->x, r->w), sum16(r->y, r->h), 0);
    if (r->rounding != 0 && (e.right - e.left > INT16_MAX || e.bottom - e.top > INT16_MAX))
        return Extent{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    return e;
}

Reach extent_of(const struct nk_command *cmd, Extent *e)
{
    switch (cmd->type) {
    case NK_COMMAND_RECT:
        *e = box_extent(reinterpret_cast<const struct nk_command_rect *>(cmd));
        return Reach::extent;
    case NK_COMMAND_RECT_FILLED:
        *e = box_extent(reinterpret_cast<const struct nk_command_rect_filled *>(cmd));
        return Reach::extent;
    case NK_COMMAND_CIRCLE_FILLED: {
        // An ellipse inside (x, y) to (x + w, y + h).
        const auto *c = reinterpret_cast<const struct nk_command_circle_filled *>(cmd);
        *e = padded(c->x, c->y, c->x + c->w, c->y + c->h, 2);
        return Reach::extent;
    }
    case NK_COMMAND_RECT_MULTI_COLOR: {
        const auto *r = reinterpret_cast<const struct nk_command_rect_multi_color *>(cmd);
        *e = padded(r->x, r->y, r->x + r->w, r->y + r->h, 0);
        return Reach::extent;
    }
    case NK_COMMAND_LINE: {
        const auto *l = reinterpret_cast<const struct nk_command_line *>(cmd);
        *e = padded(l->begin.x, l->begin.y, l->end.x, l->end.y, l->line_thickness + 2);
        return Reach::extent;
    }
    case NK_COMMAND_CURVE: {
        // Every point of the curve lies among its four control points.
        const auto *c = reinterpret_cast<const struct nk_command_curve *>(cmd);
        const struct nk_vec2i points[4] = {c->begin, c->ctrl[0], c->ctrl[1], c->end};
        *e = points_extent(points, 4, c->line_thickness + 2);
        return Reach::extent;
    }
    case NK_COMMAND_POLYLINE: {
        const auto *p = reinterpret_cast<const struct nk_command_polyline *>(cmd);
        if (p->point_count == 0)
            return Reach::nothing;
        *e = points_extent(p->points, p->point_count, p->line_thickness + 2);
        return Reach::extent;
    }
    case NK_COMMAND_TRIANGLE_FILLED: {
        const auto *t = reinterpret_cast<const struct nk_command_triangle_filled *>(cmd);
        const struct nk_vec2i points[3] = {t->a, t->b, t->c};
        *e = fill_extent(points, 3);
        return Reach::extent;
    }
    case NK_COMMAND_POLYGON_FILLED: {
        const auto *p = reinterpret_cast<const struct nk_command_polygon_filled *>(cmd);
        if (p->point_count < 3)
            return Reach::nothing;
        *e = fill_extent(p->points, std::min(int(p->point_count), kMaxPolygonPoints));
        return Reach::extent;
    }
    case NK_COMMAND_TEXT: {
        // The background box and the glyph cells; a pen that would wrap
        // past the 16-bit edge takes the whole axis.
        const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
        const auto *font = static_cast<const Retro_Font *>(t->font->userdata.ptr);
        const int64_t pen_end = int64_t(t->x) + int64_t(font->glyph_width) * std::max(t->length, 0);
        const int64_t lo = std::min<int64_t>(t->x, pen_end), hi = std::max<int64_t>(t->x, pen_end) + 8;
        *e = padded(int(std::max<int64_t>(lo, INT16_MIN - 1)), t->y, int(std::min<int64_t>(hi, INT16_MAX + 1)),
                    t->y + std::max(8, font->glyph_height), 0);
        return Reach::extent;
    }
    case NK_COMMAND_TRIANGLE:
    case NK_COMMAND_POLYGON:
        // Wu lines clipped to the clip rectangle start from the point where
        // they cross it, so a band's clip would move their pixels.
        return Reach::one_pass;
    case NK_COMMAND_CIRCLE:
        // The anti-aliased outline gives up when its box misses the clip
        // rectangle, yet shades a row above and below that box: a band
        // next to the box would lose those rows.
        return Reach::one_pass;
    default:  // nop, arcs, images and custom commands draw nothing
        return Reach::nothing;
    }
}

// The boxes painted with the clear, each row once, before the other
// commands of a band: the clear first, then in list order the opaque boxes
// that no earlier command left out of them reaches, so painting
// them early stores what the walk would have. For a rounded box that is its
// middle band of columns; its corners and sides are drawn in the walk.
struct BandBox {
    int x1, y1, x2, y2;  // inclusive, on the surface
    uint32_t pixel;
};

constexpr int kMaxBandBoxes = 256;
constexpr int kMinPaintedArea = 256;
BandBox band_boxes[kMaxBandBoxes];
int band_box_count = 0;

// Per row, the columns that the commands of the walk so far in the list may
// write (left > right when none).
constexpr int kMaxBandRows = 4096;
int16_t band_row_left[kMaxBandRows], band_row_right[kMaxBandRows];
int band_walk_top, band_walk_bottom;  // the rows marked so far

void mark_walk(const Extent &e)
{
    const int16_t left = int16_t(std::max(e.left, INT16_MIN)), right = int16_t(std::min(e.right, INT16_MAX));
    band_walk_top = std::min(band_walk_top, e.top);
    band_walk_bottom = std::max(band_walk_bottom, e.bottom);
    for (int y = e.top; y <= e.bottom; ++y) {
        band_row_left[y] = std::min(band_row_left[y], left);
        band_row_right[y] = std::max(band_row_right[y], right);
    }
}

bool walk_reaches(int x1, int y1, int x2, int y2)
{
    const int last = std::min(y2, band_walk_bottom);
    for (int y = std::max(y1, band_walk_top); y <= last; ++y)
        if (band_row_left[y] <= x2 && band_row_right[y] >= x1)
            return true;
    return false;
}

// Takes the box (x1, y1)-(x2, y2) as boxColor cuts it to the clip in force
// into the boxes painted with the clear, unless a command of the walk before
// it may write into it. False when it stays with the walk.
bool paint_with_clear(const Retro_Surface *surface, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t pixel)
{
    if (band_box_count == kMaxBandBoxes || !gfx::_clipBox(&surface->clip_rect, &x1, &y1, &x2, &y2))
        return false;
    // A small box costs more as spans of the rows it lies in than it saves
    // in stores: it stays with the walk.
    if ((x2 - x1 + 1) * (y2 - y1 + 1) < kMinPaintedArea)
        return false;
    if (x1 < 0 || y1 < 0 || x2 >= surface->w || y2 >= surface->h || walk_reaches(x1, y1, x2, y2))
        return false;
    band_boxes[band_box_count++] = BandBox{x1, y1, x2, y2, pixel};
    return true;
}

// How a filled rectangle goes: whole with the clear, its middle band with
// the clear and the rest in the walk, or whole in the walk.
enum class BoxShare { clear, middle, walk };

BoxShare share_box(const Retro_Surface *surface, const struct nk_command_rect_filled *r)
{
    if (r->color.a != 255)
        return BoxShare::walk;
    const int16_t x2 = sum16(r->x, r->w), y2 = sum16(r->y, r->h);
    const uint32_t pixel = gfx::_mapColor(pack_color(r->color));
    if (r->rounding == 0)
        return paint_with_clear(surface, r->x, r->y, x2, y2, pixel) ? BoxShare::clear : BoxShare::walk;
    int16_t mx1, my1, mx2, my2;
    if (gfx::_roundBoxMiddle(r->x, r->y, x2, y2, int16_t(r->rounding), &mx1, &my1, &mx2, &my2) &&
        paint_with_clear(surface, mx1, my1, mx2, my2, pixel))
        return BoxShare::middle;
    return BoxShare::walk;
}

// The commands that may write a pixel of the frame, in list order, with
// the clip rectangle in force for each and the part of the surface it may
// write in (cut to the clip rectangle, except for text).
struct DrawnCommand {
    const struct nk_command *cmd;
    Retro_Rect clip;
    Extent e;
};

constexpr int kMaxDrawn = 4096;
DrawnCommand drawn[kMaxDrawn];

// Fills `drawn` from the list, applying its scissors as the walk does, so
// the clip rectangle ends as the walk leaves it; -1 when a command cannot be
// drawn band by band or the list is too long.
int read_list(Retro_Surface *surface, struct nk_context *ctx)
{
    const int last_row = surface->h - 1;
    int count = 0;
    const struct nk_command *cmd;
    nk_foreach(cmd, ctx)
    {
        if (cmd->type == NK_COMMAND_SCISSOR) {
            nk_retro_set_scissor(surface, reinterpret_cast<const struct nk_command_scissor *>(cmd));
            continue;
        }
        Extent e{};
        const Reach reach = extent_of(cmd, &e);
        if (reach == Reach::one_pass)
            return -1;
        const Retro_Rect &clip = surface->clip_rect;
        if (reach == Reach::nothing || clip.w == 0 || clip.h == 0)
            continue;  // an empty clip rectangle leaves every pixel as it is
        // Only text writes outside its clip rectangle: it culls whole glyphs.
        if (cmd->type != NK_COMMAND_TEXT)
            e = Extent{std::max(e.left, int(clip.x)), std::max(e.top, int(clip.y)),
                       std::min(e.right, clip.x + clip.w - 1), std::min(e.bottom, clip.y + clip.h - 1)};
        e = Extent{std::max(e.left, 0), std::max(e.top, 0), std::min(e.right, surface->w - 1),
                   std::min(e.bottom, last_row)};
        if (e.top > e.bottom || e.left > e.right)
            continue;
        if (count == kMaxDrawn)
            return -1;
        drawn[count++] = DrawnCommand{cmd, clip, e};
    }
    return count;
}

// Fills band_items and band_boxes from the first `count` of `drawn`; -1 when
// there are too many to draw band by band. The clear, in `clear_pixel` and
// cut to `start_clip`, is the first box.
int collect_band_items(Retro_Surface *surface, int count, Retro_Rect start_clip, uint32_t clear_pixel)
{
    const int last_row = surface->h - 1;
    std::fill_n(band_row_left, surface->h, INT16_MAX);
    std::fill_n(band_row_right, surface->h, INT16_MIN);
    band_walk_top = INT32_MAX;
    band_walk_bottom = INT32_MIN;
    band_box_count = 0;
    int16_t left = 0, top = 0, right = int16_t(surface->w), bottom = int16_t(surface->h);
    if (gfx::_clipBox(&start_clip, &left, &top, &right, &bottom))
        band_boxes[band_box_count++] = BandBox{left, top, std::min(int(right), surface->w - 1),
                                               std::min(int(bottom), last_row), clear_pixel};
    int items = 0;
    for (int i = 0; i < count; ++i) {
        const DrawnCommand &d = drawn[i];
        bool middle_painted = false;
        if (d.cmd->type == NK_COMMAND_RECT_FILLED) {
            surface->clip_rect = d.clip;  // what the box is cut to
            const BoxShare share = share_box(surface, reinterpret_cast<const struct nk_command_rect_filled *>(d.cmd));
            if (share == BoxShare::clear)
                continue;
            middle_painted = share == BoxShare::middle;
        }
        if (items == kMaxBandItems)
            return -1;
        band_items[items++] = BandItem{d.cmd, d.clip, d.e.top, d.e.bottom, middle_painted};
        mark_walk(d.e);
    }
    return items;
}

// Stores one run, joined to the one before when it carries on from it in
// memory in the same word: the right of one row and the left of the next
// make one run, and so do whole rows.
struct RunWriter {
    uint32_t *p = nullptr;
    int n = 0;
    uint32_t word = 0;

    void run(uint32_t *q, int count, uint32_t w)
    {
        if (q == p + n && w == word) {
            n += count;
            return;
        }
        flush();
        p = q;
        n = count;
        word = w;
    }
    void flush()
    {
        if (n > 0)
            gfx::fill_words(p, n, word);
        n = 0;
    }
};

// Rows y0 to y1 - 1 that lie under the same boxes, and their spans: which
// box is on top where, worked out once for all of them.
struct PaintSpan {
    int x, n;
    uint32_t word;
};

// Calls visit(y0, y1, spans, count) for each group of rows from top to
// end - 1 that some box covers, top to bottom.
template <class Visit>
void box_groups(int top, int end, Visit &&visit)
{
    int active[kMaxBandBoxes];
    int active_count = 0;
    int ys[2 * kMaxBandBoxes + 2];
    int ys_count = 0;
    ys[ys_count++] = top;
    ys[ys_count++] = end;
    for (int i = 0; i < band_box_count; ++i) {
        const BandBox &b = band_boxes[i];
        if (b.y2 < top || b.y1 >= end)
            continue;
        active[active_count++] = i;
        if (b.y1 > top)
            ys[ys_count++] = b.y1;
        if (b.y2 + 1 < end)
            ys[ys_count++] = b.y2 + 1;
    }
    std::sort(ys, ys + ys_count);
    ys_count = int(std::unique(ys, ys + ys_count) - ys);

    for (int g = 0; g + 1 < ys_count; ++g) {
        const int y0 = ys[g];
        int xs[2 * kMaxBandBoxes];
        int xs_count = 0;
        int over[kMaxBandBoxes];
        int over_count = 0;
        for (int a = 0; a < active_count; ++a) {
            const BandBox &b = band_boxes[active[a]];
            if (b.y1 <= y0 && b.y2 >= y0) {
                over[over_count++] = active[a];
                xs[xs_count++] = b.x1;
                xs[xs_count++] = b.x2 + 1;
            }
        }
        if (over_count == 0)
            continue;
        std::sort(xs, xs + xs_count);
        xs_count = int(std::unique(xs, xs + xs_count) - xs);
        PaintSpan spans[2 * kMaxBandBoxes];
        int span_count = 0;
        for (int k = 0; k + 1 < xs_count; ++k) {
            int top_box = -1;
            for (int o = over_count - 1; o >= 0; --o) {
                const BandBox &b = band_boxes[over[o]];
                if (b.x1 <= xs[k] && b.x2 >= xs[k]) {
                    top_box = over[o];
                    break;
                }
            }
            if (top_box < 0)
                continue;
            const uint32_t word = band_boxes[top_box].pixel;
            const int n = xs[k + 1] - xs[k];
            if (span_count > 0 && spans[span_count - 1].word == word &&
                spans[span_count - 1].x + spans[span_count - 1].n == xs[k])
                spans[span_count - 1].n += n;
            else
                spans[span_count++] = PaintSpan{xs[k], n, word};
        }
        visit(y0, ys[g + 1], spans, span_count);
    }
}

// The groups of the last frame's boxes over all its rows, kept with the
// boxes. The window's boxes stay put from one frame to the next, and
// sorting them into spans again took about 4 % of the frame's instructions
// at 640 x 480; a frame whose boxes or height differ in anything works them
// out again. When they do not fit here, each band works out its own.
struct PaintGroup {
    int y0, y1;
    int first_span, span_count;
};
constexpr int kMaxPlanGroups = 2 * kMaxBandBoxes + 1;
constexpr int kMaxPlanSpans = 1024;
struct PaintPlan {
    int rows, box_count;  // what it was worked out for
    BandBox boxes[kMaxBandBoxes];
    bool kept;  // whether its groups fitted
    int group_count, span_count;
    PaintGroup groups[kMaxPlanGroups];
    PaintSpan spans[kMaxPlanSpans];
};
PaintPlan paint_plan;

void make_plan(int rows)
{
    PaintPlan &plan = paint_plan;
    plan.rows = rows;
    plan.box_count = band_box_count;
    std::copy_n(band_boxes, band_box_count, plan.boxes);
    plan.kept = true;
    plan.group_count = 0;
    plan.span_count = 0;
    box_groups(0, rows, [&](int y0, int y1, const PaintSpan *spans, int count) {
        if (!plan.kept || plan.span_count + count > kMaxPlanSpans) {
            plan.kept = false;
            return;
        }
        plan.groups[plan.group_count++] = PaintGroup{y0, y1, plan.span_count, count};
        std::copy_n(spans, count, plan.spans + plan.span_count);
        plan.span_count += count;
    });
}

bool plan_holds(int rows)
{
    const PaintPlan &p = paint_plan;
    return p.rows == rows && p.box_count == band_box_count &&
           memcmp(p.boxes, band_boxes, sizeof(BandBox) * size_t(band_box_count)) == 0;
}

// Rows y0 to y1 - 1 of one group, each span a run. Spans of a row are
// already joined where they can be, so only a row's first span may carry on
// in memory from the run before it, the last span of the row above: those
// two go through the writer, the ones between are stored as they are.
void paint_rows(RunWriter &out, const Retro_Surface *surface, int y0, int y1, const PaintSpan *spans, int count)
{
    if (count == 0)
        return;
    auto *base = static_cast<uint8_t *>(surface->pixels);
    const PaintSpan &first = spans[0], &last = spans[count - 1];
    for (int y = y0; y < y1; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(base + std::size_t(y) * surface->pitch);
        out.run(row + first.x, first.n, first.word);
        if (count == 1)
            continue;
        out.flush();  // stores in address order
        for (int k = 1; k + 1 < count; ++k)
            gfx::fill_words(row + spans[k].x, spans[k].n, spans[k].word);
        out.run(row + last.x, last.n, last.word);
    }
}

// The boxes painted with the clear in rows top to end - 1: each pixel once,
// in the word of the last box over it, row by row left to right.
void paint_boxes(Retro_Surface *surface, int top, int end)
{
    if (!plan_holds(surface->h))
        make_plan(surface->h);
    RunWriter out;
    const PaintPlan &plan = paint_plan;
    if (plan.kept) {
        for (int g = 0; g < plan.group_count; ++g) {
            const PaintGroup &group = plan.groups[g];
            const int y0 = std::max(group.y0, top), y1 = std::min(group.y1, end);
            if (y0 < y1)
                paint_rows(out, surface, y0, y1, plan.spans + group.first_span, group.span_count);
        }
    } else {
        box_groups(top, end, [&](int y0, int y1, const PaintSpan *spans, int count) {
            paint_rows(out, surface, y0, y1, spans, count);
        });
    }
    out.flush();
}

// Rows per band; all of them for a frame drawn in one pass.
int band_rows(const Retro_Surface *surface)
{
    const gfx::Shortcuts &s = gfx::shortcuts;
    if (s.band_bytes <= 0 || int64_t(surface->pitch) * surface->h <= s.one_pass_bytes)
        return surface->h;
    return std::max(1, s.band_bytes / surface->pitch);
}

// Rows top to end - 1 of the frame.
struct RowRange {
    int top, end;
};

// The rows of each range from the first `count` band items and the boxes
// painted with the clear, in bands of band_rows() rows.
void draw_ranges(Retro_Surface *surface, int count, const RowRange *ranges, int range_count)
{
    const int rows = band_rows(surface);
    int last_row = -1;
    for (int i = 0; i < count; ++i)
        last_row = std::max(last_row, band_items[i].bottom);

    for (int r = 0; r < range_count; ++r) {
        for (int top = ranges[r].top; top < ranges[r].end;) {
            // Below the commands' last row the rest is the clear alone, one pass.
            const int end = top > last_row ? ranges[r].end : std::min(top + rows, ranges[r].end);
            paint_boxes(surface, top, end);
            for (int i = 0; i < count; ++i) {
                const BandItem &item = band_items[i];
                if (item.bottom < top || item.top >= end)
                    continue;
                if (item.cmd->type == NK_COMMAND_TEXT) {
                    surface->clip_rect = item.clip;
                    nk_retro_draw_command(surface, item.cmd, top, end);
                    continue;
                }
                surface->clip_rect = Retro_CutRows(item.clip, top, end);
                if (item.middle_painted) {
                    const auto *r = reinterpret_cast<const struct nk_command_rect_filled *>(item.cmd);
                    gfx::_roundBoxColorAroundMiddle(surface, r->x, r->y, sum16(r->x, r->w), sum16(r->y, r->h),
                                                    int16_t(r->rounding), pack_color(r->color));
                } else {
                    nk_retro_draw_command(surface, item.cmd, 0, INT32_MAX);
                }
            }
            top = end;
        }
    }
}

// Damage: the last frame's commands are kept, so the next frame redraws
// only the rows where its commands differ from them. The clear covers every
// pixel, so what a band of rows holds follows from the commands that may
// write into it alone, in their order, with their bytes and clip
// rectangles. The frame's commands are matched in order against the kept
// ones; a command left without a match, in either frame, makes its rows
// damage. A band that no unmatched command reaches then has the same
// commands in the same order as last frame, and keeps its pixels. Commands
// are compared by their bytes, never by a hash.
struct KeptCommand {
    uint32_t offset, size;  // its bytes past the header, in kept.bytes
    int type;
    Retro_Rect clip;
    int top, bottom;  // the rows it may write
};

constexpr uint32_t kKeptBytes = 512 * 1024;
struct KeptFrame {
    const Retro_Surface *surface;  // null: nothing kept, the next frame is drawn whole
    int w, h;
    uint32_t clear_color;
    Retro_Rect overlay;
    int count;
    KeptCommand commands[kMaxDrawn];
    uint8_t bytes[kKeptBytes];
};
KeptFrame kept;

// A band of damage_rows() rows is redrawn whole or not at all.
uint8_t band_damaged[kMaxBandRows + 1];
RowRange damaged_ranges[kMaxBandRows / 2 + 1];

// The environment's KELVANE_FULL_REDRAW, read at the first frame: set to
// anything but 0, every frame is drawn whole.
int full_redraw_asked = -1;

int damage_rows()
{
    if (full_redraw_asked < 0) {
        const char *v = getenv("KELVANE_FULL_REDRAW");
        full_redraw_asked = v && *v && strcmp(v, "0") != 0;
    }
    return full_redraw_asked ? 0 : gfx::shortcuts.damage_rows;
}

bool same_rect(const Retro_Rect &a, const Retro_Rect &b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

template <class Points>
uint32_t points_payload(const struct nk_command *cmd)
{
    const auto *p = reinterpret_cast<const Points *>(cmd);
    return uint32_t(offsetof(Points, points) + sizeof(struct nk_vec2i) * p->point_count - sizeof(struct nk_command));
}

// The bytes of a command that say what it draws: all of it past the header,
// whose link to the next command moves with the list, up to its last field;
// none for the kinds that draw nothing.
uint32_t payload_size(const struct nk_command *cmd)
{
    size_t end = sizeof(struct nk_command);
    switch (cmd->type) {
    case NK_COMMAND_SCISSOR:
        return uint32_t(offsetof(struct nk_command_scissor, h) + sizeof(unsigned short) - sizeof(struct nk_command));
    case NK_COMMAND_LINE: end = offsetof(struct nk_command_line, color); break;
    case NK_COMMAND_CURVE: end = offsetof(struct nk_command_curve, color); break;
    case NK_COMMAND_RECT: end = offsetof(struct nk_command_rect, color); break;
    case NK_COMMAND_RECT_FILLED: end = offsetof(struct nk_command_rect_filled, color); break;
    case NK_COMMAND_RECT_MULTI_COLOR: end = offsetof(struct nk_command_rect_multi_color, right); break;
    case NK_COMMAND_CIRCLE: end = offsetof(struct nk_command_circle, color); break;
    case NK_COMMAND_CIRCLE_FILLED: end = offsetof(struct nk_command_circle_filled, color); break;
    case NK_COMMAND_TRIANGLE: end = offsetof(struct nk_command_triangle, color); break;
    case NK_COMMAND_TRIANGLE_FILLED: end = offsetof(struct nk_command_triangle_filled, color); break;
    case NK_COMMAND_POLYGON: return points_payload<struct nk_command_polygon>(cmd);
    case NK_COMMAND_POLYGON_FILLED: return points_payload<struct nk_command_polygon_filled>(cmd);
    case NK_COMMAND_POLYLINE: return points_payload<struct nk_command_polyline>(cmd);
    case NK_COMMAND_TEXT: {
        const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
        return uint32_t(offsetof(struct nk_command_text, string) + size_t(std::max(t->length, 0)) -
                        sizeof(struct nk_command));
    }
    default:
        return 0;
    }
    return uint32_t(end + sizeof(struct nk_color) - sizeof(struct nk_command));
}

const uint8_t *payload(const struct nk_command *cmd)
{
    return reinterpret_cast<const uint8_t *>(cmd) + sizeof(struct nk_command);
}

bool same_command(const DrawnCommand &d, uint32_t size, const KeptCommand &k)
{
    return int(d.cmd->type) == k.type && size == k.size && same_rect(d.clip, k.clip) &&
           memcmp(payload(d.cmd), kept.bytes + k.offset, size) == 0;
}

void damage(int top, int bottom, int rows)
{
    for (int b = top / rows; b <= bottom / rows; ++b)
        band_damaged[b] = 1;
}

// The rows of `r` on a surface of h rows, as damage.
void damage_rect(const Retro_Rect &r, int h, int rows)
{
    const int top = std::max(int(r.y), 0), bottom = std::min(r.y + r.h - 1, h - 1);
    if (r.w > 0 && top <= bottom)
        damage(top, bottom, rows);
}

uint32_t drawn_sizes[kMaxDrawn];

// Marks the bands that the first `count` of `drawn` and the kept commands
// differ in; whether any command differs. A command out of place is looked
// for a few commands ahead in either list, so that one command more or
// less costs its own rows, not those of every command after it.
bool find_damage(int count, int rows)
{
    constexpr int kLookAhead = 8;
    for (int i = 0; i < count; ++i)
        drawn_sizes[i] = payload_size(drawn[i].cmd);
    const auto same = [](int i, int j) { return same_command(drawn[i], drawn_sizes[i], kept.commands[j]); };
    int i = 0, j = 0;
    bool differ = count != kept.count;
    while (i < count && j < kept.count) {
        if (same(i, j)) {
            ++i;
            ++j;
            continue;
        }
        differ = true;
        int new_ones = 1, old_ones = 1;  // a command changed in place unless found ahead
        for (int d = 1; d <= kLookAhead; ++d) {
            if (i + d < count && same(i + d, j)) {
                new_ones = d;
                old_ones = 0;
                break;
            }
            if (j + d < kept.count && same(i, j + d)) {
                new_ones = 0;
                old_ones = d;
                break;
            }
        }
        for (const int end = i + new_ones; i < end; ++i)
            damage(drawn[i].e.top, drawn[i].e.bottom, rows);
        for (const int end = j + old_ones; j < end; ++j)
            damage(kept.commands[j].top, kept.commands[j].bottom, rows);
    }
    for (; i < count; ++i)
        damage(drawn[i].e.top, drawn[i].e.bottom, rows);
    for (; j < kept.count; ++j)
        damage(kept.commands[j].top, kept.commands[j].bottom, rows);
    return differ;
}

// The damaged bands as ranges of rows, each joined to its neighbours;
// clears the marks.
int take_damaged_ranges(int h, int rows)
{
    int count = 0;
    const int bands = (h + rows - 1) / rows;
    for (int b = 0; b < bands; ++b) {
        if (!band_damaged[b])
            continue;
        band_damaged[b] = 0;
        const int top = b * rows, end = std::min(h, top + rows);
        if (count > 0 && damaged_ranges[count - 1].end == top)
            damaged_ranges[count - 1].end = end;
        else
            damaged_ranges[count++] = RowRange{top, end};
    }
    return count;
}

// Keeps the first `count` of `drawn` for the next frame to compare with;
// keeps nothing when their bytes do not fit.
void keep_frame(const Retro_Surface *surface, int count, uint32_t clear_color, Retro_Rect overlay)
{
    kept.surface = nullptr;
    uint32_t used = 0;
    for (int i = 0; i < count; ++i) {
        const DrawnCommand &d = drawn[i];
        const uint32_t size = payload_size(d.cmd);
        if (size > kKeptBytes - used)
            return;
        memcpy(kept.bytes + used, payload(d.cmd), size);
        kept.commands[i] = KeptCommand{used, size, int(d.cmd->type), d.clip, d.e.top, d.e.bottom};
        used += size;
    }
    kept.surface = surface;
    kept.w = surface->w;
    kept.h = surface->h;
    kept.clear_color = clear_color;
    kept.overlay = overlay;
    kept.count = count;
}

}  // namespace

void nk_retro_forget_frame(const Retro_Surface *surface)
{
    if (kept.surface == surface)
        kept.surface = nullptr;
}

namespace {

// Every command of last frame's list, scissors and all, as its type and
// the bytes that say what it draws, one after the other, with the clip
// rectangle the list left: the same commands in the same order walk the
// same way and store the same pixels, so a steady frame is known from one
// comparison, without working out where any command reaches.
constexpr size_t kKeptListBytes = 256 * 1024;
struct KeptList {
    bool valid;  // for the kept frame's surface
    size_t size;
    Retro_Rect end_clip;
    uint8_t bytes[kKeptListBytes];
};
KeptList kept_list;

bool same_list(struct nk_context *ctx)
{
    const KeptList &k = kept_list;
    if (!k.valid)
        return false;
    size_t at = 0;
    const struct nk_command *cmd;
    nk_foreach(cmd, ctx)
    {
        const uint32_t head[2] = {uint32_t(cmd->type), payload_size(cmd)};
        if (k.size - at < sizeof head + head[1] || memcmp(k.bytes + at, head, sizeof head) != 0 ||
            memcmp(k.bytes + at + sizeof head, payload(cmd), head[1]) != 0)
            return false;
        at += sizeof head + head[1];
    }
    return at == k.size;
}

void keep_list(struct nk_context *ctx, Retro_Rect end_clip)
{
    KeptList &k = kept_list;
    k.valid = false;
    size_t at = 0;
    const struct nk_command *cmd;
    nk_foreach(cmd, ctx)
    {
        const uint32_t head[2] = {uint32_t(cmd->type), payload_size(cmd)};
        if (kKeptListBytes - at < sizeof head + head[1])
            return;
        memcpy(k.bytes + at, head, sizeof head);
        memcpy(k.bytes + at + sizeof head, payload(cmd), head[1]);
        at += sizeof head + head[1];
    }
    k.size = at;
    k.end_clip = end_clip;
    k.valid = true;
}

void draw_frame(Retro_Surface *surface, struct nk_context *ctx, uint32_t clear_color, const Retro_Rect *painted_over)
{
    const Retro_Rect start_clip = surface->clip_rect;
    // A translucent clear blends, which the boxes painted with it would not.
    const bool bands = (clear_color & 0xFF) == 255 && surface->h <= kMaxBandRows;
    // Damage takes a clear of every pixel, which leaves nothing of the frame
    // before it, and knowing all that is painted over the frame.
    const int rows = damage_rows();
    const Retro_Rect overlay = painted_over ? *painted_over : Retro_Rect{0, 0, 0, 0};
    const bool damage_on = painted_over && rows > 0 && bands &&
                           same_rect(start_clip, Retro_Rect{0, 0, uint16_t(surface->w), uint16_t(surface->h)});
    const bool on_kept = damage_on && kept.surface == surface && kept.w == surface->w &&
                         kept.h == surface->h && kept.clear_color == clear_color;
    const bool list_same = on_kept && same_list(ctx);
    if (list_same && same_rect(overlay, kept.overlay)) {
        surface->clip_rect = kept_list.end_clip;
        return;  // every pixel as last frame left it
    }

    const int count = bands ? read_list(surface, ctx) : -1;
    const Retro_Rect end_clip = surface->clip_rect;
    if (!damage_on || count < 0)
        nk_retro_forget_frame(surface);
    if (count < 0) {
        // The walk applies the list's scissors again from the frame's start.
        surface->clip_rect = start_clip;
        const int drawn_already = nk_retro_clear(surface, ctx, clear_color);
        nk_retro_draw_commands(surface, ctx, drawn_already);
        return;
    }

    const RowRange whole{0, surface->h};
    const RowRange *ranges = &whole;
    int range_count = 1;
    if (on_kept) {
        const bool differ = !list_same && find_damage(count, rows);
        // The overlay is painted over the frame after it; where it was is
        // damage once it moves, and where it goes too.
        if (!same_rect(overlay, kept.overlay)) {
            damage_rect(kept.overlay, surface->h, rows);
            damage_rect(overlay, surface->h, rows);
        }
        range_count = take_damaged_ranges(surface->h, rows);
        ranges = damaged_ranges;
        if (differ)
            keep_frame(surface, count, clear_color, overlay);
        kept.overlay = overlay;
        if (!list_same)
            keep_list(ctx, end_clip);
        if (range_count == 0)
            return;  // every pixel as last frame left it
    } else if (damage_on) {
        keep_frame(surface, count, clear_color, overlay);
        keep_list(ctx, end_clip);
    }

    const uint32_t clear_pixel = gfx::_mapColor(clear_color);
    const int items = collect_band_items(surface, count, start_clip, clear_pixel);
    if (items < 0) {
        surface->clip_rect = start_clip;
        const int drawn_already = nk_retro_clear(surface, ctx, clear_color);
        nk_retro_draw_commands(surface, ctx, drawn_already);
        return;
    }
    draw_ranges(surface, items, ranges, range_count);
    surface->clip_rect = end_clip;
}

}  // namespace

void nk_retro_draw_frame(Retro_Surface *surface, struct nk_context *ctx, uint32_t clear_color,
                         const Retro_Rect *overlay)
{
    const unsigned failures = gfx::failed_allocations;
    draw_frame(surface, ctx, clear_color, overlay);
    // A shape left out for want of memory would stay out in the frames after.
    if (gfx::failed_allocations != failures)
        nk_retro_forget_frame(surface);
}
