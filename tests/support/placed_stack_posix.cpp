#include "placed_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t STACK_SIZE = 8u << 20;

struct Call {
    void (*fn)(void *);
    void *arg;
};

void *call(void *p)
{
    const Call *c = static_cast<const Call *>(p);
    c->fn(c->arg);
    return nullptr;
}

bool low_word_high(uintptr_t from, size_t size)
{
    const uint64_t lo = static_cast<uint32_t>(from), hi = lo + size;
    return lo >= 0x80000000u && hi <= 0x100000000u;
}

// A stack of STACK_SIZE with a guard page above it, inside a mapping
// reserved where the low words of its addresses are 0x8xxxxxxx.
char *map_placed_stack(size_t page)
{
    const size_t span = STACK_SIZE + page;
    if (sizeof(void *) == 4) {
        // The whole address is the low word: ask for the upper half.
        for (uintptr_t hint = 0x90000000u; hint < 0xb0000000u; hint += 0x04000000u) {
            void *m = mmap(reinterpret_cast<void *>(hint), span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED)
                continue;
            if (low_word_high(reinterpret_cast<uintptr_t>(m), span))
                return static_cast<char *>(m);
            munmap(m, span);
        }
        return nullptr;
    }
    // 4 GiB and a bit reserved hold a span whose low word starts at 0x90000000.
    constexpr uint64_t four_gib = uint64_t{1} << 32;
    const size_t reserve = static_cast<size_t>(four_gib + 2 * span);
    void *m = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m);
    uintptr_t at = (base & ~uintptr_t{0xffffffffu}) + 0x90000000u;
    if (at < base)
        at += static_cast<uintptr_t>(four_gib);
    // Only the stack and its guard stay mapped.
    munmap(m, at - base);
    munmap(reinterpret_cast<void *>(at + span), base + reserve - (at + span));
    return reinterpret_cast<char *>(at);
}

}  // namespace

bool run_on_placed_stack(void (*fn)(void *), void *arg)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char *stack = map_placed_stack(page);
    if (!stack)
        return false;
    bool ran = false;
    // The stack grows down from the guard page at its top.
    if (mprotect(stack, STACK_SIZE, PROT_READ | PROT_WRITE) == 0) {
        memset(stack, 0xAA, STACK_SIZE);
        Call c{fn, arg};
        pthread_attr_t attr;
        pthread_t thread;
        pthread_attr_init(&attr);
        if (pthread_attr_setstack(&attr, stack, STACK_SIZE) == 0 && pthread_create(&thread, &attr, call, &c) == 0) {
            pthread_join(thread, nullptr);
            ran = true;
        }
        pthread_attr_destroy(&attr);
    }
    munmap(stack, STACK_SIZE + page);
    return ran;
}
