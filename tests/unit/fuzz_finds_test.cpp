// Faults the fuzz target found, each as the smallest host session that
// shows it. The inputs themselves are replayed from tests/fuzz/regressions.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/retro_api.h"
#include "core/state.h"
#include "fake_host.h"
#include "input/pointer.h"

namespace {

bool finger_down;

int16_t one_finger(unsigned port, unsigned device, unsigned index, unsigned id)
{
    return port == 0 && device == RETRO_DEVICE_POINTER && index == 0 && id == RETRO_DEVICE_ID_POINTER_PRESSED &&
           finger_down;
}

bool left_down() { return retro.ctx.input.mouse.buttons[NK_BUTTON_LEFT].down != 0; }

// The touchpad's timers took the difference of two clock readings in signed
// 64 bits, which overflows when the host's clock jumps far enough. The time
// between two readings is now taken as the 64-bit clock wraps, so a clock
// that wraps around still times taps and holds.
TEST(FuzzFinds, TouchpadTimersAcrossAWrappingClock)
{
    FakeHost &h = fake_host();
    h = FakeHost{};
    h.attach();
    h.input = one_finger;
    retro_init();
    ASSERT_TRUE(retro_load_game(nullptr));
    inp_mousemode = 2;
    // Whatever an earlier gesture left pending ends with the finger up.
    finger_down = false;
    h.clock = 1000000;
    retro_run();
    h.clock = 2000000;
    retro_run();
    ASSERT_FALSE(left_down());

    // A tap lifted just before the wrap is released 110001 us later, after it.
    finger_down = true;
    h.clock = INT64_MAX - 150000;
    retro_run();
    finger_down = false;
    h.clock = INT64_MAX - 50000;
    retro_run();
    EXPECT_TRUE(left_down());
    h.clock = INT64_MIN + 60000;
    retro_run();
    EXPECT_FALSE(left_down());

    // A finger resting across the wrap presses and holds after 500001 us.
    finger_down = true;
    h.clock = INT64_MAX - 100000;
    retro_run();
    EXPECT_FALSE(left_down());
    h.clock = INT64_MIN + 400000;
    retro_run();
    EXPECT_TRUE(left_down());

    // After the lift, a finger that touches at the bottom of the range and
    // rests while the clock jumps to the top is 2 us before its touch, as the
    // clock wraps, and holds nothing.
    finger_down = false;
    h.clock = INT64_MIN + 500000;
    retro_run();
    EXPECT_FALSE(left_down());
    finger_down = true;
    h.clock = INT64_MIN + 1;
    retro_run();
    h.clock = INT64_MAX;
    retro_run();
    EXPECT_FALSE(left_down());

    inp_mousemode = 0;
    retro_deinit();
}

}  // namespace
