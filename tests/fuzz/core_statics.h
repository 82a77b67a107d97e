// Starts each fuzz input from the core's statics as they are when the
// library is loaded: the settings, the mouse mode, the touchpad and the
// input display's record outlive a load on purpose, and carried from one
// input to the next they would make a crash depend on the inputs run before
// it. The statics are the two sections of state_sections.h; this file is
// built without it, so what it keeps lies outside them.
#pragma once

namespace core_statics {

// Saves the statics at the first call and puts them back at every later one.
// Call it only between sessions: after retro_deinit and
// release_polygon_buffer they own no memory.
void reload(void);

// The core keeps the polygon buffer for good; released within the input
// that made it, libFuzzer sees as many frees as allocations and has no leak
// to look for.
void release_polygon_buffer(void);

}  // namespace core_statics
