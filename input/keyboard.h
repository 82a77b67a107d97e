// The host's keyboard events, queued between frames for the GUI.
//
// The host may report a key at any moment, but the GUI takes input only
// between nk_input_begin and nk_input_end, so keyboard_event translates each
// event at once into a Nuklear key or a character and parks it here until the
// frame's keyboard step hands it over.
#pragma once

#include <cstdint>

#include "core/retro_abi.h"
#include "input/retro_keys.h"

constexpr uint32_t INP_QUEUE_SIZE = 16;

// Entries 0 to num - 1 are valid, oldest first. Key queues hold enum nk_keys
// values, the character queue code points. What does not fit is dropped.
extern uint32_t inp_keydown_queue[INP_QUEUE_SIZE];
extern uint32_t inp_keyup_queue[INP_QUEUE_SIZE];
extern uint32_t inp_char_queue[INP_QUEUE_SIZE];
extern uint32_t inp_keydown_num;
extern uint32_t inp_keyup_num;
extern uint32_t inp_char_num;

// The host's keyboard callback. The character argument is ignored: the
// character is derived from the key code and Shift alone.
void keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers);

// The record retro_init hands the host with RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK.
extern struct retro_keyboard_callback kc;

// Once per frame, after the pointer step: presses, then releases, then
// characters reach retro.ctx, and all three queues are emptied.
void inp_keyboard_step(void);
