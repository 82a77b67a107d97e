// The byte language of the fuzz target: a fuzz input is a script of host
// actions, decoded by kelvane_fuzz.cpp and written by make_seeds.cpp. Every
// byte string is a valid script; what runs out reads as zero.
//
//   script  := action*
//   action  := op:u8 args            (op % OP_COUNT; an op the libretro API
//                                     does not allow in the current state is
//                                     skipped)
//   RUN     := flags:u8 [clock] answer{flags & 15}
//              flags bits 4-5: how the frame's queries after the listed
//              answers are answered (FILL_*); bits 6-7: the clock (CLOCK_*)
//   answer  := c:u8 (c < 128: INTERESTING[c % 16]; else i16 little endian)
//   KEY     := flags:u8 (bit 0 down, bit 1 raw key code) key (u8 table index
//              or u16 raw code) character:u8 modifiers:u8
//   ANSWERS := refusals:u16 (bit i refuses ENV_COMMANDS[i]; bit 10 answers
//              the log interface with no function; bit 11 the performance
//              interface with no clock)
//   CALLS   := which:u8 arg:u8 arg:u8
//   LOAD    := with_game:u8
#pragma once

#include <cstdint>
#include <vector>

#include "script_bytes.h"

namespace host_script {

enum Op : uint8_t {
    OP_RUN,
    OP_KEY,
    OP_ANSWERS,
    OP_AV_INFO,
    OP_CALLS,
    OP_UNLOAD,
    OP_LOAD,
    OP_DEINIT,
    OP_INIT,
    OP_SET_ENVIRONMENT,
    OP_COUNT
};

enum Fill : uint8_t { FILL_ZERO, FILL_REPEAT, FILL_ONE, FILL_STREAM };

// CLOCK_STEP takes an i16 of milliseconds, forward or backward; CLOCK_SET an
// i64 of microseconds.
enum Clock : uint8_t { CLOCK_KEEP, CLOCK_ZERO, CLOCK_STEP, CLOCK_SET };

inline constexpr int16_t INTERESTING[16] = {0,    1,     -1,     2,     32767, -32767, -32768, 4000,
                                            4001, -4001, 3000, 256, -256,  16384,  -16384, 100};

inline constexpr unsigned ENV_COMMANDS[10] = {10, 11, 12, 17, 18, 27, 28, 32, 35, 37};
inline constexpr uint16_t LOG_WITHOUT_FUNCTION = 1u << 10;
inline constexpr uint16_t PERF_WITHOUT_CLOCK = 1u << 11;

// Key codes worth reaching with one byte: editing keys, digits, a few
// letters, the modifiers and codes just outside the translated ranges.
inline constexpr uint16_t KEYS[32] = {8,   9,   13,  27,  32,  46,  48,  49,  50,  53,  57,
                                      97,  99,  118, 120, 122, 127, 256, 266, 271, 273, 274,
                                      275, 276, 278, 279, 303, 304, 306, 307, 323, 0};

// Writes scripts; make_seeds.cpp builds the seed corpus with it.
struct Writer : script_bytes::Writer {
    void op(Op o) { u8(o); }
    void answer(int16_t v)
    {
        for (unsigned i = 0; i < 16; ++i) {
            if (INTERESTING[i] == v) {
                u8(i);
                return;
            }
        }
        u8(0x80);
        u16(static_cast<uint16_t>(v));
    }
    // One retro_run: the frame's first answers, then the fill for the rest.
    void run(const std::vector<int16_t> &answers = {}, Fill fill = FILL_ZERO, Clock clock = CLOCK_KEEP,
             int64_t clock_arg = 0)
    {
        op(OP_RUN);
        u8(static_cast<unsigned>(answers.size() & 15) | (fill << 4) | (clock << 6));
        if (clock == CLOCK_STEP)
            u16(static_cast<uint16_t>(static_cast<int16_t>(clock_arg)));
        else if (clock == CLOCK_SET)
            i64(clock_arg);
        for (size_t i = 0; i < answers.size() && i < 15; ++i)
            answer(answers[i]);
    }
    void key(bool down, unsigned code, unsigned character = 0, unsigned modifiers = 0)
    {
        op(OP_KEY);
        u8(down ? 3 : 2);
        u16(code);
        u8(character);
        u8(modifiers);
    }
    void answers(uint16_t refusals)
    {
        op(OP_ANSWERS);
        u16(refusals);
    }
    void calls(unsigned which, unsigned a = 0, unsigned b = 0)
    {
        op(OP_CALLS);
        u8(which);
        u8(a);
        u8(b);
    }
    void load(bool with_game = false)
    {
        op(OP_LOAD);
        u8(with_game ? 1 : 0);
    }
};

}  // namespace host_script
