#include <benchmark/benchmark.h>

#include "render/font.h"
#include "render/surface.h"

namespace {

// One line of GUI text, every glyph inside the surface and the clip.
void BM_DrawTextLine(benchmark::State &state)
{
    static const char kLine[] = "Base width 640 height 480 @ 60.000 Hz, sample rate 48000 Hz.";
    static_assert(sizeof(kLine) - 1 == 60);
    Retro_Surface *surface = Retro_CreateRGBSurface32(640, 480);
    Retro_Font font{};
    font.glyph_width = 8;
    font.glyph_height = 8;
    font.user_font.userdata.ptr = &font;
    const nk_color bg{45, 45, 45, 255};
    const nk_color fg{175, 175, 175, 255};
    for (auto _ : state) {
        nk_retro_draw_text(surface, 40, 200, 480, 8, kLine, 60, &font, bg, fg);
        benchmark::ClobberMemory();
    }
    // Glyphs per second, inverted: the time one glyph takes (background box
    // included), printed in seconds with an SI prefix, "40n" for 40 ns.
    state.counters["time_per_glyph"] = benchmark::Counter(
        60, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Retro_FreeSurface(surface);
}
BENCHMARK(BM_DrawTextLine);

}  // namespace
