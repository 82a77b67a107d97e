// Writes the fuzz target's seed corpus: one script per kind of session a
// host can have with the core, so the fuzzer starts from inputs that reach
// every part of the window. Usage: kelvane_fuzz_seeds DIR. The checked-in
// corpus is this program's output; a test keeps the two the same.
#include <cstdio>
#include <string>

#include "core/retro_abi.h"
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

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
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
    for (const auto &s : seeds) {
        const std::string path = std::string(argv[1]) + "/" + s.name;
        FILE *f = fopen(path.c_str(), "wb");
        if (!f || fwrite(s.seed.bytes.data(), 1, s.seed.bytes.size(), f) != s.seed.bytes.size() || fclose(f) != 0) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
