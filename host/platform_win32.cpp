#include "host/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void *platform_open_library(const std::string &path, std::string &error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        const DWORD code = GetLastError();
        char text[512];
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof(text), nullptr);
        // System messages end in ".\r\n"; the trace and stderr want one line.
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' '))
            --n;
        error = n ? std::string(text, n) : "LoadLibrary failed with error " + std::to_string(code);
    }
    return module;
}

void *platform_library_symbol(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void platform_close_library(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

void platform_trace_stream(FILE *out)
{
    // Text mode would turn every \n into \r\n, and _IOLBF means full
    // buffering here, so the trace is binary and unbuffered; trace_line
    // writes a whole line at a time.
    _setmode(_fileno(out), _O_BINARY);
    setvbuf(out, nullptr, _IONBF, 0);
}
