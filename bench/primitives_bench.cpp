// The opaque and translucent fast paths against a plain std::fill of the
// same pixels. Each benchmark times the fill and the primitive in the same
// loop and reports their ratio as the counter "x_fill" (1.0 = as fast as the
// fill), so the figure does not depend on which ran first or on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

#include "render/primitives.h"
#include "render/surface.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times fill() and draw() alternately; the primitive's time is what the
// benchmark reports, the ratio goes into x_fill.
void run_against_fill(benchmark::State &state, const std::function<void()> &fill, const std::function<void()> &draw)
{
    Clock::duration fill_time{}, draw_time{};
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = Clock::now();
        fill();
        benchmark::ClobberMemory();
        fill_time += Clock::now() - t0;
        state.ResumeTiming();

        const auto t1 = Clock::now();
        draw();
        benchmark::ClobberMemory();
        draw_time += Clock::now() - t1;
    }
    state.counters["x_fill"] = static_cast<double>(draw_time.count()) / static_cast<double>(fill_time.count());
}

struct Surface {
    Retro_Surface *s;
    explicit Surface(int w, int h) : s(Retro_CreateRGBSurface32(w, h)) {}
    ~Surface() { Retro_FreeSurface(s); }
    uint32_t *pixels() const { return static_cast<uint32_t *>(s->pixels); }
};

// The frame clear at the largest size: every pixel of 2048 x 2048.
void BM_BoxOpaque2048(benchmark::State &state)
{
    Surface surf(2048, 2048);
    uint32_t *p = surf.pixels();
    run_against_fill(
        state, [&] { std::fill(p, p + 2048 * 2048, 0xFF1E1E1Eu); },
        [&] { gfx::boxColor(surf.s, 0, 0, 2048, 2048, 0x1E1E1EFFu); });
    state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
BENCHMARK(BM_BoxOpaque2048)->Unit(benchmark::kMicrosecond);

// A 500-pixel span, repeated so one sample is long enough to time.
void BM_HlineOpaque500(benchmark::State &state)
{
    constexpr int kRows = 256;
    Surface surf(640, kRows);
    uint32_t *p = surf.pixels();
    run_against_fill(
        state,
        [&] {
            for (int y = 0; y < kRows; ++y)
                std::fill(p + y * 640 + 70, p + y * 640 + 570, 0xFF336699u);
        },
        [&] {
            for (int16_t y = 0; y < kRows; ++y)
                gfx::hlineColor(surf.s, 70, 569, y, 0x336699FFu);
        });
    state.SetItemsProcessed(state.iterations() * kRows * 500);
}
BENCHMARK(BM_HlineOpaque500);

// A translucent panel: 500 x 460 blended at alpha 128.
void BM_BoxAlpha128(benchmark::State &state)
{
    Surface surf(640, 480);
    uint32_t *p = surf.pixels();
    run_against_fill(
        state,
        [&] {
            for (int y = 10; y < 470; ++y)
                std::fill(p + y * 640 + 70, p + y * 640 + 570, 0xFF336699u);
        },
        [&] { gfx::boxColor(surf.s, 70, 10, 569, 469, 0x33669980u); });
    state.SetItemsProcessed(state.iterations() * 500 * 460);
}
BENCHMARK(BM_BoxAlpha128)->Unit(benchmark::kMicrosecond);

}  // namespace
