#include "host/platform.h"

#include <dlfcn.h>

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
