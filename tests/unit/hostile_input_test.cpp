// Whatever a host throws at the core, in every mouse mode: garbage answers to
// every input query (pointer indices pressed at random coordinates), key codes
// outside every table with all modifier bits, thousands of key events between
// two frames, and a clock that jumps backwards or reads 0. Nothing may crash
// (the sanitizers watch), the queues never overflow, and every frame still
// goes out at av's size with the pointer inside its limits.
#include <gtest/gtest.h>

#include <random>

#include "core/retro_api.h"
#include "core/state.h"
#include "fake_host.h"
#include "input/keyboard.h"
#include "input/pointer.h"
#include "render/surface.h"

namespace {

std::mt19937 rng(7);

int16_t garbage_input(unsigned, unsigned device, unsigned, unsigned id)
{
    const unsigned r = rng();
    if (device == RETRO_DEVICE_POINTER && id == RETRO_DEVICE_ID_POINTER_PRESSED)
        return r % 3 == 0;
    // Buttons that click are rarer, so the window is not resized to its
    // largest size every few frames (slow under the sanitizers); they still
    // come often enough to edit every setting.
    const bool clicks = (device == RETRO_DEVICE_MOUSE && id != RETRO_DEVICE_ID_MOUSE_X && id != RETRO_DEVICE_ID_MOUSE_Y) ||
                        device == RETRO_DEVICE_JOYPAD;
    if (clicks)
        return r % 64 == 0;
    if (r % 4 == 0)
        return static_cast<int16_t>(rng());
    return r % 4 == 1 ? static_cast<int16_t>(r % 64) - 32 : 0;
}

TEST(HostileInput, TenThousandFramesInEachMode)
{
    FakeHost &h = fake_host();
    h = FakeHost{};
    h.input = garbage_input;
    h.attach();
    retro_init();
    ASSERT_TRUE(retro_load_game(nullptr));
    ASSERT_NE(h.keyboard, nullptr);

    for (int mode : {0, 1, 2}) {
        for (int f = 0; f < 10000; ++f) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", frame " << f);
            // The combo box may pick another mode; keep to the one under test.
            inp_mousemode = mode;
            const unsigned r = rng();
            if (r % 50 == 0)
                h.clock = 0;
            else if (r % 50 == 1)
                h.clock -= static_cast<retro_time_t>(rng() % 2000000);
            else
                h.clock += 16667;

            const int events = r % 100 == 0 ? 3000 : static_cast<int>(r % 4);
            for (int e = 0; e < events; ++e) {
                const unsigned code = rng() % 8 == 0 ? rng() : rng() % 400;
                const uint16_t mods = rng() % 4 == 0 ? 0xFFFF : static_cast<uint16_t>(rng() & 0x7F);
                h.keyboard(rng() & 1, code, rng(), mods);
            }
            ASSERT_LE(inp_queue_num(INP_KEYDOWN_QUEUE), 16u);
            ASSERT_LE(inp_queue_num(INP_KEYUP_QUEUE), 16u);
            ASSERT_LE(inp_queue_num(INP_CHAR_QUEUE), 16u);

            h.clear_records();
            retro_run();

            ASSERT_EQ(inp_queue_num(INP_KEYDOWN_QUEUE) + inp_queue_num(INP_KEYUP_QUEUE) + inp_queue_num(INP_CHAR_QUEUE),
                      0u);
            ASSERT_EQ(h.video.size(), 1u);
            ASSERT_EQ(h.video[0].width, av.base_width);
            ASSERT_EQ(h.video[0].height, av.base_height);
            ASSERT_EQ(h.video[0].pitch, size_t(av.base_width) * 4);
            ASSERT_EQ(retro.surface->w, static_cast<int>(av.base_width));
            ASSERT_LE(h.audio.at(0), 2048u);
            const struct nk_vec2 pos = retro.ctx.input.mouse.pos;
            ASSERT_GE(pos.x, 0.0f);
            ASSERT_GE(pos.y, 0.0f);
            // The clamp runs before the window may shrink the frame.
            ASSERT_LE(pos.x, 2048.0f - 10.0f);
            ASSERT_LE(pos.y, 2048.0f - 1.0f);
            ASSERT_EQ(pos.x, static_cast<float>(static_cast<int>(pos.x)));
            ASSERT_EQ(pos.y, static_cast<float>(static_cast<int>(pos.y)));
        }
    }
    retro_deinit();
}

}  // namespace
