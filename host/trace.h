// The trace: one line per event, written as it happens so that a core which
// crashes still leaves everything up to the crash. Also the value formats the
// trace lines share.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct Trace {
    FILE *out = nullptr;
};

// MinGW's printf follows C99 (%zu, %lld), which the plain printf check of
// its compiler takes for msvcrt's.
#ifdef __MINGW_PRINTF_FORMAT
#define TRACE_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define TRACE_PRINTF_FORMAT printf
#endif

// printf into `out`, whatever the length; false (and `out` empty) when the
// format cannot be carried out.
bool format_text(std::string &out, const char *fmt, va_list args);

// Writes one printf-formatted line and its newline.
void trace_line(Trace &trace, const char *fmt, ...) __attribute__((format(TRACE_PRINTF_FORMAT, 2, 3)));

// The text between double quotes, with \n \r \t \\ \" escaped and every other
// byte outside printable ASCII as \xHH, so the trace stays one line per event
// and shows a log text byte for byte.
std::string quoted(const char *text);

// The shortest decimal that reads back as the same value.
std::string float_text(float value);
std::string double_text(double value);

// 64-bit FNV-1a over `height` rows of `row_bytes` bytes, `pitch` bytes apart,
// taken as native 32-bit words (XRGB8888 pixels) fed lowest byte first, so
// every CPU gives the same hash for the same pixel values; a row's last
// bytes short of a word go in memory order.
uint64_t fnv1a_rows(const void *data, size_t row_bytes, size_t height, size_t pitch);
