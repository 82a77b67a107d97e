// The input descriptor table announced to the host at start-up: the joypad
// and analog controls that drive the virtual mouse.
#pragma once

#include "core/retro_abi.h"

// Fourteen named rows and the all-zero row that ends the table.
inline constexpr int INP_INPUT_DESCRIPTOR_ROWS = 15;

// Fills rows[0 .. INP_INPUT_DESCRIPTOR_ROWS - 1]; the caller owns the memory,
// which only has to live as long as the environment call that passes it.
void inp_fill_input_descriptors(retro_input_descriptor *rows);
