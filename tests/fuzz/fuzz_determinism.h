// What makes a saved fuzz input crash every time it is run, shared by the
// fuzz targets. Each target also stands in for the core's platform clock
// (core/platform_clock.cpp is left out of the fuzz build) with a clock its
// script drives.
#pragma once

#include <sys/personality.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core_statics.h"
#include "render/wide_store.h"

namespace fuzz_determinism {

// Whether libFuzzer's command line sets the flag `name`.
inline bool has_flag(int argc, char **argv, const char *name)
{
    const size_t n = strlen(name);
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && strncmp(argv[i] + 1, name, n) == 0 && argv[i][n + 1] == '=')
            return true;
    return false;
}

// Turns libFuzzer's RSS limit off unless the command line sets it, keeping
// its limit on a single allocation. The limit is watched by a thread that
// runs beside the inputs, and with it a saved input whose fault is a read of
// stack memory never written crashed in 15 runs of 20; without it, in 20 of
// 20. libFuzzer parses its flags after LLVMFuzzerInitialize, which may
// change them; fork mode hands them on to its workers.
inline void stop_rss_thread(int *argc, char ***argv)
{
    if (has_flag(*argc, *argv, "rss_limit_mb"))
        return;
    const bool malloc_limit = has_flag(*argc, *argv, "malloc_limit_mb");
    // Kept for the whole run, as libFuzzer keeps pointers into it.
    static char **args = static_cast<char **>(malloc(sizeof(char *) * static_cast<size_t>(*argc + 3)));
    static char rss_flag[] = "-rss_limit_mb=0";
    static char malloc_flag[] = "-malloc_limit_mb=2048";
    int n = 0;
    for (int i = 0; i < *argc; ++i)
        args[n++] = (*argv)[i];
    args[n++] = rss_flag;
    if (!malloc_limit)
        args[n++] = malloc_flag;
    args[n] = nullptr;
    *argc = n;
    *argv = args;
}

// Runs the process again without address-space randomisation, once: where
// the stack and the heap lie decides some faults (a length taken as minus a
// pointer), so they lie at the same places in every run. libFuzzer's fork
// mode starts its workers from here too, and they inherit the setting. The
// RSS limit's thread is left out first (stop_rss_thread), in the run that
// goes on too.
inline int start(int *argc, char ***argv)
{
    stop_rss_thread(argc, argv);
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

// What every input starts with: the core's statics as the library has them
// when loaded, the word fill its size picks, the stack filled.
inline void start_input(size_t input_size)
{
    core_statics::reload();
    pick_fill_path(input_size);
    scrub_stack();
}

}  // namespace fuzz_determinism
