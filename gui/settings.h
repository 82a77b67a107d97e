// The settings window, built once per frame; it may edit av and inp_mousemode.
#pragma once

void retro_run_gui(void);
