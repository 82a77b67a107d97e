// The bytes under both fuzz targets' scripts: little-endian integers read
// from an input that reads as zero once it runs out, and written the same
// way by the seed generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace script_bytes {

struct Reader {
    const uint8_t *p;
    size_t n;

    bool empty() const { return n == 0; }
    uint8_t u8()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    uint16_t u16()
    {
        const unsigned lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    int64_t i64()
    {
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= static_cast<uint64_t>(u8()) << (8 * i);
        int64_t v;
        memcpy(&v, &u, sizeof v);
        return v;
    }
};

struct Writer {
    std::vector<uint8_t> bytes;

    void u8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void i64(int64_t v)
    {
        uint64_t u;
        memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i)
            u8(static_cast<unsigned>(u >> (8 * i)) & 0xFF);
    }
};

}  // namespace script_bytes
