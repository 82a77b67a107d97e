#include "host/platform.h"

#include <cerrno>
#include <dlfcn.h>
#include <time.h>

void *platform_open_library(const std::string &path, std::string &error)
{
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = why ? why : "unknown dlopen failure";
        // dlerror starts with the path; the caller names the file already.
        const std::string prefix = path + ": ";
        if (error.compare(0, prefix.size(), prefix) == 0)
            error.erase(0, prefix.size());
    }
    return handle;
}

void *platform_library_symbol(void *library, const char *name) { return dlsym(library, name); }

void platform_close_library(void *library) { dlclose(library); }

void platform_trace_stream(FILE *out)
{
    // trace_line writes a whole line at a time.
    setvbuf(out, nullptr, _IOLBF, 0);
}

int64_t platform_now_usec(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void platform_sleep_until_usec(int64_t when)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(when / 1000000);
    ts.tv_nsec = static_cast<long>(when % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
