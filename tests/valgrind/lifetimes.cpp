// Lifetimes under valgrind's memcheck: ten rounds of init, load, run,
// unload, load again and deinit, then one session that resizes the frame
// through the base sizes from 256 x 256 to 2048 x 2048 and back. Memcheck
// judges invalid accesses and what is lost; this program checks only that
// every frame reached the host whole and at the size the core reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/retro_api.h"
#include "core/state.h"

namespace {

int failures;

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "lifetimes: %s\n", what);
        ++failures;
    }
}

struct {
    unsigned frames;
    unsigned width, height;
    uint64_t pixel_sum;
    retro_keyboard_event_t keyboard;
    int16_t pointer_x, pointer_y, left;
} host;

void host_log(enum retro_log_level, const char *, ...) {}

bool host_environment(unsigned cmd, void *data)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = host_log;
        return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        host.keyboard = static_cast<const retro_keyboard_callback *>(data)->callback;
        return true;
    default:
        return true;
    }
}

// Reads the first and last word of every row, so memcheck sees the whole
// block handed over and any undefined pixel in it.
void host_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    ++host.frames;
    host.width = width;
    host.height = height;
    check(data && pitch == width * 4u, "a frame without pixels or with the wrong pitch");
    const auto *rows = static_cast<const uint8_t *>(data);
    for (unsigned y = 0; data && y < height; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(rows + y * pitch);
        host.pixel_sum += row[0] + row[width - 1];
    }
}

size_t host_audio(const int16_t *data, size_t frames)
{
    for (size_t i = 0; i < frames * 2; ++i)
        check(data[i] == 0, "audio that is not silent");
    return frames;
}

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0 || index != 0)
        return 0;
    if (device == RETRO_DEVICE_POINTER)
        return id == RETRO_DEVICE_ID_POINTER_X ? host.pointer_x : id == RETRO_DEVICE_ID_POINTER_Y ? host.pointer_y : 0;
    return device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_LEFT ? host.left : 0;
}

void attach(void)
{
    retro_set_environment(host_environment);
    retro_set_video_refresh(host_video);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_state(host_input);
    retro_set_audio_sample(nullptr);
    retro_set_input_poll(nullptr);
}

void run_frame(void)
{
    const unsigned before = host.frames;
    retro_run();
    check(host.frames == before + 1, "a frame was not handed over");
    retro_system_av_info info;
    retro_get_system_av_info(&info);
    check(info.geometry.base_width == host.width && info.geometry.base_height == host.height,
          "a frame at another size than the core reports");
}

// Presses and releases the host's pointer at pixel (x, y) of the current frame.
void click(int x, int y)
{
    host.pointer_x = static_cast<int16_t>(x * 65534 / static_cast<int>(host.width) - 32767);
    host.pointer_y = static_cast<int16_t>(y * 65534 / static_cast<int>(host.height) - 32767);
    host.left = 1;
    run_frame();
    host.left = 0;
    run_frame();
}

void lifecycle_rounds(void)
{
    for (int round = 0; round < 10; ++round) {
        attach();
        retro_init();
        check(retro_load_game(nullptr), "load failed");
        run_frame();
        run_frame();
        retro_unload_game();
        check(retro_load_game(nullptr), "the second load failed");
        run_frame();
        retro_unload_game();
        retro_deinit();
    }
}

// With the Timing and Video sections collapsed the window leaves av to the
// edits made here, one size per frame.
void resize_sweep(void)
{
    attach();
    retro_init();
    check(retro_load_game(nullptr), "load failed");
    run_frame();
    click(250, 265);  // Timing
    click(250, 71);   // Video
    for (unsigned size = 256; size <= 2048; size += 128) {
        av.base_width = size;
        av.base_height = size;
        run_frame();
        check(host.width == size && host.height == size, "a size was not taken");
    }
    for (unsigned size = 256; size <= 2048; size += 256) {
        av.base_width = size;
        av.base_height = 2304 - size;
        run_frame();
        check(host.width == size && host.height == 2304 - size, "a size was not taken");
    }
    retro_unload_game();
    retro_deinit();
}

}  // namespace

int main()
{
    lifecycle_rounds();
    resize_sweep();
    // Printing the sum makes memcheck report any undefined pixel it holds.
    printf("lifetimes: %u frames, pixel sum %llu, %d failures\n", host.frames,
           static_cast<unsigned long long>(host.pixel_sum), failures);
    return failures == 0 ? 0 : 1;
}
