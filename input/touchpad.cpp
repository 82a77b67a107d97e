#include "input/touchpad.h"

// Not yet a touchpad: the pointer stays where it is and nothing moves.
inp_touchpad_result inp_touchpad_step(int x, int y)
{
    return inp_touchpad_result{x, y, 0, 0};
}
