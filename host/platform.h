// What the host does differently per platform: loading a library, setting up
// the trace stream and encoding a PNG. host/CMakeLists.txt builds one of
// platform_posix.cpp and platform_win32.cpp, and one PNG encoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Loads the shared library at `path` with every symbol bound now. On failure
// returns nullptr with the loader's reason in `error`, without the path.
void *platform_open_library(const std::string &path, std::string &error);
// The address of the exported function `name`, or nullptr.
void *platform_library_symbol(void *library, const char *name);
void platform_close_library(void *library);

// Makes `out` write every byte as given (no newline translation) and hand
// each write to the system at once, so a core that crashes leaves the trace
// up to the crash.
void platform_trace_stream(FILE *out);

// A monotonic clock in microseconds, and a sleep until it reads `when`: the
// pacing of --realtime and the clock it hands the core.
int64_t platform_now_usec(void);
void platform_sleep_until_usec(int64_t when);

// Writes `rgb` (`height` packed rows of `width` RGB triples) as an 8-bit RGB
// PNG. libpng where the target has it (png_writer_libpng.cpp), otherwise
// stb_image_write (png_writer_stb.cpp). On failure returns false with the reason.
bool platform_write_rgb_png(const std::string &path, const uint8_t *rgb, unsigned width, unsigned height,
                            std::string &error);
