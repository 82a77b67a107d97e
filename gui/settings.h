// The settings window, built once per frame: mouse mode, base size, aspect
// ratio, frame rate and sample rate. Edits go into av and inp_mousemode; the
// frame driver reports them to the host afterwards.
#pragma once

void retro_run_gui(void);
