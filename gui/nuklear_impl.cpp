// Nuklear's implementation, compiled once; the build silences its warnings.
#define NK_IMPLEMENTATION
#include "gui/nk.h"
