// The rows of the "Full Input State" tab: every input the host reports, with
// the ones seen since the last Clear. The settings window pushes and pops the
// tab; this fills it while it is expanded.
#pragma once

#include "gui/nk.h"

// label_value: the two column widths of a row (name, value);
// button: the one column width of the Clear button's row.
void retro_run_input_display(struct nk_context *ctx, const float *label_value, const float *button);
