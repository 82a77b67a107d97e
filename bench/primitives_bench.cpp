// The opaque and translucent fast paths against a plain std::fill of the
// same pixels. Each benchmark times the fill and the primitive in the same
// loop and reports their ratio as the counter "x_fill" (1.0 = as fast as the
// fill), so the figure does not depend on which ran first or on the machine.
// Then each fill path this CPU has against memset, and what choosing one costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>

#include "render/primitives.h"
#include "render/surface.h"
#include "render/wide_store.h"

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

// One fill path (the argument, an index into kFillPaths; the label names it)
// against memset of the same bytes: the whole frame as one run when span is
// the width, else a span of that many words centred in every row. memset
// and the path take turns each iteration, so both see the same load on the
// machine; the time is the path's, memset's goes into memset_us and the
// ratio into x_memset. Pausing the timer would cost more than a span.
void fill_against_memset(benchmark::State &state, int width, int height, int span)
{
    const gfx::FillPath path = gfx::kFillPaths[state.range(0)];
    state.SetLabel(gfx::fill_path_name(path));
    if (!gfx::can_run(path)) {
        state.SkipWithError("this CPU cannot run it");
        return;
    }
    const bool whole = span == width;
    const int runs = whole ? 1 : height, n = whole ? width * height : span;
    Surface surf(width, height);
    uint32_t *first = surf.pixels() + (width - span) / 2;
    const gfx::FillPath chosen = gfx::fill_path();
    gfx::use_fill_path(path);
    Clock::duration memset_time{}, path_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < runs; ++r)
            memset(first + r * width, 0x1E, sizeof(uint32_t) * size_t(n));
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int r = 0; r < runs; ++r)
            gfx::fill_words(first + r * width, n, 0x1E1E1EFFu);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        memset_time += t1 - t0;
        path_time += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    gfx::use_fill_path(chosen);
    state.counters["memset_us"] =
        std::chrono::duration<double, std::micro>(memset_time).count() / static_cast<double>(state.iterations());
    state.counters["x_memset"] = static_cast<double>(path_time.count()) / static_cast<double>(memset_time.count());
    state.SetItemsProcessed(state.iterations() * runs * n);
}

void fill_paths(benchmark::internal::Benchmark *b)
{
    b->DenseRange(0, int(std::size(gfx::kFillPaths)) - 1)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void BM_FillFrame640x480(benchmark::State &state) { fill_against_memset(state, 640, 480, 640); }
BENCHMARK(BM_FillFrame640x480)->Apply(fill_paths);

void BM_FillFrame2048x2048(benchmark::State &state) { fill_against_memset(state, 2048, 2048, 2048); }
BENCHMARK(BM_FillFrame2048x2048)->Apply(fill_paths);

// A box's rows: 400 words in each of 300 rows of a 640-wide frame.
void BM_FillSpan400x300(benchmark::State &state) { fill_against_memset(state, 640, 300, 400); }
BENCHMARK(BM_FillSpan400x300)->Apply(fill_paths);

// The timing that picks the path on the first long run; the label is its pick.
void BM_ChooseFillPath(benchmark::State &state)
{
    gfx::FillPath pick = gfx::FillPath::portable;
    for (auto _ : state)
        benchmark::DoNotOptimize(pick = gfx::fastest_fill_path());
    state.SetLabel(gfx::fill_path_name(pick));
}
BENCHMARK(BM_ChooseFillPath)->Unit(benchmark::kMicrosecond);

}  // namespace
