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
};

extern Shortcuts shortcuts;

}  // namespace gfx
