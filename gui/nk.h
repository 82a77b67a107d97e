// The one place Nuklear is configured. Every file that needs Nuklear includes
// this header, never nuklear.h directly, so all see the same layout.
#pragma once

#define NK_INCLUDE_FIXED_TYPES
#define NK_INCLUDE_DEFAULT_ALLOCATOR
#define NK_INCLUDE_STANDARD_VARARGS
#define NK_INCLUDE_STANDARD_IO

#include <nuklear.h>
