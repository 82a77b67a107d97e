/*
 * Forwards variadic log arguments to vfprintf, which accepts them as a va_list.
 */
#include "core/services.h"

#include <cstdarg>
#include <cstdio>

void fallback_log(enum retro_log_level level, const char *fmt, ...)
{
    (void)level;
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}
