/*
 * Runs inp_pointer_step over scripted input for port 0, checks the mouse state it leaves in the
 * Nuklear context, and separately checks the table of input descriptors. A test picks
 * inp_mousemode, fills the global input table and calls frame(); queries made through
 * input_state_cb land in answer(), and the outcome is read from retro.ctx.input.mouse. The cursor
 * position and the held buttons carry over from one frame to the next, so a case that depends on
 * them has to set them up first. The fixture replaces process-wide globals and puts the old values
 * back after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "core/state.h"
#include "gui/context.h"
#include "input/descriptors.h"
#include "input/pointer.h"

namespace {

// One control of port 0 as the host numbers it.
struct Control {
    unsigned device;
    unsigned index;
    unsigned id;
    // Ordering by device, then index, then id lets a Control be the key of the answers map;
    // controls that differ in a single field stay separate entries.
    bool operator<(const Control &o) const
    {
        return std::tie(device, index, id) < std::tie(o.device, o.index, o.id);
    }
    // Memberwise equality, which std::count needs to find a control among the recorded questions.
    bool operator==(const Control &o) const = default;
};

const Control MOUSE_X{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X};
const Control MOUSE_Y{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y};
const Control MOUSE_LEFT{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT};
const Control MOUSE_RIGHT{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_RIGHT};
const Control MOUSE_MIDDLE{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_MIDDLE};
const Control WHEEL_UP{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_WHEELUP};
const Control WHEEL_DOWN{RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_WHEELDOWN};
const Control POINTER_X{RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X};
const Control POINTER_Y{RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y};
const Control PAD_LEFT{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT};
const Control PAD_UP{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP};
const Control PAD_DOWN{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN};
const Control PAD_RIGHT{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT};
const Control PAD_L{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L};
const Control PAD_R{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R};
const Control PAD_L2{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L2};
const Control PAD_R2{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R2};
const Control PAD_X{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X};
const Control PAD_Y{RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y};
// For the analog device the index selects the stick and the id the axis, so LEFT_X and RIGHT_X
// differ in the index alone.
const Control LEFT_X{RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X};
const Control LEFT_Y{RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y};
const Control RIGHT_X{RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X};
const Control RIGHT_Y{RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y};

struct Setting {
    Control control;
    int16_t value;
};

// The host's answers for this frame; every question is recorded.
struct InputTable {
    // A control without an entry answers 0, so a case lists just what is held or moved.
    std::map<Control, int16_t> answers;
    std::vector<Control> asked;
    // Stays set once a port other than 0 is asked: frame() empties the list of questions but not
    // this flag, so one check covers the frames before it too. SetUp clears it.
    bool other_port = false;
};
InputTable input;

int16_t answer(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0)
        input.other_port = true;
    const Control c{device, index, id};
    // Recorded before the lookup, so questions about controls without a scripted value are counted
    // as well.
    input.asked.push_back(c);
    auto it = input.answers.find(c);
    return it == input.answers.end() ? 0 : it->second;
}

class Pointer : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything that can fail. If gui_create() fails, GoogleTest skips the test
        // body but still runs TearDown, which needs these values to restore the globals for later
        // tests.
        saved_av = av;
        saved_cb = input_state_cb;
        saved_mode = inp_mousemode;
        input = InputTable{};
        input_state_cb = answer;
        size(640, 480);
        ASSERT_TRUE(gui_create());
    }
    void TearDown() override
    {
        gui_release_context();
        gui_release_font();
        av = saved_av;
        input_state_cb = saved_cb;
        inp_mousemode = saved_mode;
    }

    static void size(unsigned w, unsigned h)
    {
        av.base_width = w;
        av.base_height = h;
    }
    // Writes the position directly, so no motion is recorded. nk_input_begin copies it as the
    // previous position, and the next frame's motion is counted from there.
    static void place(float x, float y) { retro.ctx.input.mouse.pos = nk_vec2(x, y); }
    // Replaces the whole table: a control left out of the new list is released or back at rest,
    // whatever the previous call held.
    static void hold(std::initializer_list<Setting> settings)
    {
        input.answers.clear();
        for (const Setting &s : settings)
            input.answers[s.control] = s.value;
    }
    // One input frame. nk_input_begin zeroes the motion, the scroll and the click counts, so after
    // the call these describe this frame alone, while the position and the down flags persist. The
    // recorded questions are emptied first for the same reason.
    static void frame()
    {
        input.asked.clear();
        nk_input_begin(&retro.ctx);
        inp_pointer_step();
        nk_input_end(&retro.ctx);
    }

    // The touchpad keeps what earlier tests left (a resting finger, a tap
    // not yet released) at clock readings unknown here. Four frames with no
    // finger, a quarter of the clock's 64-bit range apart: the lift and any
    // tap's release, whose time is measured as the clock wraps, happen in one
    // of them whatever the readings were.
    static inline uint64_t settle_now;
    // A plain function pointer carries no state, so the reading lives in a static member. It is
    // kept unsigned, where the additions wrap by definition, and turned into the signed clock type
    // only here.
    static retro_time_t settle_clock() { return static_cast<retro_time_t>(settle_now); }
    // On return mode 2 is still selected and the table is empty, so a test sets its own input
    // after this call.
    static void settle_touchpad()
    {
        const retro_perf_get_time_usec_t clock = time_cb;
        time_cb = settle_clock;
        inp_mousemode = 2;
        hold({});
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Advanced before the frame, so that each frame sees a new reading. Four steps of 2^62
            // add up to 2^64, which brings settle_now back to the value it had at the start.
            settle_now += uint64_t{1} << 62;
            frame();
        }
        time_cb = clock;
    }

    static const nk_mouse &mouse() { return retro.ctx.input.mouse; }
    static const nk_mouse_button &button(nk_buttons b) { return retro.ctx.input.mouse.buttons[b]; }

    av_info saved_av{};
    retro_input_state_t saved_cb = nullptr;
    int saved_mode = 0;
};

// The host's -32767..32767 maps onto 0..W (and 0..H); the stored position is
// clamped, the press is recorded where the mapping put it.
TEST_F(Pointer, AbsoluteMapping)
{
    // The expected press is (p + 32767) * W / 65534 with the fraction dropped: 32766 on 640
    // columns gives 65533 * 640 / 65534 = 639, and 0 on 257 columns gives 128.5, so 128. For
    // -32768 the sum is -1; in unsigned 32-bit arithmetic the product is 2^32 - 640, and dividing
    // by 65534 gives 65537. The stored position is then cut to W - 10 and H - 1, here 630 and 479.
    struct Case {
        unsigned w, h;
        int16_t px, py;
        float click_x, click_y;  // before the clamp
        float x, y;              // stored
    } cases[] = {
        {640, 480, -32767, -32767, 0, 0, 0, 0},
        {640, 480, 0, 0, 320, 240, 320, 240},
        {640, 480, 32767, 32767, 640, 480, 630, 479},
        {640, 480, 32766, 32766, 639, 479, 630, 479},
        {640, 480, -32766, -32766, 0, 0, 0, 0},
        // Outside the documented range: wraps to far right and bottom, not to 0.
        {640, 480, -32768, -32768, 65537, 65537, 630, 479},
        {256, 256, 0, 0, 128, 128, 128, 128},
        {257, 257, 0, 0, 128, 128, 128, 128},
        {2048, 2048, 32766, -32766, 2047, 0, 2038, 0},
        {2048, 2048, -32768, 32767, 65537, 2048, 2038, 2047},
    };
    inp_mousemode = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.px << "," << c.py);
        size(c.w, c.h);
        place(250, 165);
        hold({});
        frame();  // release the button so the next press records its position
        hold({{POINTER_X, c.px}, {POINTER_Y, c.py}, {MOUSE_LEFT, 1}});
        frame();
        EXPECT_EQ(button(NK_BUTTON_LEFT).clicked_pos.x, c.click_x);
        EXPECT_EQ(button(NK_BUTTON_LEFT).clicked_pos.y, c.click_y);
        EXPECT_EQ(mouse().pos.x, c.x);
        EXPECT_EQ(mouse().pos.y, c.y);
    }
}

// In absolute mode the motion is the mouse's own, whatever the pointer does.
TEST_F(Pointer, AbsoluteMotionIsMouseMotion)
{
    inp_mousemode = 0;
    place(100, 100);
    // The pointer takes the cursor from (100, 100) to the top right, yet the motion must be the
    // mouse's -7 and 3. The right stick and the d-pad are held because in mode 1 they would add 10
    // and 5 to the horizontal motion.
    hold({{POINTER_X, 32767}, {POINTER_Y, -32767}, {MOUSE_X, -7}, {MOUSE_Y, 3}, {RIGHT_X, 32767}, {PAD_RIGHT, 1}});
    frame();
    EXPECT_EQ(mouse().pos.x, 630);
    EXPECT_EQ(mouse().pos.y, 0);
    EXPECT_EQ(mouse().delta.x, -7);
    EXPECT_EQ(mouse().delta.y, 3);
}

// Mode 1 sums sticks, d-pad and mouse into one relative motion, then applies the slow and fast
// buttons.
TEST_F(Pointer, VirtualMouseMotion)
{
    // A stick value beyond 4000 either way counts as value / 3000, cut toward zero: 4001 gives 1,
    // 32767 gives 10. The dead zone applies to each stick by itself, so 9000 and -3000 give 3, not
    // 2. A d-pad direction adds 5. Slow halves the sum and cuts it, fast triples it, in that
    // order: 15 becomes 7 and then 21, not 22.
    struct Case {
        const char *what;
        std::vector<Setting> held;
        int dx, dy;
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"dead zone edge", {{LEFT_X, 4000}, {LEFT_Y, -4000}, {RIGHT_X, 4000}, {RIGHT_Y, -4000}}, 0, 0},
        {"just outside the dead zone", {{LEFT_X, 4001}, {LEFT_Y, -4001}}, 1, -1},
        {"right stick past the dead zone", {{RIGHT_X, -4001}, {RIGHT_Y, 4001}}, -1, 1},
        {"truncated toward zero", {{LEFT_X, 5999}, {LEFT_Y, -6000}}, 1, -2},
        {"full deflection", {{LEFT_X, 32767}, {LEFT_Y, -32768}}, 10, -10},
        {"both sticks add", {{LEFT_X, 32767}, {RIGHT_X, 32767}, {LEFT_Y, 9000}, {RIGHT_Y, -3000}}, 20, 3},
        {"d-pad", {{PAD_LEFT, 1}, {PAD_UP, 1}}, -5, -5},
        {"d-pad opposite sides cancel", {{PAD_LEFT, 1}, {PAD_RIGHT, 1}, {PAD_UP, 1}, {PAD_DOWN, -1}}, 0, 0},
        {"mouse motion", {{MOUSE_X, 3}, {MOUSE_Y, -12}}, 3, -12},
        {"stick and d-pad", {{RIGHT_X, 32767}, {PAD_RIGHT, 1}, {PAD_DOWN, 1}}, 15, 5},
        {"slow", {{RIGHT_X, 32767}, {PAD_RIGHT, 1}, {PAD_L2, 1}}, 7, 0},
        {"fast", {{RIGHT_X, 32767}, {PAD_RIGHT, 1}, {PAD_R2, 1}}, 45, 0},
        {"slow then fast", {{RIGHT_X, 32767}, {PAD_RIGHT, 1}, {PAD_L2, 1}, {PAD_R2, 1}}, 21, 0},
        {"slow mouse", {{MOUSE_X, 3}, {MOUSE_Y, -3}, {PAD_L2, 1}}, 1, -1},
        {"slow drops a single unit", {{MOUSE_X, 1}, {MOUSE_Y, -1}, {PAD_L2, 1}, {PAD_R2, 1}}, 0, 0},
    };
    inp_mousemode = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Far enough from the limits that the largest motion, 45, is not clamped, so the position
        // must move by exactly the motion.
        place(300, 200);
        input.answers.clear();
        for (const Setting &s : c.held)
            input.answers[s.control] = s.value;
        frame();
        EXPECT_EQ(mouse().delta.x, c.dx);
        EXPECT_EQ(mouse().delta.y, c.dy);
        EXPECT_EQ(mouse().pos.x, 300 + c.dx);
        EXPECT_EQ(mouse().pos.y, 200 + c.dy);
    }
}

// The position keeps to 0..W-10 and 0..H-1 in whole pixels; the motion and
// the press position are what the devices asked for.
TEST_F(Pointer, ClampKeepsMotionAndPressPosition)
{
    // The press is recorded at the start plus the motion, and only the stored position is limited.
    // From x = 629 the d-pad's 5 gives a press at 634 and a stored 630, while the motion stays 5.
    // When the surface shrinks to 256 columns, a cursor at 630 moves to 246 without any motion
    // being reported.
    struct Case {
        const char *what;
        unsigned w, h;
        float start_x, start_y;
        std::vector<Setting> held;
        float x, y;
        float click_x, click_y;
        float dx, dy;
    } cases[] = {
        {"right and bottom limit", 640, 480, 630, 479, {{RIGHT_X, 32767}, {RIGHT_Y, 32767}}, 630, 479, 640, 489, 10, 10},
        {"left and top limit", 640, 480, 0, 0, {{PAD_LEFT, 1}, {PAD_UP, 1}}, 0, 0, -5, -5, -5, -5},
        {"fractions truncated", 640, 480, 250.75f, 165.5f, {}, 250, 165, 250, 165, 0, 0},
        {"just inside", 640, 480, 629, 478, {{PAD_RIGHT, 1}}, 630, 478, 634, 478, 5, 0},
        {"surface shrank", 256, 256, 630, 479, {}, 246, 255, 630, 479, 0, 0},
    };
    inp_mousemode = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        size(c.w, c.h);
        // An empty frame releases the left button, since Nuklear records a press position only
        // when a button changes state. The start position is placed after it, because this frame
        // would already clamp and truncate it.
        hold({});
        frame();
        place(c.start_x, c.start_y);
        input.answers.clear();
        for (const Setting &s : c.held)
            input.answers[s.control] = s.value;
        // PAD_L belongs to the left button's group and adds no motion, so it supplies the press
        // without disturbing the expected numbers.
        input.answers[PAD_L] = 1;
        frame();
        EXPECT_EQ(mouse().pos.x, c.x);
        EXPECT_EQ(mouse().pos.y, c.y);
        EXPECT_EQ(button(NK_BUTTON_LEFT).clicked_pos.x, c.click_x);
        EXPECT_EQ(button(NK_BUTTON_LEFT).clicked_pos.y, c.click_y);
        EXPECT_EQ(mouse().delta.x, c.dx);
        EXPECT_EQ(mouse().delta.y, c.dy);
    }
}

// Each button follows its group: any control of the group down holds it, and
// passing the press from one control to another is no release.
TEST_F(Pointer, ButtonGroups)
{
    struct Step {
        std::vector<Control> held;
        bool left, middle, right;
        // Nuklear counts each change of the button's state in a frame, a release as well as a
        // press, so 1 marks either and 0 means the button stayed as it was.
        int left_clicks;
    };
    // The left group is MOUSE_LEFT, PAD_L and PAD_Y, the right one MOUSE_RIGHT, PAD_R and PAD_X;
    // MOUSE_MIDDLE is alone. The first three steps hand the left press along its group with one
    // count in all. The steps build on one another, and the last must leave all buttons up because
    // the next mode starts from that state.
    const std::vector<Step> steps = {
        {{MOUSE_LEFT}, true, false, false, 1},
        {{PAD_L}, true, false, false, 0},
        {{PAD_Y, MOUSE_RIGHT}, true, false, true, 0},
        {{PAD_R}, false, false, true, 1},
        {{PAD_X, MOUSE_MIDDLE}, false, true, true, 0},
        {{PAD_L, PAD_Y}, true, false, false, 1},
        {{}, false, false, false, 1},
        {{PAD_L2, PAD_R2, PAD_UP}, false, false, false, 0},
    };
    for (int mode : {0, 1}) {
        inp_mousemode = mode;
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " step " << i);
            input.answers.clear();
            for (const Control &c : steps[i].held)
                input.answers[c] = 1;
            frame();
            EXPECT_EQ(button(NK_BUTTON_LEFT).down, steps[i].left);
            EXPECT_EQ(button(NK_BUTTON_MIDDLE).down, steps[i].middle);
            EXPECT_EQ(button(NK_BUTTON_RIGHT).down, steps[i].right);
            EXPECT_EQ(static_cast<int>(button(NK_BUTTON_LEFT).clicked), steps[i].left_clicks);
        }
    }
}

// A group asks no further once a control answers down, and any non-zero
// answer counts as down.
TEST_F(Pointer, ButtonGroupStopsAtFirstDown)
{
    auto asked = [](const Control &c) {
        return std::count(input.asked.begin(), input.asked.end(), c);
    };
    inp_mousemode = 1;
    // MOUSE_LEFT answers first, so PAD_L and PAD_Y go unasked. MOUSE_RIGHT answers 0, so the right
    // group goes on to PAD_R and stops before PAD_X.
    hold({{MOUSE_LEFT, -1}, {PAD_R, 2}});
    frame();
    EXPECT_TRUE(button(NK_BUTTON_LEFT).down);
    EXPECT_TRUE(button(NK_BUTTON_RIGHT).down);
    EXPECT_EQ(asked(PAD_L), 0);
    EXPECT_EQ(asked(PAD_Y), 0);
    EXPECT_EQ(asked(MOUSE_RIGHT), 1);
    EXPECT_EQ(asked(PAD_X), 0);
    // With nothing down no group can stop early, so each control must be asked exactly once.
    hold({});
    frame();
    for (const Control &c : {MOUSE_LEFT, PAD_L, PAD_Y, MOUSE_MIDDLE, MOUSE_RIGHT, PAD_R, PAD_X})
        EXPECT_EQ(asked(c), 1);
}

// A button held from before (by the touchpad) is released in the first frame
// of modes 0 and 1 unless a control of its group is down.
TEST_F(Pointer, ButtonsFromElsewhereAreReleased)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        inp_mousemode = mode;
        // Pressed directly in the context, outside a frame, so no control accounts for these
        // buttons. PAD_X then keeps the right one down and the other two must be let go.
        for (nk_buttons b : {NK_BUTTON_LEFT, NK_BUTTON_MIDDLE, NK_BUTTON_RIGHT})
            nk_input_button(&retro.ctx, b, 1, 1, 1);
        hold({{PAD_X, 1}});
        frame();
        EXPECT_FALSE(button(NK_BUTTON_LEFT).down);
        EXPECT_FALSE(button(NK_BUTTON_MIDDLE).down);
        EXPECT_TRUE(button(NK_BUTTON_RIGHT).down);
    }
}

// The scroll is the up answer minus the down answer, the same in the three modes. The last case,
// 32767 - (-32768) = 65535, fails if the difference is squeezed into 16 bits.
TEST_F(Pointer, Wheel)
{
    struct Case {
        int16_t up, down;
        float scroll;
    } cases[] = {
        {0, 0, 0}, {1, 0, 1}, {0, 1, -1}, {1, 1, 0}, {32767, 0, 32767}, {0, 32767, -32767}, {32767, -32768, 65535},
    };
    for (int mode : {0, 1, 2}) {
        inp_mousemode = mode;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " up " << c.up << " down " << c.down);
            hold({{WHEEL_UP, c.up}, {WHEEL_DOWN, c.down}});
            frame();
            EXPECT_EQ(mouse().scroll_delta.x, 0);
            EXPECT_EQ(mouse().scroll_delta.y, c.scroll);
        }
    }
}

// With no touch the touchpad moves nothing and leaves the buttons alone; the
// clamp and the wheel still apply, and no mouse or joypad is asked.
TEST_F(Pointer, TouchpadModeWithoutTouch)
{
    settle_touchpad();
    // Pressed after settling, so that the frames run there cannot affect it. It must still be down
    // after a touchless frame, whereas modes 0 and 1 would release it.
    nk_input_button(&retro.ctx, NK_BUTTON_MIDDLE, 5, 5, 1);
    size(300, 300);
    place(400.5f, 120.25f);
    hold({{MOUSE_X, 9}, {MOUSE_LEFT, 1}, {PAD_RIGHT, 1}, {RIGHT_X, 32767}, {WHEEL_UP, 2}});
    frame();
    EXPECT_EQ(mouse().pos.x, 290);
    EXPECT_EQ(mouse().pos.y, 120);
    EXPECT_EQ(mouse().delta.x, 0);
    EXPECT_EQ(mouse().delta.y, 0);
    EXPECT_TRUE(button(NK_BUTTON_MIDDLE).down);
    EXPECT_FALSE(button(NK_BUTTON_LEFT).down);
    EXPECT_EQ(mouse().scroll_delta.y, 2);
    // The wheel is read from the mouse device, so the device as a whole cannot be ruled out; the
    // joypad is, and of the mouse its horizontal motion.
    for (const Control &c : input.asked)
        EXPECT_NE(c.device, static_cast<unsigned>(RETRO_DEVICE_JOYPAD));
    EXPECT_EQ(std::count(input.asked.begin(), input.asked.end(), MOUSE_X), 0);
}

// Random frames with full-scale and out-of-range answers: the position stays
// a whole number within its limits, also when the surface size changes.
TEST_F(Pointer, RandomInputStaysWithinLimits)
{
    // The fixed seed makes a failing frame come up again on the next run.
    std::mt19937 rng(20240611);
    const int16_t extremes[] = {-32768, -32767, -4001, -4000, 0, 4000, 4001, 32767};
    // Half of the values sit on the edges of the dead zone and of the 16-bit range, which uniform
    // values would seldom hit; the rest cover all 16 bits.
    auto axis = [&]() -> int16_t {
        if (rng() % 2)
            return extremes[rng() % std::size(extremes)];
        return static_cast<int16_t>(rng() & 0xFFFF);
    };
    auto pressed = [&]() -> int16_t { return rng() % 3 == 0 ? static_cast<int16_t>(rng() % 2 ? 1 : -1) : 0; };
    const Control buttons[] = {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE, PAD_LEFT, PAD_UP, PAD_DOWN, PAD_RIGHT,
                               PAD_L, PAD_R, PAD_L2, PAD_R2, PAD_X, PAD_Y};
    const Control axes[] = {MOUSE_X, MOUSE_Y, POINTER_X, POINTER_Y, LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y};
    const int16_t wheel[] = {0, 1, 32767, -32767, -32768};

    for (int mode : {0, 1}) {
        inp_mousemode = mode;
        size(640, 480);
        place(250, 165);
        for (int f = 0; f < 10000; ++f) {
            // Every 500th frame picks a width and height from 256 to 2048. A cursor near the far
            // edge of a large surface may then lie outside the new one and has to be back inside
            // within this same frame.
            if (f % 500 == 499)
                size(256 + rng() % (2048 - 256 + 1), 256 + rng() % (2048 - 256 + 1));
            input.answers.clear();
            for (const Control &c : axes)
                input.answers[c] = axis();
            for (const Control &c : buttons)
                input.answers[c] = pressed();
            input.answers[WHEEL_UP] = wheel[rng() % std::size(wheel)];
            input.answers[WHEEL_DOWN] = wheel[rng() % std::size(wheel)];
            frame();

            const struct nk_vec2 pos = mouse().pos;
            const float max_x = static_cast<float>(av.base_width - 10);
            const float max_y = static_cast<float>(av.base_height - 1);
            ASSERT_TRUE(pos.x >= 0 && pos.x <= max_x && pos.y >= 0 && pos.y <= max_y)
                << "mode " << mode << " frame " << f << ": " << pos.x << "," << pos.y;
            ASSERT_EQ(pos.x, std::trunc(pos.x));
            ASSERT_EQ(pos.y, std::trunc(pos.y));
            // In mode 0 the motion equals the mouse's answers. In mode 1 it also mixes in sticks,
            // d-pad and speed buttons, so no single answer can be compared with it.
            if (mode == 0) {
                ASSERT_EQ(mouse().delta.x, input.answers[MOUSE_X]);
                ASSERT_EQ(mouse().delta.y, input.answers[MOUSE_Y]);
            }
            ASSERT_FALSE(input.other_port);
        }
    }
}

// The descriptors are compared with literal numbers, so a changed constant or a swapped row shows
// up. The labels match the button groups tested above: ids 10 and 1 (L and Y) for the left click,
// 11 and 9 (R and X) for the right.
TEST(InputDescriptors, RowsAndEnd)
{
    const struct {
        unsigned device, index, id;
        const char *description;
    } expected[] = {
        {1, 0, 6, "Left"},
        {1, 0, 4, "Up"},
        {1, 0, 5, "Down"},
        {1, 0, 7, "Right"},
        {1, 0, 10, "Mouse Left Click"},
        {1, 0, 11, "Mouse Right Click"},
        {1, 0, 12, "Mouse Slow"},
        {1, 0, 13, "Mouse Fast"},
        {1, 0, 1, "Mouse Left Click"},
        {1, 0, 9, "Mouse Right Click"},
        {5, 0, 0, "Mouse Horizontal L"},
        {5, 0, 1, "Mouse Vertical L"},
        {5, 1, 0, "Mouse Horizontal R"},
        {5, 1, 1, "Mouse Vertical R"},
    };
    // One row more than the labels, for the all-zero row with a null description that ends the
    // list for the host.
    static_assert(std::size(expected) + 1 == INP_INPUT_DESCRIPTOR_ROWS);

    // The extra row lies just past what the function may write. All rows start filled with a
    // non-zero pattern, so a field left unset, including those of the end row, cannot pass for a
    // zero, and a write beyond the table changes the canary.
    retro_input_descriptor rows[INP_INPUT_DESCRIPTOR_ROWS + 1];
    memset(rows, 0xA5, sizeof(rows));
    const retro_input_descriptor canary = rows[INP_INPUT_DESCRIPTOR_ROWS];
    inp_fill_input_descriptors(rows);

    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rows[i].port, 0u);
        EXPECT_EQ(rows[i].device, expected[i].device);
        EXPECT_EQ(rows[i].index, expected[i].index);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_STREQ(rows[i].description, expected[i].description);
    }
    const retro_input_descriptor &end = rows[std::size(expected)];
    EXPECT_EQ(end.port | end.device | end.index | end.id, 0u);
    EXPECT_EQ(end.description, nullptr);
    EXPECT_EQ(memcmp(&rows[INP_INPUT_DESCRIPTOR_ROWS], &canary, sizeof(canary)), 0);
}

}  // namespace
