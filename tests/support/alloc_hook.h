// Counts and fails the allocations of code linked into a test binary. The
// test binaries wrap malloc, calloc, realloc and free at link time, so every
// call from the core's objects and Nuklear passes through here.
#pragma once

#include <cstddef>

namespace alloc_hook {

// Fail the n-th allocation from now on (1 = the next one); 0 disarms.
void fail_nth(long n);
// Fail every allocation from now on until disarm().
void fail_all();
void disarm();
// Allocations (malloc, calloc, realloc with a size) since the last reset.
long count();
void reset_count();
// True once an armed failure has been handed out since the last arm.
bool fired();

// RAII: counts and fails only inside its scope.
struct FailNth {
    explicit FailNth(long n) { fail_nth(n); }
    ~FailNth() { disarm(); }
};

}  // namespace alloc_hook
