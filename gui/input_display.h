// The rows of the "Full Input State" tab: every input the host reports, with
// the ones seen since the last Clear. The settings window pushes and pops the
// tab; this fills it while it is expanded.
#pragma once

#include "gui/nk.h"

// Asks the host for all 554 inputs of the polling plan, in plan order, and
// lays out one row for each input that is non-zero now or has been since the
// last Clear, then the Clear button.
// label_value: the two column widths of a row (name, value);
// button: the one column width of the Clear button's row.
void retro_run_input_display(struct nk_context *ctx, const float *label_value, const float *button);

// Whether input number `bit` of the plan (0 to 767) has been seen since load
// or the last Clear. Bits 554 and up belong to no input and stay clear.
bool input_display_seen(unsigned bit);

// The keyboard ids the display polls, and the name each one is shown with:
// the libretro key name without its prefix, or "" for a code it does not
// name. code must be below INPUT_DISPLAY_KEY_CODES.
constexpr unsigned INPUT_DISPLAY_KEY_CODES = 342;
const char *input_display_key_name(unsigned code);
