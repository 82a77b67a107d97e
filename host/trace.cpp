#include "host/trace.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

bool format_text(std::string &out, const char *fmt, va_list args)
{
    // Most texts fit the stack buffer; a longer one is formatted again at
    // its exact length.
    char small[512];
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof(small), fmt, args);
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof(small)) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n));
        vsnprintf(out.data(), out.size() + 1, fmt, again);
    }
    va_end(again);
    return n >= 0;
}

void trace_line(Trace &trace, const char *fmt, ...)
{
    std::string line;
    va_list args;
    va_start(args, fmt);
    const bool ok = format_text(line, fmt, args);
    va_end(args);
    if (!ok)
        return;
    // One write per line, so the stream can be unbuffered where line
    // buffering does not exist (Windows) and still cost one call a line.
    line += '\n';
    fwrite(line.data(), 1, line.size(), trace.out);
}

std::string quoted(const char *text)
{
    if (!text)
        return "null";
    std::string out = "\"";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        switch (*p) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (*p < 0x20 || *p >= 0x7f) {
                char hex[8];
                snprintf(hex, sizeof(hex), "\\x%02x", *p);
                out += hex;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    out += '"';
    return out;
}

namespace {

template <typename T> std::string shortest_text(T value)
{
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string float_text(float value) { return shortest_text(value); }
std::string double_text(double value) { return shortest_text(value); }

// Not instrumented under ThreadSanitizer, and written without a lambda,
// which would be: instrumented, its byte steps cost more than a frame period
// at 60 fps, and --realtime runs fell behind. The frame is read here on the
// thread that handed it over; host_video's copy of it stays instrumented, so
// a write from another thread is still caught.
__attribute__((no_sanitize("thread"))) uint64_t fnv1a_rows(const void *data, size_t row_bytes, size_t height,
                                                           size_t pitch)
{
    const uint64_t prime = 0x100000001b3ull;
    uint64_t hash = 0xcbf29ce484222325ull;
    const unsigned char *row = static_cast<const unsigned char *>(data);
    const size_t whole_words = row_bytes / 4 * 4;
    for (size_t y = 0; y < height; ++y, row += pitch) {
        // Each pixel's value, lowest byte first: the frame is native
        // uint32_t words, so a big-endian CPU's bytes in memory order would
        // give another hash for the same pixels.
        for (size_t x = 0; x < whole_words; x += 4) {
            uint32_t word;
            memcpy(&word, row + x, sizeof(word));
            for (int shift = 0; shift < 32; shift += 8)
                hash = (hash ^ static_cast<uint8_t>(word >> shift)) * prime;
        }
        for (size_t x = whole_words; x < row_bytes; ++x)
            hash = (hash ^ row[x]) * prime;
    }
    return hash;
}
