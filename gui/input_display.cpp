#include "gui/input_display.h"

void retro_run_input_display(struct nk_context *ctx, const float *label_value, const float *button)
{
    (void)ctx;
    (void)label_value;
    (void)button;
}
