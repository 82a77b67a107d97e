#include "input/keyboard.h"

void inp_keyboard_step(void)
{
}
