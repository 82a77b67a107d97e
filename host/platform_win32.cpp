#include "host/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void *platform_open_library(const std::string &path, std::string &error)
{
    // LoadLibrary searches its path list even for a relative name with a
    // directory in it; dlopen takes such a name as it is. The full path loads
    // the file that was asked for, and lets the DLL's own dependencies be
    // found beside it.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    HMODULE module = nullptr;
    if (length > 0 && length < sizeof(full))
        module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    else
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (!module) {
        const DWORD code = GetLastError();
        char text[512];
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof(text), nullptr);
        // System messages end in ".\r\n"; the trace and stderr want one line.
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.' || text[n - 1] == ' '))
            --n;
        error = n ? std::string(text, n) : "LoadLibrary failed with error " + std::to_string(code);
        // Some messages name the file as %1; the caller names it already.
        for (size_t at; (at = error.find("%1")) != std::string::npos;)
            error.replace(at, 2, "the file");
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

int64_t platform_now_usec(void)
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    const int64_t f = frequency.QuadPart;
    return count.QuadPart / f * 1000000 + count.QuadPart % f * 1000000 / f;
}

void platform_sleep_until_usec(int64_t when)
{
    // Sleep's granularity is the timer tick: sleep the whole milliseconds,
    // then give up the rest of the time slice until the moment has come.
    for (int64_t now = platform_now_usec(); now < when; now = platform_now_usec()) {
        if (when - now > 2000)
            Sleep(static_cast<DWORD>((when - now) / 1000 - 1));
        else
            Sleep(0);
    }
}
