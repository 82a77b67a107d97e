// The core's one piece of platform code: the monotonic clock it hands out
// when the frontend offers none. Both builds live here so that every build
// of the core's sources (the main one, the fuzz target's) picks up one.
#include "core/services.h"

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

retro_time_t cpu_features_get_time_usec(void)
{
    // std::chrono::steady_clock is not monotonic in MinGW's win32 thread
    // model; the performance counter is, and never fails on XP or later.
    LARGE_INTEGER count, frequency;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return 0;
    // Whole seconds first, so count * 1000000 cannot overflow.
    const int64_t f = frequency.QuadPart;
    const int64_t seconds = count.QuadPart / f, rest = count.QuadPart % f;
    return static_cast<retro_time_t>(seconds * 1000000 + (rest * 1000000 + f / 2) / f);
}

#else

#include <ctime>

retro_time_t cpu_features_get_time_usec(void)
{
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return 0;
    return static_cast<retro_time_t>(ts.tv_sec) * 1000000 + (static_cast<retro_time_t>(ts.tv_nsec) + 500) / 1000;
}

#endif
