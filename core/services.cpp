#include "core/services.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

void fallback_log(enum retro_log_level level, const char *fmt, ...)
{
    (void)level;
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}

retro_time_t cpu_features_get_time_usec(void)
{
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return static_cast<retro_time_t>(ts.tv_sec) * 1000000 + (static_cast<retro_time_t>(ts.tv_nsec) + 500) / 1000;
}
