// Whole frames through retro_run in a tiny in-process host, each against the
// cost of writing a frame of the same size in the same run (1.0 = as fast as
// writing the frame once), which holds steady across machines where the
// times do not. Each benchmark draws its frames twice in turn: drawn whole
// every frame (x_full, damage off) and redrawing only the bands of rows that
// changed (x_damage), side by side in one line. Targets, damage off: the
// default 640 x 480 frame (clear, window, cursor) within 2.5x, the 2048 x 2048
// frame within 1.10x; damage on, nothing moving: 0.5x and 0.05x; the pointer
// moving a few pixels a frame over widgets and empty space at 640 x 480:
// 1.2x. The frame's boxes alone (the clear, the window's background, the
// widgets' backgrounds) cover about 2.2 times the pixels of the 640 x 480
// frame; painted with the clear, each pixel once, the frame's long runs
// store 1.04 times its pixels. Each benchmark is labelled with the fill path
// that ran.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "bench/yardstick.h"
#include "core/retro_api.h"
#include "core/state.h"
#include "render/shortcuts.h"
#include "render/surface.h"
#include "render/wide_store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct {
    int16_t pointer_x, pointer_y;  // -32767..32767 across the frame
    int16_t mouse_dx;
    int16_t left;
} host;

// The size changes below log a line each; the timed frames log nothing.
void host_log(enum retro_log_level, const char *, ...) {}

bool host_environment(unsigned cmd, void *data)
{
    if (cmd == RETRO_ENVIRONMENT_GET_LOG_INTERFACE)
        static_cast<retro_log_callback *>(data)->log = host_log;
    return true;
}
void host_video(const void *data, unsigned, unsigned, size_t) { benchmark::DoNotOptimize(data); }
size_t host_audio(const int16_t *data, size_t frames)
{
    benchmark::DoNotOptimize(data);
    return frames;
}
void host_poll(void) {}
int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0 || index != 0)
        return 0;
    if (device == RETRO_DEVICE_POINTER)
        return id == RETRO_DEVICE_ID_POINTER_X ? host.pointer_x : id == RETRO_DEVICE_ID_POINTER_Y ? host.pointer_y : 0;
    if (device == RETRO_DEVICE_MOUSE)
        return id == RETRO_DEVICE_ID_MOUSE_X ? host.mouse_dx : id == RETRO_DEVICE_ID_MOUSE_LEFT ? host.left : 0;
    return 0;
}

// The smallest host coordinate that the core maps onto pixel p of n.
int16_t host_coord(unsigned p, unsigned n)
{
    const int64_t need = static_cast<int64_t>(p) * 65534 - (n / 2 - 1);
    const int64_t u = need <= 0 ? 0 : (need + n - 1) / n;
    return static_cast<int16_t>(u - 32767);
}

void point_at(unsigned x, unsigned y)
{
    host.pointer_x = host_coord(x, av.base_width);
    host.pointer_y = host_coord(y, av.base_height);
}

// Outside the window, so no widget is hovered in the timed frames.
void rest_pointer(void) { point_at(580, 240); }

// Presses on a property's label and drags it by dx pixels of mouse motion,
// which mouse mode 0 hands to the GUI whatever the pointer does.
void drag_property(unsigned label_x, unsigned label_y, int16_t dx)
{
    point_at(label_x, label_y);
    retro_run();
    host.left = 1;
    retro_run();
    host.mouse_dx = dx;
    retro_run();
    host.mouse_dx = 0;
    host.left = 0;
    retro_run();
}

// "Width:" and "Height:" labels of the Video section.
constexpr unsigned WIDTH_LABEL_X = 70, WIDTH_LABEL_Y = 96, HEIGHT_LABEL_Y = 125;

bool start_core(benchmark::State &state)
{
    host = {};
    retro_set_environment(host_environment);
    retro_set_video_refresh(host_video);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_poll(host_poll);
    retro_set_input_state(host_input);
    retro_init();
    if (!retro_load_game(nullptr)) {
        state.SkipWithError("retro_load_game failed");
        retro_deinit();
        return false;
    }
    rest_pointer();
    retro_run();
    // The window's edited size outlives a reload; a benchmark that left it
    // changed would change every frame after it.
    if (av.base_width != 640 || av.base_height != 480) {
        state.SkipWithError("the frame is not at its default size");
        retro_deinit();
        return false;
    }
    return true;
}

// The pointer's way in the moving frames: along the combo's row, over the
// empty right of the window, back along the Height property, down past the
// sections, along the Frames Per Second property and the empty bottom of
// the window, and up again, 3 pixels a frame.
struct Point {
    int x, y;
};
constexpr Point kPointerWay[] = {{40, 45}, {600, 45}, {600, 124}, {40, 124}, {40, 290},
                                 {600, 290}, {600, 440}, {40, 440}, {40, 45}};
constexpr int kPointerStep = 3;

// Moves the host's pointer to its next place on kPointerWay.
void step_pointer()
{
    static int leg = 0, along = 0;
    const Point a = kPointerWay[leg], b = kPointerWay[leg + 1];
    const int length = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    point_at(static_cast<unsigned>(a.x + (b.x - a.x) * along / length),
             static_cast<unsigned>(a.y + (b.y - a.y) * along / length));
    along += kPointerStep;
    if (along >= length) {
        along = 0;
        leg = (leg + 1) % (static_cast<int>(std::size(kPointerWay)) - 1);
    }
}

enum class Motion { still, pointer };

Clock::duration frames(int count, Motion motion)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (motion == Motion::pointer)
            step_pointer();
        retro_run();
        benchmark::ClobberMemory();
    }
    return Clock::now() - t0;
}

// The yardstick: the faster of memset and std::fill writing the same frame.
// std::fill at -O2 stores 16 bytes at a time and runs well behind memset on
// a frame that fits the caches, memset may lose on other machines; the
// faster of the two is the cost of writing the frame at all.
// Blocks of memsets, fills, frames drawn whole and frames with damage in
// turn, so all of them see the same load on the machine and each runs with
// its own data warm, as it would in a stream of frames. The first frame with
// damage after frames drawn whole is drawn whole itself and is left out of
// the timing. The benchmark's time is one frame's with damage. Pausing the
// benchmark's timer instead would do enough work of its own to upset the
// figures, so the time is set by hand.
void frames_against_write(benchmark::State &state, Motion motion)
{
    constexpr int BLOCK = 16;
    const size_t pixels = static_cast<size_t>(av.base_width) * av.base_height;
    const int damage_rows = gfx::Shortcuts{}.damage_rows;
    Clock::duration memset_time{}, fill_time{}, full_time{}, damage_time{};
    for (auto _ : state) {
        uint32_t *p = static_cast<uint32_t *>(retro.surface->pixels);
        const auto t0 = Clock::now();
        for (int i = 0; i < BLOCK; ++i) {
            memset(p, 0x1E, pixels * 4);
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < BLOCK; ++i) {
            std::fill(p, p + pixels, 0xFF1E1E1Eu);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        gfx::shortcuts.damage_rows = 0;
        full_time += frames(BLOCK, motion);
        gfx::shortcuts.damage_rows = damage_rows;
        frames(1, motion);
        const Clock::duration damage = frames(BLOCK, motion);
        memset_time += t1 - t0;
        fill_time += t2 - t1;
        damage_time += damage;
        state.SetIterationTime(std::chrono::duration<double>(damage).count() / BLOCK);
    }
    const auto per_call_us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations() * BLOCK);
    };
    const Clock::duration write_time = std::min(memset_time, fill_time);
    const auto ratio = [&](Clock::duration d) {
        return static_cast<double>(d.count()) / static_cast<double>(write_time.count());
    };
    state.counters["x_full"] = ratio(full_time);
    state.counters["x_damage"] = ratio(damage_time);
    state.counters["memset_us"] = per_call_us(memset_time);
    state.counters["fill_us"] = per_call_us(fill_time);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
    // The fill path the frames ran with, so that every figure says so.
    state.SetLabel(gfx::fill_path_name());
}

void yardstick_runs(benchmark::internal::Benchmark *b)
{
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
    five_repetitions_min_median(b);
}

void BM_Frame640x480VsWrite(benchmark::State &state)
{
    if (!start_core(state))
        return;
    frames_against_write(state, Motion::still);
    retro_deinit();
}
// A fixed number of blocks of 16: the timer sees one frame of the five
// blocks an iteration runs, so a minimum time would run far past it.
BENCHMARK(BM_Frame640x480VsWrite)->Apply(yardstick_runs)->Iterations(100);

void BM_PointerMoving640x480VsWrite(benchmark::State &state)
{
    if (!start_core(state))
        return;
    frames_against_write(state, Motion::pointer);
    retro_deinit();
}
BENCHMARK(BM_PointerMoving640x480VsWrite)->Apply(yardstick_runs)->Iterations(100);

void BM_Frame2048x2048VsWrite(benchmark::State &state)
{
    if (!start_core(state))
        return;
    drag_property(WIDTH_LABEL_X, WIDTH_LABEL_Y, 2048 - 640);
    drag_property(WIDTH_LABEL_X, HEIGHT_LABEL_Y, 2048 - 480);
    rest_pointer();
    retro_run();
    if (av.base_width == 2048 && av.base_height == 2048)
        frames_against_write(state, Motion::still);
    else
        state.SkipWithError("the window did not reach 2048 x 2048");
    // Back to the defaults, which the next load would take up otherwise.
    drag_property(WIDTH_LABEL_X, HEIGHT_LABEL_Y, 480 - 2048);
    drag_property(WIDTH_LABEL_X, WIDTH_LABEL_Y, 640 - 2048);
    retro_deinit();
}
BENCHMARK(BM_Frame2048x2048VsWrite)->Apply(yardstick_runs)->Iterations(15);

}  // namespace
