// Where the settings window's widgets are. Learned once from the window as
// drawn at the loaded defaults; afterwards each widget is found from the
// tabs' expanded state and the window's scroll offset, which the run reads
// from the GUI context between frames (the command list is gone by then).
#pragma once

#include <cstdint>
#include <string>

#include "gui/nk.h"

enum Tab { TAB_INPUT, TAB_VIDEO, TAB_TIMING, TAB_INPUT_STATE, TAB_COUNT };
enum Property { PROP_WIDTH, PROP_HEIGHT, PROP_PAR, PROP_DAR, PROP_FPS, PROP_RATE, PROP_COUNT };
enum PropertyPart { PART_DEC, PART_INC, PART_LABEL, PART_VALUE, PART_COUNT };

// A point to click, in surface pixels as drawn with every tab above it
// expanded and the window not scrolled.
struct Spot {
    float x, y;
    int tab;       // the tab whose header or content it is in
    bool content;  // in the tab's content, so hidden while the tab is collapsed
};

struct WindowMap {
    Spot tab[TAB_COUNT];
    Spot mode_combo;
    Spot mode_item[3];  // the combo's list entries while it is open
    Spot property[PROP_COUNT][PART_COUNT];
    Spot par_option, dar_option, reset;
    bool has_clear;        // whether Clear was in view as the map was learned
    Spot clear;            // the input display's Clear, below clear_rows rows
    unsigned clear_rows;
    float content_height[TAB_COUNT];  // what collapsing each tab takes away
    nk_hash tab_key[TAB_COUNT];       // the window table entries of the tabs' states
};

// Works the window of a freshly loaded core frame by frame, without
// retro_run: opens and closes each tab, the combo and both aspect-ratio
// modes, and leaves av and the mouse mode as it found them. Reload the core
// afterwards for a fresh GUI context. False with a reason if a widget is
// missing.
bool window_map_learn(WindowMap *map, std::string *error);

// The Clear button as it is now: the input rows above it are those of every
// input seen since the last Clear, each 10 pixels and the window's spacing.
Spot window_map_clear(const WindowMap &map, struct nk_context *ctx);

bool window_map_tab_expanded(const WindowMap &map, struct nk_context *ctx, int tab);
// Whether the wheel would scroll the window with the pointer at (x, y).
bool window_map_over_window(struct nk_context *ctx, int x, int y);

// Where the spot is now, in whole pixels, if the pointer can reach it on a
// width x height surface and it lies inside the window's visible content.
// Otherwise `scroll` says which way the wheel would bring it into view (-1
// up, 1 down), or 0 if scrolling would not help, and `collapsed` is set if
// its tab must be expanded first.
struct Located {
    bool visible;
    int x, y;
    int scroll;
    bool collapsed;
};
Located window_map_locate(const WindowMap &map, struct nk_context *ctx, const Spot &spot, unsigned width,
                          unsigned height);

// The host pointer coordinate (-32767..32767 across the screen) that the
// core's absolute mode turns into pixel `target` on an axis of `size` pixels.
int16_t window_map_pointer_for(int target, unsigned size);
