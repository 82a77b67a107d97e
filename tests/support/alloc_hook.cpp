/*
 * Puts one shared decision in front of the real allocator: when it says fail, the caller gets null
 * and the real function is not reached. Arming and counting work on plain globals without locking.
 * Releases pass straight through.
 */
#include "alloc_hook.h"

#include <cstdlib>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t n, size_t size);
void *__real_realloc(void *ptr, size_t size);
void __real_free(void *ptr);
}

namespace {
long g_countdown;  // > 0: allocations left before the failing one
bool g_fail_all;
bool g_fired;
long g_count;

bool should_fail()
{
    ++g_count;
    if (g_fail_all) {
        g_fired = true;
        return true;
    }
    // fail_nth(3) counts 3, 2, 1, 0 and fails the third call; at 0 the check is skipped, so later
    // calls succeed.
    if (g_countdown > 0 && --g_countdown == 0) {
        g_fired = true;
        return true;
    }
    return false;
}
}  // namespace

namespace alloc_hook {
void fail_nth(long n)
{
    g_countdown = n;
    g_fail_all = false;
    g_fired = false;
}
void fail_all()
{
    g_fail_all = true;
    g_fired = false;
}
void disarm()
{
    g_countdown = 0;
    g_fail_all = false;
}
long count() { return g_count; }
void reset_count() { g_count = 0; }
bool fired() { return g_fired; }
}  // namespace alloc_hook

extern "C" {
void *__wrap_malloc(size_t size) { return should_fail() ? nullptr : __real_malloc(size); }
void *__wrap_calloc(size_t n, size_t size) { return should_fail() ? nullptr : __real_calloc(n, size); }
void *__wrap_realloc(void *ptr, size_t size)
{
    // Size 0 asks for a release, so it is neither counted nor failed.
    if (size != 0 && should_fail())
        return nullptr;
    return __real_realloc(ptr, size);
}
void __wrap_free(void *ptr) { __real_free(ptr); }
}
