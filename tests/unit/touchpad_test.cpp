// The touchpad mode through the whole pointer step: scripted touches and a
// scripted clock in, the GUI's buttons, position and motion out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/state.h"
#include "gui/context.h"
#include "input/pointer.h"

namespace {

// Stands for a clock that reads exactly 0; every other time in a script is
// relative to the start of the test.
constexpr int64_t ZERO_CLOCK = INT64_MIN;

// What the host reports for pointer indices 0 to 2, and what it was asked.
struct ScriptedHost {
    int16_t pressed[3];
    int16_t x[3];
    int16_t y[3];
    int64_t now;
    std::vector<std::string> asked;  // pointer questions and clock reads, in order
};
ScriptedHost host;
int64_t clock_high;  // the latest time handed out, so later tests start after it

int16_t answer(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0 || device != RETRO_DEVICE_POINTER)
        return 0;
    const char *names[] = {"x", "y", "p"};
    host.asked.push_back((id < 3 ? names[id] : "?") + std::to_string(index));
    if (index > 2)
        return 0;
    switch (id) {
    case RETRO_DEVICE_ID_POINTER_PRESSED:
        return host.pressed[index];
    case RETRO_DEVICE_ID_POINTER_X:
        return host.x[index];
    case RETRO_DEVICE_ID_POINTER_Y:
        return host.y[index];
    default:
        return 0;
    }
}

retro_time_t scripted_clock(void)
{
    host.asked.push_back("clock");
    clock_high = std::max(clock_high, host.now);
    return host.now;
}

// One frame of a gesture and what the GUI shows after it.
struct Frame {
    int64_t t;            // microseconds after the start, or ZERO_CLOCK
    int fingers;          // 0 to 3
    int16_t px, py;       // the first touch, in host units
    const char *down;     // buttons down afterwards, of "LMR"
    const char *changed;  // buttons that changed state in this frame
    int dx = 0;           // the frame's pointer motion
    int dy = 0;
};

struct Gesture {
    const char *what;
    std::vector<Frame> frames;
};

class Touchpad : public testing::Test {
protected:
    void SetUp() override
    {
        saved_av = av;
        saved_input = input_state_cb;
        saved_clock = time_cb;
        saved_mode = inp_mousemode;
        av.base_width = 640;
        av.base_height = 480;
        input_state_cb = answer;
        time_cb = scripted_clock;
        inp_mousemode = 2;
        ASSERT_TRUE(gui_create());
        settle();
    }
    void TearDown() override
    {
        settle();  // leave no gesture pending for whoever runs mode 2 next
        gui_release_context();
        gui_release_font();
        av = saved_av;
        input_state_cb = saved_input;
        time_cb = saved_clock;
        inp_mousemode = saved_mode;
    }

    // The touchpad keeps its state across tests and nothing resets it, so
    // lift every finger and let any tap run out, at times after any it saw.
    void settle()
    {
        const int64_t start = std::max(clock_high, static_cast<int64_t>(cpu_features_get_time_usec())) + 1000000000;
        inp_mousemode = 2;
        touch(0, 0, 0);
        host.now = start;
        frame();
        host.now = start + 1000000;
        frame();
        t0 = start + 2000000;
        retro.ctx.input.mouse.pos = nk_vec2(250, 165);
    }

    // Indices past the first report garbage coordinates: only index 0 counts.
    static void touch(int fingers, int16_t px, int16_t py)
    {
        for (int i = 0; i < 3; ++i)
            host.pressed[i] = i < fingers ? 1 : 0;
        host.x[0] = px;
        host.y[0] = py;
        host.x[1] = host.y[2] = -32768;
        host.y[1] = host.x[2] = 32767;
    }

    void at(int64_t t) { host.now = t == ZERO_CLOCK ? 0 : t0 + t; }

    static void frame()
    {
        host.asked.clear();
        nk_input_begin(&retro.ctx);
        inp_pointer_step();
        nk_input_end(&retro.ctx);
    }

    static const nk_mouse_button &button(int b) { return retro.ctx.input.mouse.buttons[b]; }

    // Runs the frames and checks each: buttons down, transitions, motion, and
    // the position moved by the motion within 0..630 and 0..479.
    void play(const std::vector<Frame> &frames)
    {
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            const Frame &f = frames[i];
            const struct nk_vec2 before = retro.ctx.input.mouse.pos;
            touch(f.fingers, f.px, f.py);
            at(f.t);
            frame();
            for (int b = 0; b < 3; ++b) {
                const char name = "LMR"[b];
                SCOPED_TRACE(name);
                EXPECT_EQ(button(b).down != 0, std::strchr(f.down, name) != nullptr);
                EXPECT_EQ(button(b).clicked, std::strchr(f.changed, name) ? 1u : 0u);
            }
            const nk_mouse &m = retro.ctx.input.mouse;
            EXPECT_EQ(m.delta.x, f.dx);
            EXPECT_EQ(m.delta.y, f.dy);
            EXPECT_EQ(m.pos.x, std::clamp(before.x + f.dx, 0.0f, 630.0f));
            EXPECT_EQ(m.pos.y, std::clamp(before.y + f.dy, 0.0f, 479.0f));
        }
    }

    void play_all(const std::vector<Gesture> &gestures)
    {
        for (const Gesture &g : gestures) {
            SCOPED_TRACE(g.what);
            play(g.frames);
            settle();
        }
    }

    int64_t t0 = 0;
    av_info saved_av{};
    retro_input_state_t saved_input = nullptr;
    retro_perf_get_time_usec_t saved_clock = nullptr;
    int saved_mode = 0;
};

// What the user does with one, two and three fingers.
TEST_F(Touchpad, Gestures)
{
    play_all({
        {"one finger taps without reaching 256 units: left click",
         {
             {0, 1, 1000, 2000, "", ""},
             {16000, 1, 1255, 1745, "", ""},
             {200000, 0, 0, 0, "L", "L"},
             {299999, 0, 0, 0, "L", ""},
             {300000, 0, 0, 0, "", "L"},
             {900000, 0, 0, 0, "", ""},
         }},
        {"one finger moves: the cursor follows, lifting clicks nothing",
         {
             {0, 1, 1000, 2000, "", ""},
             {16000, 1, 1256, 2000, "", "", 4, 0},
             {32000, 1, 1257, 2001, "", "", 0, 0},
             {48000, 1, 1320, 1938, "", "", 1, 0},
             {64000, 1, 1320, 1936, "", "", 0, -1},
             {600000, 1, 1320, 1936, "", ""},
             {700000, 0, 0, 0, "", ""},
             {900000, 0, 0, 0, "", ""},
         }},
        {"one finger rests: left held, dragged, released by the lift",
         {
             {0, 1, 1000, 2000, "", ""},
             {499999, 1, 1000, 2000, "", ""},
             {500000, 1, 1000, 2000, "L", "L"},
             {516000, 1, 1000, 1700, "L", "", 0, -4},
             {532000, 1, 1000, 1680, "L", "", 0, -1},
             {2000000, 1, 1000, 1680, "L", ""},
             {2016000, 0, 0, 0, "", "L"},
             {2200000, 0, 0, 0, "", ""},
         }},
        {"a second finger touches and one lifts: middle click, then nothing more",
         {
             {0, 1, 1000, 2000, "", ""},
             {100000, 2, 1000, 2000, "", ""},
             {200000, 1, 1000, 2000, "M", "M"},
             {299999, 1, 1000, 2000, "M", ""},
             {300000, 1, 1000, 2000, "", "M"},
             {1000000, 1, 1000, 2000, "", ""},
             {1100000, 0, 0, 0, "", ""},
             {1300000, 0, 0, 0, "", ""},
         }},
        {"two fingers lift together: left click",
         {
             {0, 1, 1000, 2000, "", ""},
             {50000, 2, 1000, 2000, "", ""},
             {150000, 0, 0, 0, "L", "L"},
             {250000, 0, 0, 0, "", "L"},
         }},
        {"two fingers lift together after a move: nothing",
         {
             {0, 1, 1000, 2000, "", ""},
             {16000, 1, 1300, 2000, "", "", 4, 0},
             {32000, 2, 1300, 2000, "", ""},
             {48000, 0, 0, 0, "", ""},
             {200000, 0, 0, 0, "", ""},
         }},
        {"two fingers rest: middle held while fingers are left",
         {
             {0, 1, 1000, 2000, "", ""},
             {100000, 2, 1000, 2000, "", ""},
             {599999, 2, 1000, 2000, "", ""},
             {600000, 2, 1000, 2000, "M", "M"},
             {700000, 1, 1000, 2000, "M", ""},
             {900000, 0, 0, 0, "", "M"},
         }},
        {"a third finger releases the middle button and starts the wait for the right",
         {
             {0, 1, 1000, 2000, "", ""},
             {100000, 2, 1000, 2000, "", ""},
             {600000, 2, 1000, 2000, "M", "M"},
             {700000, 3, 1000, 2000, "", "M"},
             {1199999, 3, 1000, 2000, "", ""},
             {1200000, 3, 1000, 2000, "R", "R"},
             {1300000, 2, 1000, 2000, "R", ""},
             {1400000, 0, 0, 0, "", "R"},
         }},
        {"three fingers, one lifts: right click",
         {
             {0, 1, 1000, 2000, "", ""},
             {10000, 2, 1000, 2000, "", ""},
             {20000, 3, 1000, 2000, "", ""},
             {100000, 2, 1000, 2000, "R", "R"},
             {200000, 2, 1000, 2000, "", "R"},
             {300000, 0, 0, 0, "", ""},
         }},
        {"three fingers at once rest: right held until all lift",
         {
             {0, 3, 1000, 2000, "", ""},
             {499999, 3, 1000, 2000, "", ""},
             {500000, 3, 1000, 2000, "R", "R"},
             {600000, 1, 1000, 2000, "R", ""},
             {700000, 0, 0, 0, "", "R"},
         }},
        {"each added finger starts the wait again",
         {
             {0, 1, 1000, 2000, "", ""},
             {400000, 2, 1000, 2000, "", ""},
             {500000, 2, 1000, 2000, "", ""},
             {899999, 2, 1000, 2000, "", ""},
             {900000, 2, 1000, 2000, "M", "M"},
             {1000000, 0, 0, 0, "", "M"},
         }},
        {"a second finger taps while the first drags: middle click, the drag goes on",
         {
             {0, 1, 1000, 2000, "", ""},
             {16000, 1, 1300, 2000, "", "", 4, 0},
             {32000, 2, 1400, 2000, "", ""},
             {48000, 1, 1450, 2000, "M", "M"},
             // The lift set a new anchor without the old remainder.
             {64000, 1, 1470, 2000, "M", "", 0, 0},
             {80000, 1, 1514, 2000, "M", "", 1, 0},
             {148000, 1, 1578, 2000, "", "M", 1, 0},
             {164000, 0, 0, 0, "", ""},
             {400000, 0, 0, 0, "", ""},
         }},
    });
}

TEST_F(Touchpad, Timers)
{
    play_all({
        {"a tap's button is down 99999 us after the lift and up at 100000",
         {
             {0, 1, 1000, 2000, "", ""},
             {50000, 0, 0, 0, "L", "L"},
             {149999, 0, 0, 0, "L", ""},
             {150000, 0, 0, 0, "", "L"},
         }},
        {"a touch before then releases it at once and can tap again",
         {
             {0, 1, 1000, 2000, "", ""},
             {100000, 0, 0, 0, "L", "L"},
             {199999, 1, 1000, 2000, "", "L"},
             {250000, 0, 0, 0, "L", "L"},
             {350000, 0, 0, 0, "", "L"},
         }},
        {"resting 499999 us and lifting taps",
         {
             {0, 1, 1000, 2000, "", ""},
             {499999, 0, 0, 0, "L", "L"},
             {599998, 0, 0, 0, "L", ""},
             {599999, 0, 0, 0, "", "L"},
         }},
        {"resting 500000 us holds, and the lift only releases",
         {
             {0, 1, 1000, 2000, "", ""},
             {500000, 1, 1000, 2000, "L", "L"},
             {500001, 0, 0, 0, "", "L"},
             {700000, 0, 0, 0, "", ""},
         }},
        {"a clock reading 0 at the touch makes neither a hold nor a tap",
         {
             {ZERO_CLOCK, 1, 1000, 2000, "", ""},
             {600000, 1, 1000, 2000, "", ""},
             {2000000, 1, 1000, 2000, "", ""},
             {2100000, 0, 0, 0, "", ""},
             {2300000, 0, 0, 0, "", ""},
         }},
        {"a clock reading 0 at the lift still lets the tap's button go",
         {
             {0, 1, 1000, 2000, "", ""},
             {ZERO_CLOCK, 0, 0, 0, "L", "L"},
             {ZERO_CLOCK, 0, 0, 0, "L", ""},
             {50000, 0, 0, 0, "", "L"},
         }},
        {"after a touch at clock 0 an added finger arms the tap again",
         {
             {ZERO_CLOCK, 1, 1000, 2000, "", ""},
             {1000000, 2, 1000, 2000, "", ""},
             {1100000, 1, 1000, 2000, "M", "M"},
             {1200000, 0, 0, 0, "", "M"},
         }},
        {"the clock jumps back after a tap: released 100000 us after the press",
         {
             {0, 1, 1000, 2000, "", ""},
             {100000, 0, 0, 0, "L", "L"},
             {-5000000, 0, 0, 0, "L", ""},
             {199999, 0, 0, 0, "L", ""},
             {200000, 0, 0, 0, "", "L"},
         }},
        {"the clock jumps back before the lift: the tap counts from the lift",
         {
             {0, 1, 1000, 2000, "", ""},
             {-10, 0, 0, 0, "L", "L"},
             {99989, 0, 0, 0, "L", ""},
             {99990, 0, 0, 0, "", "L"},
         }},
        {"the clock jumps back during a rest: the hold waits for 500000 us after the touch",
         {
             {0, 1, 1000, 2000, "", ""},
             {-1000000, 1, 1000, 2000, "", ""},
             {499999, 1, 1000, 2000, "", ""},
             {500000, 1, 1000, 2000, "L", "L"},
             {-1000000, 0, 0, 0, "", "L"},
         }},
    });
}

// Motion of the first touch: the threshold, whole pixels of 64 units and
// remainders that keep the sign of the motion.
TEST_F(Touchpad, Motion)
{
    play_all({
        {"255 units move nothing; 256 in one axis jumps, then every change counts",
         {
             {0, 1, 1000, 1000, "", ""},
             {1, 1, 1255, 1255, "", ""},
             {2, 1, 745, 745, "", ""},
             {3, 1, 1256, 1255, "", "", 4, 3},
             {4, 1, 1257, 1255, "", ""},
             {5, 1, 1257, 1256, "", "", 0, 1},
         }},
        {"256 units up",
         {
             {0, 1, 1000, 1000, "", ""},
             {1, 1, 1000, 744, "", "", 0, -4},
         }},
        {"300 units leave 44, 20 more make a pixel and leave 0",
         {
             {0, 1, 0, 0, "", ""},
             {1, 1, 300, 0, "", "", 4, 0},
             {2, 1, 320, 0, "", "", 1, 0},
             {3, 1, 383, 0, "", ""},
             {4, 1, 384, 0, "", "", 1, 0},
         }},
        {"-300 units leave -44, which later motion adds to",
         {
             {0, 1, 0, 0, "", ""},
             {1, 1, -300, -300, "", "", -4, -4},
             {2, 1, -200, -300, "", ""},
             {3, 1, -192, -320, "", "", 1, -1},
         }},
        {"full-scale jumps of the coordinates",
         {
             {0, 1, -32768, 0, "", ""},
             {1, 1, 32767, 0, "", "", 1023, 0},
             {2, 1, -32768, 0, "", "", -1023, 0},
         }},
        {"two fingers never move the cursor, the lift sets a new anchor",
         {
             {0, 2, 0, 0, "", ""},
             {1, 2, 5000, 5000, "", ""},
             {2, 1, 5000, 5000, "M", "M"},
             {3, 1, 5255, 5000, "M", ""},
             {4, 1, 5256, 5000, "M", "", 4, 0},
         }},
    });
}

// Presses and releases are recorded at the position current in the step:
// the truncated start for a lift, the moved one after motion, unclamped.
TEST_F(Touchpad, ButtonPositions)
{
    struct Case {
        float start_x;
        float press_x, release_x, stored_x;
    } cases[] = {
        {100.0f, 104, 105, 105},
        {625.75f, 629, 630, 630},
        // The first move is stored clamped, and the next frame starts there.
        {629.5f, 630, 631, 630},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start_x);
        retro.ctx.input.mouse.pos = nk_vec2(c.start_x, 100.5f);
        auto step = [&](int64_t t, int fingers, int16_t px) {
            touch(fingers, px, 0);
            at(t);
            frame();
        };
        step(0, 1, 0);
        step(16000, 1, 256);
        step(32000, 2, 256);
        step(48000, 1, 256);
        EXPECT_TRUE(button(NK_BUTTON_MIDDLE).down);
        EXPECT_EQ(button(NK_BUTTON_MIDDLE).clicked_pos.x, c.press_x);
        EXPECT_EQ(button(NK_BUTTON_MIDDLE).clicked_pos.y, 100);
        step(148000, 1, 320);
        EXPECT_FALSE(button(NK_BUTTON_MIDDLE).down);
        EXPECT_EQ(button(NK_BUTTON_MIDDLE).clicked_pos.x, c.release_x);
        EXPECT_EQ(retro.ctx.input.mouse.pos.x, c.stored_x);
        settle();
    }
}

// Index 0 gives the coordinates; index 1 is asked only while 0 is pressed
// and index 2 only while 1 is; any non-zero answer is pressed. The finger
// count shows in the button that a rest holds.
TEST_F(Touchpad, FingerCount)
{
    struct Case {
        int16_t p0, p1, p2;
        std::vector<std::string> asked;
        const char *held;
    } cases[] = {
        {0, 1, 1, {"p0", "x0", "y0", "clock"}, ""},
        {1, 0, 1, {"p0", "x0", "y0", "clock", "p1"}, "L"},
        {-1, 32767, 0, {"p0", "x0", "y0", "clock", "p1", "p2"}, "M"},
        {-32768, 1, 2, {"p0", "x0", "y0", "clock", "p1", "p2"}, "R"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << " " << c.p1 << " " << c.p2);
        touch(0, 100, 100);
        host.pressed[0] = c.p0;
        host.pressed[1] = c.p1;
        host.pressed[2] = c.p2;
        at(0);
        frame();
        EXPECT_EQ(host.asked, c.asked);
        at(500000);
        frame();
        EXPECT_EQ(host.asked, c.asked);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(button(b).down != 0, std::strchr(c.held, "LMR"[b]) != nullptr) << b;
        settle();
    }
}

// Other modes leave the touchpad's state alone: a pending tap survives them,
// and a button they released is not pressed or released again.
TEST_F(Touchpad, StateSurvivesModeChanges)
{
    struct Step {
        int mode;
        Frame f;
    };
    const std::vector<Step> steps = {
        {2, {0, 1, 0, 0, "", ""}},
        {1, {100000, 1, 0, 0, "", ""}},
        {0, {150000, 0, 0, 0, "", ""}},
        {2, {200000, 0, 0, 0, "L", "L"}},
        {1, {250000, 0, 0, 0, "", "L"}},
        // The touchpad's own release of its record changes nothing.
        {2, {300000, 0, 0, 0, "", ""}},
        {2, {400000, 1, 0, 0, "", ""}},
        {2, {900000, 1, 0, 0, "L", "L"}},
        {1, {950000, 1, 0, 0, "", "L"}},
        {2, {1000000, 1, 0, 0, "", ""}},
        {2, {1100000, 0, 0, 0, "", ""}},
        {2, {1700000, 0, 0, 0, "", ""}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << " mode " << steps[i].mode);
        inp_mousemode = steps[i].mode;
        // Mode 0 maps the pointer to a position, so only the buttons are compared.
        const Frame &f = steps[i].f;
        touch(f.fingers, f.px, f.py);
        at(f.t);
        frame();
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(button(b).down != 0, std::strchr(f.down, "LMR"[b]) != nullptr) << b;
            EXPECT_EQ(button(b).clicked, std::strchr(f.changed, "LMR"[b]) ? 1u : 0u) << b;
        }
    }
}

// Random presses on all three indices with garbage coordinates and a clock
// that sometimes runs backwards: the position stays whole and in bounds,
// and the touchpad holds at most one button, changing each at most once a frame.
TEST_F(Touchpad, GarbageInputStaysWithinLimits)
{
    std::mt19937 rng(7);
    const int16_t extremes[] = {-32768, -32767, -256, -1, 0, 1, 255, 256, 32767};
    auto value = [&]() -> int16_t {
        if (rng() % 2)
            return extremes[rng() % std::size(extremes)];
        return static_cast<int16_t>(rng() & 0xFFFF);
    };
    int64_t t = 0;
    for (int f = 0; f < 20000; ++f) {
        for (int i = 0; i < 3; ++i) {
            host.pressed[i] = rng() % 3 == 0 ? 0 : value();
            host.x[i] = value();
            host.y[i] = value();
        }
        if (rng() % 20 == 0)
            t -= rng() % 1000000;
        else
            t += rng() % 200000;
        at(t);
        frame();

        const nk_mouse &m = retro.ctx.input.mouse;
        ASSERT_TRUE(m.pos.x >= 0 && m.pos.x <= 630 && m.pos.y >= 0 && m.pos.y <= 479)
            << "frame " << f << ": " << m.pos.x << "," << m.pos.y;
        ASSERT_EQ(m.pos.x, std::trunc(m.pos.x));
        ASSERT_EQ(m.pos.y, std::trunc(m.pos.y));
        ASSERT_LE(std::fabs(m.delta.x), 1024.0f);
        ASSERT_LE(std::fabs(m.delta.y), 1024.0f);
        int down = 0;
        for (int b = 0; b < 3; ++b) {
            ASSERT_LE(button(b).clicked, 1u) << "frame " << f;
            down += button(b).down != 0;
        }
        ASSERT_LE(down, 1) << "frame " << f;
    }
}

}  // namespace
