// The host's keyboard events, queued between frames for the GUI.
#pragma once

#include <cstdint>

// Once per frame, after the pointer step: feeds the queues to the GUI and empties them.
void inp_keyboard_step(void);
