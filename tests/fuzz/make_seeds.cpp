// Writes the fuzz targets' seed corpora: for the host target one script per
// kind of session a host can have with the core, for the GUI target one per
// kind of thing a person does at the window, so the fuzzers start from
// inputs that reach every part of it. Usage: kelvane_fuzz_seeds HOST_DIR
// GUI_DIR. The checked-in corpora are this program's output; a test keeps
// them the same.
#include <cstdio>
#include <string>
#include <vector>

#include "core/retro_abi.h"
#include "gui_script.h"
#include "host_script.h"

using namespace host_script;

namespace {

struct Seed : Writer {
    unsigned width = 640;
    unsigned height = 480;

    static int16_t host_coord(int p, unsigned n) { return static_cast<int16_t>(p * 65534 / static_cast<int>(n) - 32767); }

    void start()
    {
        op(OP_INIT);
        load();
    }
    // Mouse mode 0 asks mouse x and y, the pointer's x and y, then the left
    // button; the rest of the frame reads zero.
    void pointer_frame(int x, int y, bool left, Clock clock = CLOCK_KEEP, int64_t clock_arg = 0)
    {
        run({0, 0, host_coord(x, width), host_coord(y, height), static_cast<int16_t>(left)}, FILL_ZERO, clock,
            clock_arg);
    }
    void click(int x, int y)
    {
        pointer_frame(x, y, true);
        pointer_frame(x, y, false);
    }
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c) {
            key(true, static_cast<unsigned char>(*c), static_cast<unsigned char>(*c));
            key(false, static_cast<unsigned char>(*c));
            run();
        }
    }
    // Clicks a property's value, replaces it and presses Return.
    void edit_property(int x, int y, const char *text)
    {
        click(x, y);
        for (int i = 0; i < 6; ++i) {
            key(true, 8);
            key(false, 8);
            run();
        }
        type(text);
        key(true, 13);
        key(false, 13);
        run();
        run();
    }
    // Mouse mode 2: finger 0's press and position; further fingers are asked
    // only while the one before is down.
    void touch_frame(int fingers, int x, int y, int64_t step_ms)
    {
        std::vector<int16_t> a = {static_cast<int16_t>(fingers > 0), host_coord(x, width), host_coord(y, height)};
        if (fingers > 0)
            a.push_back(static_cast<int16_t>(fingers > 1));
        if (fingers > 1)
            a.push_back(static_cast<int16_t>(fingers > 2));
        run(a, FILL_ZERO, CLOCK_STEP, step_ms);
    }
};

// Places in the default 640 x 480 window.
constexpr int HEADER_X = 250;
constexpr int INPUT_STATE_HEADER_Y = 343;
constexpr int COMBO_X = 300, COMBO_Y = 46;
constexpr int COMBO_ITEM_X = 200, VIRTUAL_ITEM_Y = 105, TOUCHPAD_ITEM_Y = 134;
constexpr int VALUE_X = 460, WIDTH_Y = 96, HEIGHT_Y = 125, PAR_Y = 183, FPS_Y = 290, RATE_Y = 319;
constexpr int INC_X = 486, DEC_X = 39;
constexpr int DAR_OPTION_X = 310, OPTION_Y = 153;
constexpr int RESET_X = 260, RESET_Y = 241;

Seed lifecycle()
{
    Seed s;
    s.start();
    s.run();
    s.run();
    s.op(OP_AV_INFO);
    s.op(OP_UNLOAD);
    s.load(true);
    s.run();
    s.op(OP_UNLOAD);
    s.op(OP_DEINIT);
    s.op(OP_SET_ENVIRONMENT);
    s.op(OP_INIT);
    s.load();
    for (unsigned which = 0; which < 10; ++which)
        s.calls(which, which, 1);
    s.run();
    return s;
}

Seed refusals()
{
    Seed s;
    s.answers(1u << 0);  // the pixel format
    s.start();
    s.run();
    s.load();
    s.answers(0);
    s.load();
    s.run();
    s.op(OP_UNLOAD);
    s.op(OP_DEINIT);
    // No log or clock, and every report refused.
    s.answers((1u << 5) | (1u << 6) | (1u << 7) | (1u << 9) | (1u << 3));
    s.start();
    s.run();
    s.edit_property(VALUE_X, FPS_Y, "30");
    s.op(OP_UNLOAD);
    s.op(OP_DEINIT);
    s.answers(LOG_WITHOUT_FUNCTION | PERF_WITHOUT_CLOCK | (1u << 2));
    s.start();
    s.key(true, 49);
    s.run();
    return s;
}

Seed input_state()
{
    Seed s;
    s.start();
    s.run();
    s.click(HEADER_X, INPUT_STATE_HEADER_Y);
    s.run({0, 0, 0, 0, 0}, FILL_ONE);
    s.run({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -32768, 32767, 4001}, FILL_REPEAT);
    s.run({0, 0}, FILL_STREAM);
    for (int i = 0; i < 600; ++i)
        s.answer(static_cast<int16_t>(i % 7 == 0 ? -1 : 0));
    s.run({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, FILL_ZERO);  // the wheel
    s.click(HEADER_X, INPUT_STATE_HEADER_Y);
    return s;
}

Seed virtual_mouse()
{
    Seed s;
    s.start();
    s.run();
    s.click(COMBO_X, COMBO_Y);
    s.click(COMBO_ITEM_X, VIRTUAL_ITEM_Y);
    // Mouse x, y, then LEFT, UP, DOWN, RIGHT, both sticks, L2, R2.
    s.run({5, -3, 0, 0, 1, 1, 32767, 0, 0, -32768, 0, 1}, FILL_ZERO);
    s.run({0, 0, 1, 1, 0, 0, -4001, 4001, 4000, -4000, 1, 0}, FILL_ZERO);
    s.run({-32768, 32767, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, FILL_ZERO);
    s.run({}, FILL_ONE);
    s.run({}, FILL_ZERO);
    return s;
}

Seed touchpad()
{
    Seed s;
    s.start();
    s.run();
    s.click(COMBO_X, COMBO_Y);
    s.click(COMBO_ITEM_X, TOUCHPAD_ITEM_Y);
    // A tap, a two-finger tap, a hold, a drag; then the clock at 0 and
    // running backwards.
    s.touch_frame(1, 300, 200, 16);
    s.touch_frame(0, 300, 200, 16);
    s.touch_frame(0, 300, 200, 200);
    s.touch_frame(2, 300, 200, 16);
    s.touch_frame(0, 300, 200, 16);
    s.touch_frame(1, 100, 100, 16);
    s.touch_frame(1, 100, 100, 600);
    s.touch_frame(1, 140, 130, 16);
    s.touch_frame(0, 140, 130, 16);
    s.touch_frame(3, 200, 200, 16);
    s.touch_frame(1, 220, 220, 16);
    s.touch_frame(0, 220, 220, 16);
    s.run({1, 0, 0, 0}, FILL_ZERO, CLOCK_ZERO);
    s.run({0, 0, 0}, FILL_ZERO, CLOCK_STEP, -5000);
    s.run({1, 4000, -4000, 0}, FILL_ZERO, CLOCK_SET, -1);
    s.run({0, 0, 0}, FILL_ZERO, CLOCK_SET, 1);
    return s;
}

Seed sizes()
{
    Seed s;
    s.start();
    s.run();
    s.edit_property(VALUE_X, WIDTH_Y, "2048");
    s.width = 2048;
    s.edit_property(VALUE_X, HEIGHT_Y, "2048");
    s.height = 2048;
    s.run();
    // Below the minimum; the property keeps 256. The width goes last, since
    // at 256 pixels the values are off the frame.
    s.edit_property(VALUE_X, HEIGHT_Y, "1");
    s.height = 256;
    s.edit_property(VALUE_X, WIDTH_Y, "256");
    s.width = 256;
    s.run();
    return s;
}

Seed arrows()
{
    Seed s;
    s.start();
    s.run();
    for (int i = 0; i < 3; ++i)
        s.click(INC_X, WIDTH_Y);
    for (int i = 0; i < 3; ++i)
        s.click(DEC_X, HEIGHT_Y);
    s.click(INC_X, PAR_Y);
    s.click(INC_X, FPS_Y);
    s.click(DEC_X, RATE_Y);
    // A drag across the frame rate's value.
    s.pointer_frame(VALUE_X, FPS_Y, true);
    s.pointer_frame(VALUE_X + 40, FPS_Y, true);
    s.pointer_frame(VALUE_X + 80, FPS_Y, false);
    s.run();
    return s;
}

Seed aspect()
{
    Seed s;
    s.start();
    s.run();
    s.click(DAR_OPTION_X, OPTION_Y);
    s.run();
    s.edit_property(VALUE_X, PAR_Y + 29, "2.5");
    s.click(RESET_X, RESET_Y);
    s.click(DAR_OPTION_X - 200, OPTION_Y);
    s.edit_property(VALUE_X, PAR_Y, "0.001");
    s.run();
    return s;
}

Seed keyboard()
{
    Seed s;
    s.start();
    s.run();
    // More events than the queues hold, with modifiers and odd codes.
    for (unsigned i = 0; i < 40; ++i)
        s.key(i % 2 == 0, KEYS[i % 32], 'a' + i % 26, i % 3 == 0 ? RETROKMOD_SHIFT : RETROKMOD_CTRL);
    s.run();
    s.key(true, 0xFFFF, 0xFF, 0xFF);
    s.key(true, 342);
    s.key(false, 1000);
    s.run();
    s.edit_property(VALUE_X, RATE_Y, "96000");
    s.edit_property(VALUE_X, FPS_Y, "5");
    s.run();
    return s;
}


// ---- The GUI target's seeds

namespace gs = gui_script;

constexpr unsigned prop(unsigned property, unsigned part) { return gs::TARGET_PROPERTY + property * 4 + part; }
enum { P_WIDTH, P_HEIGHT, P_PAR, P_DAR, P_FPS, P_RATE };
enum { DEC, INC, LABEL, VALUE };

gs::Writer gui_sections()
{
    gs::Writer s;
    for (unsigned tab = 0; tab < 4; ++tab) {
        s.click(gs::TARGET_TAB + tab);
        s.click(gs::TARGET_TAB + tab, 0x80 | 0x7F);
    }
    // A control inside a collapsed tab opens it first.
    s.click(gs::TARGET_TAB + 1);
    s.click(prop(P_WIDTH, INC));
    s.hover(gs::TARGET_RESET);
    s.click(gs::TARGET_OUTSIDE);
    return s;
}

gs::Writer gui_modes()
{
    gs::Writer s;
    s.click(gs::TARGET_COMBO);
    s.click(gs::TARGET_OUTSIDE);  // closes the list unpicked
    s.mode(1);
    s.click(prop(P_WIDTH, INC), 0, gs::BUTTON_JOYPAD_L);
    s.drag(prop(P_FPS, LABEL), 20, 0, 4, 0, gs::BUTTON_JOYPAD_Y);
    s.raw(0, 0, 5, -3, 1 << 5);
    s.raw(0, 0, -7, 2, 1 << 6 | 1 << 7);
    s.raw(0, 0, 0, 0, 0);
    s.hold(gs::HOLD_ANALOG + gs::HOLD_COUNT * 4, 0x00);  // port 0's left stick full right
    s.wait(3);
    s.hold(gs::HOLD_ANALOG + gs::HOLD_COUNT * 4, 0x00);
    s.mode(2);
    s.click(prop(P_HEIGHT, DEC));
    s.click(prop(P_HEIGHT, INC), 0, gs::BUTTON_RIGHT);
    s.drag(prop(P_RATE, LABEL), -30, 0, 3);
    s.raw(100, 100, 0, 0, 1 << 3);
    s.wait(2, 150);
    s.raw(100, 100, 0, 0, 0);
    s.mode(0);
    s.click(prop(P_PAR, INC));
    return s;
}

gs::Writer gui_edit_sizes()
{
    gs::Writer s;
    s.edit(P_WIDTH, {gs::S_SELECT_ALL, 1, 0, 2, 4, gs::S_RETURN});
    s.edit(P_HEIGHT, {gs::S_END, gs::S_BACKSPACE, gs::S_BACKSPACE, gs::S_BACKSPACE, 2, 5, 6, gs::S_TAB});
    s.edit(P_HEIGHT, {gs::S_HOME, gs::S_DELETE, gs::S_DELETE, 7, gs::S_KP_ENTER});
    s.edit(P_HEIGHT, {gs::S_MINUS, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, gs::S_RETURN});
    s.edit(P_WIDTH, {gs::S_SELECT_ALL, gs::S_BACKSPACE, gs::S_LEFT, gs::S_HOME, gs::S_ESCAPE});
    s.edit(P_WIDTH, {gs::S_SELECT_ALL, 6, 4, 0, gs::S_RETURN});
    return s;
}

gs::Writer gui_edit_aspect()
{
    gs::Writer s;
    s.click(gs::TARGET_DAR_OPTION);
    s.edit(P_DAR, {gs::S_SELECT_ALL, 2, gs::S_PERIOD, 5, gs::S_RETURN});
    s.click(gs::TARGET_RESET);
    s.click(gs::TARGET_PAR_OPTION);
    s.edit(P_PAR, {gs::S_SELECT_ALL, gs::S_COPY, gs::S_CUT, gs::S_PASTE, gs::S_UNDO, gs::S_REDO, 0, gs::S_PERIOD, 0, 0,
                   1, gs::S_RETURN});
    s.edit(P_PAR, {gs::S_END, gs::S_E, gs::S_MINUS, 3, gs::S_WORD_LEFT, gs::S_TEXT_END, gs::S_RETURN});
    s.click(gs::TARGET_DAR_OPTION);
    s.drag(prop(P_DAR, LABEL), 50, 0, 5, 1);
    s.click(prop(P_DAR, DEC));
    return s;
}

gs::Writer gui_edit_timing()
{
    gs::Writer s;
    s.edit(P_FPS, {gs::S_SELECT_ALL, gs::S_MINUS, 5, gs::S_RETURN});
    s.edit(P_RATE, {gs::S_SELECT_ALL, 9, 6, 0, 0, 0, gs::S_KP_ENTER});
    s.edit(P_FPS, {gs::S_UP, gs::S_DOWN, gs::S_LEFT, gs::S_RIGHT, gs::S_PERIOD, 5, gs::S_RETURN});
    s.edit(P_RATE, {gs::S_SELECT_ALL, gs::S_BACKSPACE, gs::S_HOME, gs::S_RETURN});
    // Keys with no field to take them, Shift held.
    s.keys({gs::S_LEFT | gs::STROKE_SHIFT, gs::S_RIGHT | gs::STROKE_SHIFT, 3});
    return s;
}

gs::Writer gui_arrows()
{
    gs::Writer s;
    // The width last: at its minimum the arrows are off the frame.
    for (unsigned p : {P_HEIGHT, P_PAR, P_FPS, P_RATE, P_WIDTH}) {
        s.click(prop(p, INC));
        s.click(prop(p, DEC), 0x80 | 0x40 | 0x03);
        s.drag(prop(p, LABEL), 100, 0, 8, 2);
        s.drag(prop(p, LABEL), -100, 0, 2, 3);
    }
    return s;
}

gs::Writer gui_input_state()
{
    gs::Writer s;
    s.click(gs::TARGET_TAB + 3);
    s.hold(gs::HOLD_JOYPAD + gs::HOLD_COUNT * 1, 4);  // port 1's UP
    s.hold(gs::HOLD_KEY, 'q');
    s.hold(gs::HOLD_MOUSE, 7);  // button 4
    s.hold(gs::HOLD_LIGHTGUN, 2);
    s.hold(gs::HOLD_POINTER, 4);
    s.hold(gs::HOLD_ANALOG + gs::HOLD_COUNT * 8 + gs::HOLD_COUNT * 3, 0x21);  // port 3's buttons
    s.wait(2);
    s.click(gs::TARGET_CLEAR);
    s.hold(gs::HOLD_NONE, 0);
    s.wait(1);
    // The press is an input not seen since the Clear: its row pushes the
    // button 14 pixels down under the pointer, so it is aimed low.
    s.click(gs::TARGET_CLEAR, 0x80 | 8 << 3 | 7);
    s.wheel(-3);
    s.wheel(2);
    s.drag(gs::TARGET_SCROLLBAR, 0, 60, 3);
    s.click(gs::TARGET_SCROLLBAR, 250);
    return s;
}

gs::Writer gui_small_window()
{
    gs::Writer s;
    // At 256 x 256 the timing rows are below the window: reaching them
    // wheels it.
    s.edit(P_HEIGHT, {gs::S_SELECT_ALL, 2, 5, 6, gs::S_RETURN});
    s.edit(P_WIDTH, {gs::S_SELECT_ALL, 2, 5, 6, gs::S_RETURN});
    s.click(prop(P_RATE, INC));
    s.click(gs::TARGET_TAB + 3);
    s.hold(gs::HOLD_JOYPAD, 0);
    s.click(gs::TARGET_CLEAR);
    s.click(gs::TARGET_COMBO);
    s.click(gs::TARGET_MODE_ITEM + 2);
    s.click(prop(P_FPS, DEC));
    s.drag(prop(P_HEIGHT, LABEL), 127, 0, 2, 1);
    return s;
}

}  // namespace

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    const bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (f ? fclose(f) == 0 : false) && ok;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s HOST_DIR GUI_DIR\n", argv[0]);
        return 2;
    }
    const struct {
        const char *name;
        Seed seed;
    } seeds[] = {
        {"lifecycle", lifecycle()}, {"refusals", refusals()}, {"input_state", input_state()},
        {"virtual_mouse", virtual_mouse()}, {"touchpad", touchpad()}, {"sizes", sizes()},
        {"arrows", arrows()}, {"aspect", aspect()}, {"keyboard", keyboard()},
    };
    const struct {
        const char *name;
        gs::Writer script;
    } gui_seeds[] = {
        {"sections", gui_sections()}, {"modes", gui_modes()}, {"edit_sizes", gui_edit_sizes()},
        {"edit_aspect", gui_edit_aspect()}, {"edit_timing", gui_edit_timing()}, {"arrows", gui_arrows()},
        {"input_state", gui_input_state()}, {"small_window", gui_small_window()},
    };
    for (const auto &s : seeds) {
        const std::string path = std::string(argv[1]) + "/" + s.name;
        if (!write_file(path, s.seed.bytes)) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    for (const auto &s : gui_seeds) {
        const std::string path = std::string(argv[2]) + "/" + s.name;
        if (!write_file(path, s.script.bytes)) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
