// The pointer step: port 0's mouse, pointer, joypad and analog input become
// the GUI's pointer position, motion, buttons and wheel.
#pragma once

// 0 absolute pointer, 1 virtual mouse, 2 touchpad; written by the settings window.
extern int inp_mousemode;

// Once per frame, between nk_input_begin and the keyboard step.
void inp_pointer_step(void);
