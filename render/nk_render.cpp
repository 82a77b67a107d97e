/*
 * Translates queued GUI commands into calls on the gfx primitives, with coordinates narrowed to 16
 * bits and colours packed into one word. A frame starts with nk_retro_clear, whose return value
 * goes to nk_retro_draw_commands so that a box painted with the clear is not drawn again. The walk
 * handles scissors itself and passes other commands to nk_retro_draw_command, which picks a
 * primitive by command type. What ties the commands together is the surface's clip rectangle: a
 * scissor sets it and the drawing after it is cut to it, so list order matters. The primitives'
 * result codes are dropped, so a shape that a primitive refuses is simply missing from the frame.
 */
#include "render/nk_render.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/ellipse.h"
#include "render/font.h"
#include "render/primitives.h"
#include "render/shapes.h"
#include "render/shortcuts.h"
#include "render/wide_store.h"

// The last scissor as requested, its width already widened by one, before it
// is cut to the surface.
static Retro_Rect RSDL_clip_rect;

namespace {

constexpr int kMaxPolygonPoints = kNkRetroMaxPolygonPoints;
constexpr int kCurveSegments = 22;
// Rounded slightly above 1/22, yet 22 steps of it still round to exactly 1.0f, so the last curve
// point is the end point itself.
constexpr float kCurveStep = 0.045454547f;  // 1/22 in single precision

uint32_t pack_color(struct nk_color c) { return nk_retro_pack_color(c); }

// Either side being zero is enough: a scissor off the surface in one direction may keep its full
// size in the other.
bool clip_is_empty(const Retro_Surface *surface)
{
    return surface->clip_rect.w == 0 || surface->clip_rect.h == 0;
}

// Wraps instead of saturating: 32767 + 1 gives -32768.
int16_t sum16(int a, int b) { return nk_retro_sum16(a, b); }

}  // namespace

// Stores the request, then intersects it with the surface in int arithmetic, so x + w cannot wrap
// before it is compared. With x = -10 and w = 50 on a 640-pixel surface, the stored width is 51,
// the right edge 41, and the clip runs from x = 0 with width 41. The height is not widened.
void nk_retro_set_scissor(Retro_Surface *surface, const struct nk_command_scissor *s)
{
    RSDL_clip_rect.x = s->x;
    RSDL_clip_rect.y = s->y;
    RSDL_clip_rect.w = uint16_t(int32_t(float(s->w) + 1.0f));
    RSDL_clip_rect.h = s->h;

    const Retro_Rect &r = RSDL_clip_rect;
    const int surface_w = uint16_t(surface->w);
    const int surface_h = uint16_t(surface->h);
    const int x = r.x > 0 ? r.x : 0;
    const int y = r.y > 0 ? r.y : 0;
    const int right = r.x + r.w < surface_w ? r.x + r.w : surface_w;
    const int bottom = r.y + r.h < surface_h ? r.y + r.h : surface_h;
    surface->clip_rect.x = int16_t(x);
    surface->clip_rect.y = int16_t(y);
    // A scissor wholly off the surface has its right edge at or before x; without the test the
    // negative difference would turn into a huge unsigned width. Zero marks the clip as empty.
    surface->clip_rect.w = uint16_t(right > x ? right - x : 0);
    surface->clip_rect.h = uint16_t(bottom > y ? bottom - y : 0);
}

namespace {

// Joins the curve's start and its 22 computed points with thick lines. On a short curve
// neighbouring points can coincide, and thickLineColor then fills a small square there. The
// thickness keeps its low eight bits, and a resulting width of 0 draws nothing.
void draw_curve(Retro_Surface *surface, const struct nk_command_curve *c)
{
    const uint8_t width = uint8_t(c->line_thickness);
    const uint32_t color = pack_color(c->color);
    struct nk_vec2i prev = c->begin;
    for (int i = 1; i <= kCurveSegments; ++i) {
        const struct nk_vec2i p = nk_retro_curve_point(c->begin, c->ctrl[0], c->ctrl[1], c->end, i);
        gfx::thickLineColor(surface, prev.x, prev.y, p.x, p.y, width, color);
        prev = p;
    }
}

void draw_polyline(Retro_Surface *surface, const struct nk_command_polyline *p)
{
    const uint8_t width = uint8_t(p->line_thickness);
    const uint32_t color = pack_color(p->color);
    const struct nk_vec2i *pt = p->points;
    // The loop below needs two points, so a single point is drawn here as a segment of no length,
    // which becomes a square: width 4 covers x - 2 to x + 2. The line is left open, with no
    // segment from the last point to the first.
    if (p->point_count == 1)
        gfx::thickLineColor(surface, pt[0].x, pt[0].y, pt[0].x, pt[0].y, width, color);
    for (int i = 1; i < p->point_count; ++i)
        gfx::thickLineColor(surface, pt[i - 1].x, pt[i - 1].y, pt[i].x, pt[i].y, width, color);
}

// Blends along the row first, left to top for the upper edge and right to bottom for the lower,
// then between those two down the column. Thus left colours the upper left corner, top the upper
// right, right the lower left and bottom the lower right. A zero width or height runs no
// iteration, so nothing is divided by zero.
void draw_gradient(Retro_Surface *surface, const struct nk_command_rect_multi_color *r)
{
    for (int j = 0; j < r->h; ++j) {
        // The fraction stays below 1: a height of 4 gives 0, 0.25, 0.5 and 0.75, so the lower
        // edge's pure colours are approached but not reached.
        const float fy = float(j) / float(r->h);
        for (int i = 0; i < r->w; ++i) {
            const float fx = float(i) / float(r->w);
            struct nk_color c1, c2, m;
            interpolate_color(r->left, r->top, &c1, fx);
            interpolate_color(r->right, r->bottom, &c2, fx);
            interpolate_color(c1, c2, &m, fy);
            const int16_t px = sum16(r->x, i);
            const int16_t py = sum16(r->y, j);
            // The two calls take different layouts: the fast store wants the surface word
            // 0xAARRGGBB, while pixelColor wants 0xRRGGBBAA and blends. Passing one where the
            // other is expected would swap the channels.
            if (m.a == 255)
                gfx::fastPixelColorNolock(surface, px, py,
                                          0xFF000000u | uint32_t(m.r) << 16 | uint32_t(m.g) << 8 | m.b);
            else
                gfx::pixelColor(surface, px, py, pack_color(m));
        }
    }
}

// Copies at most the first 128 points into the coordinate arrays the
// polygon primitives take; returns how many were copied.
int copy_points(const struct nk_vec2i *points, int count, int16_t *vx, int16_t *vy)
{
    // Both destination arrays must have room for kMaxPolygonPoints entries. A zero or negative
    // count copies nothing and is returned unchanged.
    const int n = count < kMaxPolygonPoints ? count : kMaxPolygonPoints;
    for (int i = 0; i < n; ++i) {
        vx[i] = points[i].x;
        vy[i] = points[i].y;
    }
    return n;
}

void draw_text(Retro_Surface *surface, const struct nk_command_text *t, int first_row, int end_row)
{
    // The cast is unchecked: the font handle's user pointer must point to a Retro_Font that is
    // still alive when the list is drawn.
    const auto *font = static_cast<const Retro_Font *>(t->font->userdata.ptr);
    nk_retro_draw_text(surface, t->x, t->y, t->w, t->h, t->string, t->length, font, t->background,
                       t->foreground, first_row, end_row);
}

// The list's first command when it stores one opaque colour into every pixel
// of its box without reading any: a filled rectangle, unrounded (rounded
// corners blend their edges) and with full alpha. No scissor comes before
// it, so the clip rectangle it is cut to is the one in force now.
const struct nk_command_rect_filled *opaque_first_box(struct nk_context *ctx)
{
    const struct nk_command *cmd = nk__begin(ctx);
    if (!cmd || cmd->type != NK_COMMAND_RECT_FILLED)
        return nullptr;
    const auto *r = reinterpret_cast<const struct nk_command_rect_filled *>(cmd);
    return r->rounding == 0 && r->color.a == 255 ? r : nullptr;
}

}  // namespace

// The type field decides which struct the command is cast to, so it must match what was queued.
// Only text looks at first_row and end_row; for the other types a caller drawing a band of rows
// has to narrow the surface's clip rectangle. A scissor passed here falls to the default case and
// changes nothing.
void nk_retro_draw_command(Retro_Surface *surface, const struct nk_command *cmd, int first_row, int end_row)
{
    switch (cmd->type) {
    case NK_COMMAND_LINE: {
        const auto *l = reinterpret_cast<const struct nk_command_line *>(cmd);
        gfx::thickLineColor(surface, l->begin.x, l->begin.y, l->end.x, l->end.y, uint8_t(l->line_thickness),
                            pack_color(l->color));
        break;
    }
    case NK_COMMAND_CURVE:
        draw_curve(surface, reinterpret_cast<const struct nk_command_curve *>(cmd));
        break;
    case NK_COMMAND_RECT: {
        const auto *r = reinterpret_cast<const struct nk_command_rect *>(cmd);
        // The far corner is x + w, not x + w - 1: x = 10 and w = 20 give corners 10 and 30. The
        // filled rectangle uses the same sums, so outline and fill share their corners.
        if (r->rounding == 0)
            gfx::rectangleColor(surface, r->x, r->y, sum16(r->x, r->w), sum16(r->y, r->h), pack_color(r->color));
        else
            gfx::roundRectColor(surface, r->x, r->y, sum16(r->x, r->w), sum16(r->y, r->h),
                                int16_t(r->rounding), pack_color(r->color));
        break;
    }
    case NK_COMMAND_RECT_FILLED: {
        const auto *r = reinterpret_cast<const struct nk_command_rect_filled *>(cmd);
        if (r->rounding == 0)
            gfx::boxColor(surface, r->x, r->y, sum16(r->x, r->w), sum16(r->y, r->h), pack_color(r->color));
        else
            gfx::roundBoxColor(surface, r->x, r->y, sum16(r->x, r->w), sum16(r->y, r->h),
                               int16_t(r->rounding), pack_color(r->color));
        break;
    }
    case NK_COMMAND_RECT_MULTI_COLOR:
        draw_gradient(surface, reinterpret_cast<const struct nk_command_rect_multi_color *>(cmd));
        break;
    case NK_COMMAND_CIRCLE: {
        const auto *c = reinterpret_cast<const struct nk_command_circle *>(cmd);
        // Centre and radii use the same integer halves: w = 21 gives radius 10 around x + 10.
        // Width and height are halved separately, so an uneven box gives an ellipse.
        gfx::aaovalColor(surface, sum16(c->x, c->w / 2), sum16(c->y, c->h / 2), int16_t(c->w / 2),
                         int16_t(c->h / 2), pack_color(c->color));
        break;
    }
    case NK_COMMAND_CIRCLE_FILLED: {
        const auto *c = reinterpret_cast<const struct nk_command_circle_filled *>(cmd);
        gfx::filledOvalColor(surface, sum16(c->x, c->w / 2), sum16(c->y, c->h / 2), int16_t(c->w / 2),
                             int16_t(c->h / 2), pack_color(c->color));
        break;
    }
    case NK_COMMAND_TRIANGLE: {
        const auto *t = reinterpret_cast<const struct nk_command_triangle *>(cmd);
        const int16_t vx[3] = {t->a.x, t->b.x, t->c.x};
        const int16_t vy[3] = {t->a.y, t->b.y, t->c.y};
        gfx::aapolygonColor(surface, vx, vy, 3, pack_color(t->color));
        break;
    }
    case NK_COMMAND_TRIANGLE_FILLED: {
        const auto *t = reinterpret_cast<const struct nk_command_triangle_filled *>(cmd);
        const int16_t vx[3] = {t->a.x, t->b.x, t->c.x};
        const int16_t vy[3] = {t->a.y, t->b.y, t->c.y};
        if (!clip_is_empty(surface))
            gfx::filledPolygonColorMT(surface, vx, vy, 3, pack_color(t->color));
        break;
    }
    case NK_COMMAND_POLYGON: {
        const auto *p = reinterpret_cast<const struct nk_command_polygon *>(cmd);
        nk_retro_stroke_polygon(surface, p->points, p->point_count, p->color);
        break;
    }
    case NK_COMMAND_POLYGON_FILLED: {
        const auto *p = reinterpret_cast<const struct nk_command_polygon_filled *>(cmd);
        nk_retro_fill_polygon(surface, p->points, p->point_count, p->color);
        break;
    }
    case NK_COMMAND_POLYLINE:
        draw_polyline(surface, reinterpret_cast<const struct nk_command_polyline *>(cmd));
        break;
    case NK_COMMAND_TEXT:
        draw_text(surface, reinterpret_cast<const struct nk_command_text *>(cmd), first_row, end_row);
        break;
    default:  // scissors are the walk's; nop, arcs, images and custom commands draw nothing
        break;
    }
}

// Works out the visible part of the clear, then the visible part of the first box, and merges them
// only if the box lies within the clear, as _boxInBoxColor makes no clip test of its own. The
// result counts commands of this same list, so the walk must follow before the list changes.
int nk_retro_clear(Retro_Surface *surface, struct nk_context *ctx, uint32_t color)
{
    const int16_t w = int16_t(surface->w), h = int16_t(surface->h);
    int16_t left = 0, top = 0, right = w, bottom = h;
    if (!gfx::_clipBox(&surface->clip_rect, &left, &top, &right, &bottom))
        return 0;  // boxColor would draw nothing either
    // A translucent clear has to blend with the old pixels, which the two-colour store cannot do,
    // so the first command is not even looked at then.
    const struct nk_command_rect_filled *r = (color & 0xFF) == 255 ? opaque_first_box(ctx) : nullptr;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (r) {
        x1 = r->x;
        y1 = r->y;
        x2 = sum16(r->x, r->w);
        y2 = sum16(r->y, r->h);
    }
    // The box as boxColor would cut it, so the walk may take it as drawn.
    if (!r || !gfx::_clipBox(&surface->clip_rect, &x1, &y1, &x2, &y2) || x1 < left || x2 > right || y1 < top ||
        y2 > bottom) {
        // The plain clear leaves the first command to the walk, hence 0.
        gfx::boxColor(surface, 0, 0, w, h, color);
        return 0;
    }
    gfx::_boxInBoxColor(surface, left, top, right, bottom, color, x1, y1, x2, y2, pack_color(r->color));
    return 1;
}

struct nk_vec2i nk_retro_curve_point(struct nk_vec2i begin, struct nk_vec2i ctrl0, struct nk_vec2i ctrl1,
                                     struct nk_vec2i end, int i)
{
    // The four weights come from t and u = 1 - t. At i = 11, t is 0.5 and they are 3/8, 1/8, 3/8
    // and 1/8 in the order summed below: x values of 0, 0, 80 and 80 for begin, ctrl0, ctrl1 and
    // end give 30 + 10 = 40.
    const float t = float(i) * kCurveStep;
    const float u = 1.0f - t;
    // Summed in this order; a different order moves points by a pixel.
    const float x = 3.0f * u * u * t * ctrl0.x + u * u * u * begin.x + 3.0f * u * t * t * ctrl1.x + t * t * t * end.x;
    const float y = 3.0f * u * u * t * ctrl0.y + u * u * u * begin.y + 3.0f * u * t * t * ctrl1.y + t * t * t * end.y;
    struct nk_vec2i p;
    p.x = short(int(x));
    p.y = short(int(y));
    return p;
}

// The colours are passed by value, so out may point at either source.
void interpolate_color(struct nk_color c1, struct nk_color c2, struct nk_color *out, float fraction)
{
    auto mix = [fraction](nk_byte a, nk_byte b) -> nk_byte {
        // The difference is taken as a signed int, so channels may fall as well as rise: 200 to
        // 100 at 0.25 gives 175. The clamps matter for fractions outside 0 to 1, since converting
        // an out-of-range float to a byte is undefined.
        const float v = float(a) + float(int(b) - int(a)) * fraction;
        if (v >= 255.0f)
            return 255;
        if (v < 0.0f)
            return 0;
        return nk_byte(v);
    };
    out->r = mix(c1.r, c2.r);
    out->g = mix(c1.g, c2.g);
    out->b = mix(c1.b, c2.b);
    out->a = mix(c1.a, c2.a);
}

// Overlapping parts follow the even-odd rule of filledPolygonColorMT, so an area covered twice
// stays unfilled. If its crossing buffer cannot grow, the polygon is skipped.
void nk_retro_fill_polygon(Retro_Surface *surface, const struct nk_vec2i *points, int count, struct nk_color color)
{
    int16_t vx[kMaxPolygonPoints];
    int16_t vy[kMaxPolygonPoints];
    const int n = copy_points(points, count, vx, vy);
    if (clip_is_empty(surface) || count < 3)
        return;
    gfx::filledPolygonColorMT(surface, vx, vy, n, pack_color(color));
}

void nk_retro_stroke_polygon(Retro_Surface *surface, const struct nk_vec2i *points, int count,
                             struct nk_color color)
{
    int16_t vx[kMaxPolygonPoints];
    int16_t vy[kMaxPolygonPoints];
    const int n = copy_points(points, count, vx, vy);
    // aapolygonColor closes the outline from the last copied point to the first, so with 200
    // points the closing edge runs from point 127 back to point 0. It refuses fewer than three
    // points itself.
    gfx::aapolygonColor(surface, vx, vy, n, pack_color(color));
}

void nk_retro_draw_commands(Retro_Surface *surface, struct nk_context *ctx, int already_drawn)
{
    const struct nk_command *cmd;
    int index = 0;
    nk_foreach(cmd, ctx)
    {
        // The index counts scissors too, and a skipped scissor would not take effect. That holds
        // with nk_retro_clear, which reports only a filled rectangle as drawn.
        if (index++ < already_drawn)
            continue;
        if (cmd->type == NK_COMMAND_SCISSOR)
            nk_retro_set_scissor(surface, reinterpret_cast<const struct nk_command_scissor *>(cmd));
        else
            nk_retro_draw_command(surface, cmd, 0, INT32_MAX);
    }
}
