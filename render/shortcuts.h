// The renderer's shortcuts, all on unless a test turns them off. Each one
// stores exactly the pixels of the plain code it stands in for; the
// differential test draws with them and without them and compares. The
// fill the stores go through is chosen in render/wide_store.h.
#pragma once

namespace gfx {

struct Shortcuts {
    bool text_patterns = true;  // glyph rows copied from 4-pixel patterns of the text's colours
    bool pie_spans = true;      // filled pies replayed from spans made once per radius and angles
    bool arc_points = true;     // arcs replayed from points made once per radius and angles
    bool triangle_spans = true; // filled triangles replayed from spans made once per shape
    // Frames larger than one_pass_bytes are drawn in bands of rows of about
    // band_bytes, each cleared and drawn while it is in the cache; 0 draws
    // every frame in one pass. A smaller frame is still in the last level of
    // cache when its commands come, and splitting them costs more than bands
    // save (measured at 640 x 480 against 2048 x 2048).
    int band_bytes = 256 * 1024;
    int one_pass_bytes = 4 * 1024 * 1024;
    // A frame redraws only the bands of this many rows where its commands or
    // the overlay differ from the last frame's; 0 draws every frame whole,
    // as does KELVANE_FULL_REDRAW=1 in the environment.
    int damage_rows = 8;
};

extern Shortcuts shortcuts;

}  // namespace gfx
