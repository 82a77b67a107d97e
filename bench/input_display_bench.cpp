// A whole frame with the "Full Input State" tab open and a dozen rows listed,
// against the default frame (tab collapsed). All run through retro_run in a
// tiny in-process host. BM_FullInputStateVsDefault alternates the two kinds
// of frame and reports their ratio as "x_default" (1.0 = as fast as the
// default frame), which holds steady where the absolute times do not; both
// kinds are drawn whole every frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "bench/yardstick.h"
#include "core/retro_api.h"
#include "core/state.h"
#include "gui/nk.h"
#include "gui/settings.h"
#include "render/shortcuts.h"
#include "render/wide_store.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ActiveInput {
    unsigned port, device, index, id;
    int16_t value;
};

// None of these reach the GUI's pointer, which reads port 0 only.
const ActiveInput dozen[] = {
    {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, 1},
    {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, 1},
    {1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, 1},
    {2, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, 1},
    {3, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R, 1},
    {0, RETRO_DEVICE_KEYBOARD, 0, 32, 1},   // space
    {0, RETRO_DEVICE_KEYBOARD, 0, 97, 1},   // a
    {0, RETRO_DEVICE_KEYBOARD, 0, 304, 1},  // left shift
    {0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_TRIGGER, 1},
    {1, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, 20000},
    {2, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, -15000},
    {3, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_A, 1},
};

struct {
    bool dozen_active;
    int16_t pointer_x, pointer_y;  // host coordinates, -32767..32767 across the screen
    int16_t left;
    int16_t wheel_down;
    int16_t keys[512];                 // port 0's keyboard
    int16_t buttons[4][7][3][16];      // port, device, index, id
} host;

bool host_environment(unsigned cmd, void *data)
{
    (void)cmd;
    (void)data;
    return true;
}
void host_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    benchmark::DoNotOptimize(data);
    (void)width;
    (void)height;
    (void)pitch;
}
size_t host_audio(const int16_t *data, size_t frames)
{
    benchmark::DoNotOptimize(data);
    return frames;
}
void host_poll(void) {}
int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port == 0 && index == 0 && device == RETRO_DEVICE_POINTER)
        return id == RETRO_DEVICE_ID_POINTER_X ? host.pointer_x : id == RETRO_DEVICE_ID_POINTER_Y ? host.pointer_y : 0;
    if (port == 0 && device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_LEFT)
        return host.left;
    if (port == 0 && device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_WHEELDOWN)
        return host.wheel_down;
    // The tab asks some 600 inputs a frame; answered from tables, as a
    // frontend answers them, so the ratio is the core's own.
    if (!host.dozen_active || port >= 4 || index >= 3)
        return 0;
    if (device == RETRO_DEVICE_KEYBOARD)
        return port == 0 && id < 512 ? host.keys[id] : 0;
    return device < 7 && id < 16 ? host.buttons[port][device][index][id] : 0;
}

void answer_the_dozen(void)
{
    for (const ActiveInput &a : dozen) {
        if (a.device == RETRO_DEVICE_KEYBOARD)
            host.keys[a.id] = a.value;
        else
            host.buttons[a.port][a.device][a.index][a.id] = a.value;
    }
}

int16_t host_coord(float pixel, unsigned size)
{
    return static_cast<int16_t>(static_cast<int>(pixel) * 65534 / static_cast<int>(size) - 32767);
}

// The drawn position of a text in a window built outside retro_run; the
// commands are cleared again, so the next frame starts as usual.
bool find_text(const char *text, struct nk_vec2 *center)
{
    nk_input_begin(&retro.ctx);
    nk_input_end(&retro.ctx);
    retro_run_gui();
    bool found = false;
    const struct nk_command *cmd;
    nk_foreach(cmd, &retro.ctx)
    {
        if (cmd->type != NK_COMMAND_TEXT)
            continue;
        const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
        if (!found && static_cast<size_t>(t->length) == strlen(text) && memcmp(t->string, text, strlen(text)) == 0) {
            *center = nk_vec2(t->x + t->w / 2.0f, t->y + t->h / 2.0f);
            found = true;
        }
    }
    nk_clear(&retro.ctx);
    return found;
}

void point_at(float x, float y)
{
    host.pointer_x = host_coord(x, av.base_width);
    host.pointer_y = host_coord(y, av.base_height);
}

// Outside the window, so no widget is hovered in the timed frames.
void rest_pointer(void) { point_at(580.0f, 400.0f); }

// The host's mouse presses and releases on a drawn text, one frame each.
bool click_text(const char *text)
{
    struct nk_vec2 at;
    if (!find_text(text, &at))
        return false;
    point_at(at.x, at.y);
    host.left = 1;
    retro_run();
    host.left = 0;
    retro_run();
    return true;
}

// Opens the tab and scrolls the window to its end: at 640 x 480 only eight
// rows fit under the header otherwise. Checks that the first and the last
// of the dozen rows are drawn, and so the ten between.
bool open_tab(void)
{
    if (!click_text("Full Input State"))
        return false;
    host.wheel_down = 1;
    for (int i = 0; i < 5; ++i)
        retro_run();
    host.wheel_down = 0;
    rest_pointer();
    retro_run();
    struct nk_vec2 unused;
    return find_text("Port 1 Joypad B", &unused) && find_text("Port 3 Analog Button A", &unused);
}

bool close_tab(void)
{
    if (!click_text("Full Input State"))
        return false;
    rest_pointer();
    retro_run();
    return true;
}

bool start_core(benchmark::State &state)
{
    host = {};
    host.dozen_active = true;  // unseen while the tab is collapsed
    answer_the_dozen();
    retro_set_environment(host_environment);
    retro_set_video_refresh(host_video);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_poll(host_poll);
    retro_set_input_state(host_input);
    retro_init();
    if (!retro_load_game(nullptr)) {
        state.SkipWithError("retro_load_game failed");
        return false;
    }
    rest_pointer();
    retro_run();
    return true;
}

Clock::duration time_frames(int frames)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        retro_run();
    return Clock::now() - t0;
}

void BM_DefaultFrame(benchmark::State &state)
{
    if (!start_core(state))
        return;
    for (auto _ : state)
        retro_run();
    retro_deinit();
}
BENCHMARK(BM_DefaultFrame)->Unit(benchmark::kMicrosecond);

void BM_FullInputStateFrame(benchmark::State &state)
{
    if (!start_core(state))
        return;
    if (!open_tab()) {
        state.SkipWithError("the tab's rows are not all drawn");
        retro_deinit();
        return;
    }
    for (auto _ : state)
        retro_run();
    retro_deinit();
}
BENCHMARK(BM_FullInputStateFrame)->Unit(benchmark::kMicrosecond);

// Blocks of default and open-tab frames in turn, so both see the same load
// on the machine; the tab is toggled between blocks, outside the timing.
// One iteration is both blocks.
void BM_FullInputStateVsDefault(benchmark::State &state)
{
    if (!start_core(state))
        return;
    // Drawn whole every frame: what the tab costs to draw, which damage
    // would leave out of a steady frame.
    gfx::shortcuts.damage_rows = 0;
    constexpr int BLOCK = 50;
    Clock::duration closed_time{}, open_time{};
    int64_t blocks = 0;
    for (auto _ : state) {
        closed_time += time_frames(BLOCK);
        state.PauseTiming();
        if (!open_tab()) {
            state.SkipWithError("the tab's rows are not all drawn");
            break;
        }
        state.ResumeTiming();
        open_time += time_frames(BLOCK);
        state.PauseTiming();
        const bool closed = close_tab();
        state.ResumeTiming();
        if (!closed) {
            state.SkipWithError("no \"Full Input State\" header drawn");
            break;
        }
        ++blocks;
    }
    if (blocks > 0) {
        const double frames = static_cast<double>(blocks) * BLOCK;
        const auto us = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / frames;
        };
        state.counters["default_us"] = us(closed_time);
        state.counters["open_us"] = us(open_time);
        state.counters["x_default"] = us(open_time) / us(closed_time);
    }
    state.SetLabel(gfx::fill_path_name());
    gfx::shortcuts = gfx::Shortcuts{};
    retro_deinit();
}
BENCHMARK(BM_FullInputStateVsDefault)->Unit(benchmark::kMillisecond)->Apply(five_repetitions_min_median);

}  // namespace
