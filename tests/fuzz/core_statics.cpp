/*
 * Copies the core's two static sections to the heap at the first reload and writes them back
 * bytewise later; pointers return as plain bits, so what they own must be freed beforehand.
 */
#include "core_statics.h"

#include <cstddef>
#include <cstdlib>

#include "render/shapes.h"

// The core's writable statics (state_sections.h).
extern "C" char __start_kelvane_data[], __stop_kelvane_data[], __start_kelvane_bss[], __stop_kelvane_bss[];

namespace {

// Copies through ASan's redzones between the globals, which ordinary code
// may not touch.
__attribute__((no_sanitize("address"))) void copy_bytes(char *to, const char *from, size_t n)
{
    // Volatile keeps the compiler from making this loop a memcpy call, which ASan would intercept
    // and check.
    volatile char *t = to;
    for (size_t i = 0; i < n; ++i)
        t[i] = from[i];
}

struct Section {
    char *start;
    char *stop;
    char *saved;

    size_t size() const { return static_cast<size_t>(stop - start); }
    void save()
    {
        // malloc(0) may return null, which reload() would take for "not yet saved".
        saved = static_cast<char *>(malloc(size() ? size() : 1));
        copy_bytes(saved, start, size());
    }
    void restore() const { copy_bytes(start, saved, size()); }
};

Section core_data{__start_kelvane_data, __stop_kelvane_data, nullptr};
Section core_bss{__start_kelvane_bss, __stop_kelvane_bss, nullptr};

}  // namespace

namespace core_statics {

void reload(void)
{
    if (!core_data.saved) {
        core_data.save();
        core_bss.save();
        return;
    }
    core_data.restore();
    core_bss.restore();
}

void release_polygon_buffer(void)
{
    free(gfx::gfxPrimitivesPolyIntsGlobal);
    // Cleared with the count, so a second call only frees null.
    gfx::gfxPrimitivesPolyIntsGlobal = nullptr;
    gfx::gfxPrimitivesPolyAllocatedGlobal = 0;
}

}  // namespace core_statics
