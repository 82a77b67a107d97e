// What makes a saved fuzz input crash every time it is run, shared by the
// fuzz targets. Each target also stands in for the core's platform clock
// (core/platform_clock.cpp is left out of the fuzz build) with a clock its
// script drives.
#pragma once

#include <sys/personality.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "render/wide_store.h"

namespace fuzz_determinism {

// Runs the process again without address-space randomisation, once: where
// the stack and the heap lie decides some faults (a length taken as minus a
// pointer), so they lie at the same places in every run. libFuzzer's fork
// mode starts its workers from here too, and they inherit the setting.
inline int start(int *argc, char ***argv)
{
    (void)argc;
    const int current = personality(0xffffffff);
    if (current == -1 || (current & ADDR_NO_RANDOMIZE))
        return 0;
    if (personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) == -1)
        return 0;
    execv("/proc/self/exe", *argv);
    // Where exec is not allowed the run goes on randomised.
    fprintf(stderr, "fuzz: could not run again without address randomisation\n");
    return 0;
}

// Fills the stack below the caller with 0xAA (no newline, no complete UTF-8
// sequence) before each input. A read of stack memory never written then
// sees the same bytes every run, not what libFuzzer's own calls, with their
// random seed, left there.
__attribute__((noinline, no_sanitize("address"))) inline void scrub_stack(void)
{
    char pad[256 * 1024];
    memset(pad, 0xAA, sizeof pad);
    __asm__ volatile("" : : "r"(pad) : "memory");
}

// The word fill is otherwise chosen by timing at the first long run of each
// input. Every path stores the same words; the input's size picks one, so a
// saved input takes the same path each time and all paths get fuzzed.
inline void pick_fill_path(size_t input_size)
{
    constexpr size_t n = sizeof gfx::kFillPaths / sizeof gfx::kFillPaths[0];
    gfx::use_fill_path(gfx::kFillPaths[input_size % n]);
}

}  // namespace fuzz_determinism
