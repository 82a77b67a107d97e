#include "window_map.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/state.h"
#include "gui/input_display.h"
#include "gui/settings.h"
#include "input/pointer.h"

namespace {

struct DrawnText {
    std::string text;
    float x, y, w, h;
};

// What one window build drew that the map needs: the texts and the centres
// of the filled triangles (the property arrows among them).
struct Snapshot {
    std::vector<DrawnText> texts;
    std::vector<struct nk_vec2> triangles;
};

// One window build with the pointer at (x, y) and the left button as given
// (-1 leaves it as it is), outside retro_run so the command list can be read.
Snapshot gui_frame(int x, int y, int button)
{
    struct nk_context *ctx = &retro.ctx;
    // Nuklear accepts input events only between begin and end, and the window build that follows
    // reacts to them.
    nk_input_begin(ctx);
    nk_input_motion(ctx, x, y);
    if (button >= 0)
        nk_input_button(ctx, NK_BUTTON_LEFT, x, y, button);
    nk_input_end(ctx);
    retro_run_gui();

    Snapshot s;
    const struct nk_command *cmd;
    nk_foreach(cmd, ctx)
    {
        if (cmd->type == NK_COMMAND_TEXT) {
            const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
            // The text is copied by its length because the command's memory is given up at
            // nk_clear below, while the snapshot lives on.
            s.texts.push_back({std::string(t->string, static_cast<size_t>(t->length)), float(t->x), float(t->y),
                               float(t->w), float(t->h)});
        } else if (cmd->type == NK_COMMAND_TRIANGLE_FILLED) {
            const auto *t = reinterpret_cast<const struct nk_command_triangle_filled *>(cmd);
            // The mean of the corners is the centre: (10,20), (10,30) and (16,25) give (12,25).
            s.triangles.push_back(nk_vec2((t->a.x + t->b.x + t->c.x) / 3.0f, (t->a.y + t->b.y + t->c.y) / 3.0f));
        }
    }
    nk_clear(ctx);
    return s;
}

// Moves first, so a property under the press does not take the jump as a drag.
Snapshot click(float x, float y)
{
    gui_frame(int(x), int(y), -1);
    // Press and release get a build each, so the widget sees both changes of the button.
    gui_frame(int(x), int(y), 1);
    gui_frame(int(x), int(y), 0);
    // Park the pointer in the window's empty corner for the frame that shows the result.
    return gui_frame(12, 12, -1);
}

// Matches the whole text, so "Width" would not find "Width:". nth counts matches from 0 in drawing
// order and drops only on a match. The result points into the snapshot and is valid no longer than
// it.
const DrawnText *find(const Snapshot &s, const char *text, int nth = 0)
{
    for (const DrawnText &t : s.texts)
        if (t.text == text && nth-- == 0)
            return &t;
    return nullptr;
}

// A build must have created the window before table_entries or the scroll check reads through this
// result.
struct nk_window *settings_window() { return nk_window_find(&retro.ctx, ""); }

// Copies the key and value pairs of the window's linked tables, where Nuklear keeps widget state,
// so a list taken before a click can be compared with one taken after.
std::vector<std::pair<nk_hash, nk_uint>> table_entries()
{
    std::vector<std::pair<nk_hash, nk_uint>> out;
    for (const struct nk_table *t = settings_window()->tables; t; t = t->next)
        for (unsigned i = 0; i < t->size; ++i)
            out.emplace_back(t->keys[i], t->values[i]);
    return out;
}

// Rows the input display shows: one per input seen (bits 0 to 767).
unsigned seen_rows()
{
    unsigned n = 0;
    for (unsigned bit = 0; bit < 768; ++bit)
        n += input_display_seen(bit);
    return n;
}

struct Learner {
    std::string *error;
    bool ok = true;
    Snapshot first;  // the window after a tab's first click
    unsigned first_rows = 0;

    bool fail(const std::string &why)
    {
        // Only the first reason is kept, as later failures often follow from it. The return value
        // is false so callers can return the call itself.
        if (ok)
            *error = why;
        ok = false;
        return false;
    }

    // Gives the centre of the text. A missing text records a failure and yields a zeroed spot, so
    // ok has to be checked before the spot is clicked.
    Spot text_spot(const Snapshot &s, const char *text, int nth, int tab, bool content)
    {
        const DrawnText *t = find(s, text, nth);
        if (!t) {
            fail(std::string("no text \"") + text + "\" drawn");
            return {};
        }
        return {t->x + t->w / 2.0f, t->y + t->h / 2.0f, tab, content};
    }

    // The arrows are the triangles left and right of the label in its row;
    // the value is the other text in that row, right of the label.
    void property(const Snapshot &s, const char *label, int nth, int tab, Spot out[PART_COUNT])
    {
        out[PART_LABEL] = text_spot(s, label, nth, tab, true);
        const DrawnText *l = find(s, label, nth);
        if (!l)
            return;
        const float cy = out[PART_LABEL].y;
        bool dec = false, inc = false, value = false;
        for (const struct nk_vec2 &c : s.triangles) {
            // Allows six pixels either way for the same row: with the label centred at 100,
            // centres from 94 to 106 count.
            if (std::fabs(c.y - cy) > 6.0f)
                continue;
            // With a label from x 50 to 130, a triangle at 40 is the left arrow and one at 190 the
            // right; one at 100 is neither. The first found on each side wins.
            if (c.x < l->x && !dec) {
                out[PART_DEC] = {c.x, c.y, tab, true};
                dec = true;
            } else if (c.x > l->x + l->w && !inc) {
                out[PART_INC] = {c.x, c.y, tab, true};
                inc = true;
            }
        }
        for (const DrawnText &t : s.texts) {
            if (&t != l && std::fabs(t.y + t.h / 2.0f - cy) <= 6.0f && t.x > l->x + l->w && !value) {
                out[PART_VALUE] = {t.x + t.w / 2.0f, t.y + t.h / 2.0f, tab, true};
                value = true;
            }
        }
        if (!dec || !inc || !value)
            fail(std::string("no arrows or value beside \"") + label + "\"");
    }

    // Clicks a tab's header twice: the table entry that flips is its state,
    // and the header below moves up by what the tab's content takes.
    void tab(WindowMap *map, int tab, const char *below)
    {
        const auto before = table_entries();
        first = click(map->tab[tab].x, map->tab[tab].y);
        first_rows = seen_rows();
        const Snapshot &collapsed = first;
        const auto after = table_entries();
        int flipped = 0;
        for (const auto &b : before)
            for (const auto &a : after)
                if (a.first == b.first && a.second != b.second) {
                    map->tab_key[tab] = a.first;
                    ++flipped;
                }
        if (flipped != 1)
            fail(std::string("no single state entry for tab ") + std::to_string(tab));
        if (below) {
            const DrawnText *t = find(collapsed, below);
            if (!t)
                fail(std::string("no header \"") + below + "\" below a collapsed tab");
            else
                map->content_height[tab] = map->tab[tab + 1].y - (t->y + t->h / 2.0f);
        }
        click(map->tab[tab].x, map->tab[tab].y);
    }
};

}  // namespace

bool window_map_learn(WindowMap *map, std::string *error)
{
    Learner l{error, true, Snapshot{}, 0};
    *map = WindowMap{};
    av_info loaded;
    memcpy(&loaded, &av, sizeof av);
    const int mode = inp_mousemode;
    if (mode != 0)
        return l.fail("the map is learned in the first mouse mode");

    const Snapshot s = gui_frame(12, 12, -1);
    if (settings_window()->scrollbar.y != 0)
        return l.fail("the window is scrolled at the loaded defaults");
    map->tab[TAB_INPUT] = l.text_spot(s, "Input", 0, TAB_INPUT, false);
    map->tab[TAB_VIDEO] = l.text_spot(s, "Video", 0, TAB_VIDEO, false);
    map->tab[TAB_TIMING] = l.text_spot(s, "Timing", 0, TAB_TIMING, false);
    map->tab[TAB_INPUT_STATE] = l.text_spot(s, "Full Input State", 0, TAB_INPUT_STATE, false);
    map->mode_combo = l.text_spot(s, "Direct Controlled Mouse (Absolute)", 0, TAB_INPUT, true);
    l.property(s, "Width:", 0, TAB_VIDEO, map->property[PROP_WIDTH]);
    l.property(s, "Height:", 0, TAB_VIDEO, map->property[PROP_HEIGHT]);
    l.property(s, "Pixel Aspect Ratio:", 0, TAB_VIDEO, map->property[PROP_PAR]);
    l.property(s, "Frames Per Second:", 0, TAB_TIMING, map->property[PROP_FPS]);
    l.property(s, "Audio Sample Rate:", 0, TAB_TIMING, map->property[PROP_RATE]);
    map->par_option = l.text_spot(s, "Pixel Aspect Ratio", 0, TAB_VIDEO, true);
    map->dar_option = l.text_spot(s, "Display Aspect Ratio", 0, TAB_VIDEO, true);
    map->reset = l.text_spot(s, "Reset Aspect Ratio", 0, TAB_VIDEO, true);
    if (!l.ok)
        return false;

    // In DAR mode the option comes first, then the property of the same name.
    const Snapshot dar = click(map->dar_option.x, map->dar_option.y);
    l.property(dar, "Display Aspect Ratio", 1, TAB_VIDEO, map->property[PROP_DAR]);
    click(map->par_option.x, map->par_option.y);

    const Snapshot open = click(map->mode_combo.x, map->mode_combo.y);
    map->mode_item[0] = l.text_spot(open, "Direct Controlled Mouse (Absolute)", 1, TAB_INPUT, true);
    map->mode_item[1] = l.text_spot(open, "Virtual Mouse (Relative or Controller)", 0, TAB_INPUT, true);
    map->mode_item[2] = l.text_spot(open, "Touchpad Mode (Click and Drag/Tap)", 0, TAB_INPUT, true);
    if (!l.ok)
        return false;
    click(map->mode_item[0].x, map->mode_item[0].y);

    l.tab(map, TAB_INPUT, "Video");
    l.tab(map, TAB_VIDEO, "Timing");
    l.tab(map, TAB_TIMING, "Full Input State");
    // Collapsed at load, so its first click shows its content; the rows of
    // inputs the host reports may push Clear out of view.
    l.tab(map, TAB_INPUT_STATE, nullptr);
    map->has_clear = find(l.first, "Clear") != nullptr;
    if (map->has_clear) {
        map->clear = l.text_spot(l.first, "Clear", 0, TAB_INPUT_STATE, true);
        map->clear_rows = l.first_rows;
    }
    if (!l.ok)
        return false;

    if (memcmp(&loaded, &av, sizeof av) != 0 || inp_mousemode != mode)
        return l.fail("learning the map changed the settings");
    for (int t = TAB_INPUT; t < TAB_INPUT_STATE; ++t)
        if (!window_map_tab_expanded(*map, &retro.ctx, t))
            return l.fail("a tab stayed collapsed");
    return true;
}

Spot window_map_clear(const WindowMap &map, struct nk_context *ctx)
{
    // With no rows the display's row layout still takes one empty row.
    auto height = [ctx](unsigned rows) { return static_cast<float>(rows ? rows : 1) * (10.0f + ctx->style.window.spacing.y); };
    Spot s = map.clear;
    s.y += height(seen_rows()) - height(map.clear_rows);
    return s;
}

// A missing window or a key not in the tables counts as collapsed.
bool window_map_tab_expanded(const WindowMap &map, struct nk_context *ctx, int tab)
{
    const struct nk_window *win = nk_window_find(ctx, "");
    if (!win)
        return false;
    for (const struct nk_table *t = win->tables; t; t = t->next)
        for (unsigned i = 0; i < t->size; ++i)
            if (t->keys[i] == map.tab_key[tab])
                return t->values[i] == NK_MAXIMIZED;
    return false;
}

bool window_map_over_window(struct nk_context *ctx, int x, int y)
{
    const struct nk_window *win = nk_window_find(ctx, "");
    return win && NK_INBOX(float(x), float(y), win->bounds.x, win->bounds.y, win->bounds.w, win->bounds.h);
}

Located window_map_locate(const WindowMap &map, struct nk_context *ctx, const Spot &spot, unsigned width,
                          unsigned height)
{
    const struct nk_window *win = nk_window_find(ctx, "");
    if (!win)
        return {false, 0, 0, 0, false};
    if (spot.content && !window_map_tab_expanded(map, ctx, spot.tab))
        return {false, 0, 0, 0, true};
    float y = spot.y - float(win->scrollbar.y);
    for (int t = TAB_INPUT; t < spot.tab; ++t)
        if (!window_map_tab_expanded(map, ctx, t))
            y -= map.content_height[t];
    const float x = spot.x - float(win->scrollbar.x);

    // A margin keeps the point off the window's edges, where the scrollbar
    // and the clipped last row are.
    const struct nk_rect b = win->bounds;
    const float margin = 8.0f;
    const bool x_ok = x >= b.x + margin && x <= b.x + b.w - 2.0f * margin && x >= 0.0f && x <= float(width) - 10.0f;
    // The window keeps a scrollbar's height free at its bottom, outside the
    // content's clip.
    const float top = b.y + margin, bottom = b.y + b.h - ctx->style.window.scrollbar_size.y - margin;
    const bool y_ok = y >= top && y <= bottom && y >= 0.0f && y <= float(height) - 1.0f;
    const int scroll = !x_ok || y_ok ? 0 : y < top ? -1 : 1;
    return {x_ok && y_ok, int(x), int(y), scroll, false};
}

int16_t window_map_pointer_for(int target, unsigned size)
{
    auto pixel = [size](int p) { return (size * static_cast<uint32_t>(p + 32767) + (size / 2 - 1)) / 65534u; };
    int p = static_cast<int>((int64_t(target) * 65534 - int64_t(size / 2 - 1)) / int64_t(size)) - 32767;
    p = p < -32767 ? -32767 : p > 32767 ? 32767 : p;
    while (p < 32767 && pixel(p) < static_cast<uint32_t>(target))
        ++p;
    while (p > -32767 && pixel(p) > static_cast<uint32_t>(target))
        --p;
    return static_cast<int16_t>(p);
}
