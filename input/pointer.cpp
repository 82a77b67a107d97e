#include "input/pointer.h"

int inp_mousemode;

void inp_pointer_step(void)
{
}
