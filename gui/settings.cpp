#include "gui/settings.h"

void retro_run_gui(void)
{
}
