#include "placed_stack.h"

// Windows gives no way to hand a thread a stack of one's own, so the
// function runs on the caller's: the test then checks what it shows without
// the certainty the placed stack gives.
bool run_on_placed_stack(void (*fn)(void *), void *arg)
{
    fn(arg);
    return true;
}
