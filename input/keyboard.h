// The host's keyboard events, queued for the GUI.
//
// The host may report a key at any moment and from any thread (RetroArch's
// threaded video calls the keyboard callback from its video thread, often
// while retro_run runs), but the GUI takes input only between nk_input_begin
// and nk_input_end. So keyboard_event translates each event at once into a
// Nuklear key or a character and parks it in one of three queues until a
// frame's keyboard step hands it over.
//
// The three queues share one ring of slots, taken in the order the events
// were queued, and one atomic word with each queue's count and the ring's
// next free position. A push reserves its slots with one compare-and-swap
// on that word and then publishes each slot by stamping it; the keyboard
// step hands over the stamped slots from the oldest on and stops at the
// first one that is reserved but not yet written. So every event reaches
// the GUI exactly once, in this frame or a later one, and the events of one
// thread keep their order across the three queues. No locks, no waiting,
// no allocation.
#pragma once

#include <cstdint>

#include "core/retro_abi.h"
#include "input/retro_keys.h"

// Entries each queue holds between two keyboard steps; what does not fit is dropped.
constexpr uint32_t INP_QUEUE_SIZE = 16;

// Key queues hold enum nk_keys values, the character queue code points.
enum inp_queue : uint32_t {
    INP_KEYDOWN_QUEUE = 0,
    INP_KEYUP_QUEUE = 1,
    INP_CHAR_QUEUE = 2,
};

// The host's keyboard callback. The character argument is ignored: the
// character is derived from the key code and Shift alone.
void keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers);

// The record retro_init hands the host with RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK.
extern struct retro_keyboard_callback kc;

// Once per frame, after the pointer step: presses, then releases, then
// characters reach retro.ctx, and the queues give up what was handed over.
// Only one thread at a time may run it (the one that runs retro_run).
void inp_keyboard_step(void);

// What one queue holds now, oldest first: the entries the next keyboard step
// would hand over, written to out; the result is how many. Events that are
// reserved but not yet written are not seen. For tests and tools.
uint32_t inp_queue_entries(inp_queue queue, uint32_t out[INP_QUEUE_SIZE]);

// How many entries one queue has reserved, written or not (never above INP_QUEUE_SIZE).
uint32_t inp_queue_num(inp_queue queue);
