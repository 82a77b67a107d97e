// libFuzzer target over the settings window, driven through pointer and
// keyboard alone. Each input is a script of what a person does at the window
// of a loaded core (gui_script.h): clicks, drags and hovers aimed at its
// controls by name, text edits of the properties' value fields, the wheel,
// key strokes, inputs held for the Full Input State, idle time and raw
// device frames. It runs through the real entry points: retro_init,
// retro_load_game and one retro_run per frame, with a host that answers the
// pointer, mouse, joypad, analog, lightgun and keyboard queries from what the
// person holds and sends keys through the core's keyboard callback.
//
// Where each control is comes from the window as drawn at the loaded
// defaults (tests/soak/window_map.h), learned once per process; between
// frames the target works out where it is now from the tabs, the scroll
// offset and the input rows, opens its tab or wheels it into view first, and
// brings the pointer there with the current mouse mode's devices: the
// absolute pointer in mode 0, mouse motion in mode 1, finger strokes and taps
// in mode 2. The mode itself is changed only through the combo.
//
// The host checks what kelvane_fuzz checks (frame_contract.h), and that the
// GUI's pointer stays on the frame. Each input starts from the core's
// statics as the library has them when loaded and ends with the core
// unloaded and deinitialised (core_statics.h), and runs the same way every
// time (fuzz_determinism.h): the clock is the script's, both the one the
// host offers and the core's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/retro_api.h"
#include "core/state.h"
#include "core_statics.h"
#include "frame_contract.h"
#include "fuzz_determinism.h"
#include "gui/input_display.h"
#include "gui_script.h"
#include "input/pointer.h"
#include "window_map.h"

using namespace gui_script;
using frame_contract::Inside;
using frame_contract::session;

namespace {

// Frames are the slow part; a script stops after this many.
constexpr unsigned MAX_RUNS = 128;
constexpr retro_time_t FRAME_USEC = 16667;
// The touchpad lets a tap's button go 100 ms after the lift and presses
// and holds for a finger resting 500 ms.
constexpr retro_time_t TAP_SETTLE_USEC = 100001;
constexpr retro_time_t HOLD_USEC = 500001;
constexpr int TOUCH_UNITS_PER_PIXEL = 64;
// A finger stroke moves the cursor at least 4 pixels (256 units) and at
// most this far, so the host coordinates stay in range.
constexpr int TOUCH_STROKE_MAX = 400;
constexpr int AIM_TRIES = 24;
// Strokes gathered into one frame at most, so the key queues never overflow.
constexpr unsigned STROKES_PER_FRAME = 4;

constexpr int16_t ANALOG_VALUES[8] = {0, 32767, -32768, 4001, -4001, 1, -1, 16384};

// What the person holds, and this frame's motion.
struct Devices {
    int16_t pointer_x, pointer_y;  // the absolute pointer, or the first finger
    uint8_t fingers;               // touches down, on pointer indices 0 to 2
    bool touch[10];                // further touches held on their own
    bool mouse[11];                // the mouse's buttons and wheels
    int16_t mouse_dx, mouse_dy;
    int16_t wheel;
    uint16_t joypad[4];
    int16_t analog[4][3][16];  // [port][stick, or the buttons][id]
    uint32_t lightgun;
    uint8_t keys[512 / 8];
};

struct Host {
    script_bytes::Reader in;
    retro_keyboard_event_t keyboard;
    unsigned runs;
    unsigned pending_strokes;  // sent since the last frame
    Devices devices;
};

Host host;
WindowMap window;

bool host_environment(unsigned cmd, void *data)
{
    frame_contract::check_command(cmd, data);
    frame_contract::answer_command(cmd, data, {frame_contract::host_log, frame_contract::clock, false, &host.keyboard});
    return true;
}

bool bit(const uint8_t *bits, unsigned i) { return (bits[i / 8] >> (i % 8)) & 1; }

int16_t answer(unsigned port, unsigned device, unsigned index, unsigned id)
{
    const Devices &d = host.devices;
    switch (device) {
    case RETRO_DEVICE_JOYPAD:
        return id < 16 && ((d.joypad[port] >> id) & 1);
    case RETRO_DEVICE_ANALOG:
        return index < 3 && id < 16 ? d.analog[port][index][id] : 0;
    case RETRO_DEVICE_KEYBOARD:
        return port == 0 && bit(d.keys, id);
    case RETRO_DEVICE_LIGHTGUN:
        return port == 0 && id < 32 && ((d.lightgun >> id) & 1);
    case RETRO_DEVICE_MOUSE:
        if (port != 0 || id > RETRO_DEVICE_ID_MOUSE_BUTTON_5)
            return 0;
        switch (id) {
        case RETRO_DEVICE_ID_MOUSE_X:
            return d.mouse_dx;
        case RETRO_DEVICE_ID_MOUSE_Y:
            return d.mouse_dy;
        case RETRO_DEVICE_ID_MOUSE_WHEELUP:
            return d.wheel > 0 ? d.wheel : d.mouse[id];
        case RETRO_DEVICE_ID_MOUSE_WHEELDOWN:
            return d.wheel < 0 ? static_cast<int16_t>(d.wheel == INT16_MIN ? INT16_MAX : -d.wheel) : d.mouse[id];
        default:
            return d.mouse[id];
        }
    case RETRO_DEVICE_POINTER: {
        if (port != 0)
            return 0;
        const bool pressed = index < d.fingers || d.touch[index];
        switch (id) {
        case RETRO_DEVICE_ID_POINTER_X:
            return pressed || index == 0 ? d.pointer_x : 0;
        case RETRO_DEVICE_ID_POINTER_Y:
            return pressed || index == 0 ? d.pointer_y : 0;
        case RETRO_DEVICE_ID_POINTER_PRESSED:
            return pressed;
        default: {
            int16_t n = d.fingers;
            for (unsigned i = d.fingers; i < 10; ++i)
                n = static_cast<int16_t>(n + d.touch[i]);
            return n;
        }
        }
    }
    }
    return 0;
}

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    frame_contract::query(port, device, index, id);
    return answer(port, device, index, id);
}

int16_t no_input(unsigned, unsigned, unsigned, unsigned) { return 0; }

void set_callbacks(void) { frame_contract::set_callbacks(host_environment, host_input); }

void start_core(void)
{
    set_callbacks();
    session.inside = Inside::Init;
    retro_init();
    session.inside = Inside::Load;
    HOST_CHECK(retro_load_game(nullptr));
    session.inside = Inside::Nothing;
}

void stop_core(void)
{
    retro_unload_game();
    retro_deinit();
    host.keyboard = nullptr;
    core_statics::release_polygon_buffer();
}

// What the person sees between frames.
struct nk_context *gui() { return &retro.ctx; }
int pointer_x() { return static_cast<int>(gui()->input.mouse.pos.x); }
int pointer_y() { return static_cast<int>(gui()->input.mouse.pos.y); }
int reach_x() { return static_cast<int>(av.base_width) - 10; }
int reach_y() { return static_cast<int>(av.base_height) - 1; }

unsigned input_rows()
{
    unsigned n = 0;
    for (unsigned b = 0; b < 768; ++b)
        n += input_display_seen(b);
    return n;
}

// One retro_run, the clock stepping first; false once the script has used
// its frames.
bool run_frame(retro_time_t step = FRAME_USEC)
{
    if (host.runs >= MAX_RUNS)
        return false;
    ++host.runs;
    session.clock += step;
    // The pointer step clamps to the size the frame starts with.
    const int reach_x_before = reach_x(), reach_y_before = reach_y();
    const retro_system_av_info av_now = frame_contract::run();
    // The GUI's pointer stays where the person can see it.
    const struct nk_vec2 pos = gui()->input.mouse.pos;
    HOST_CHECK(inp_mousemode >= 0 && inp_mousemode <= 2);
    HOST_CHECK(pos.x >= 0.0f && pos.x <= static_cast<float>(reach_x_before));
    HOST_CHECK(pos.y >= 0.0f && pos.y <= static_cast<float>(reach_y_before));
    TRACE("run %u: mode %d, pointer (%d, %d), %ux%u @ %.3f Hz, %.0f Hz, AR %.5f, %u input rows\n", host.runs,
          inp_mousemode, pointer_x(), pointer_y(), av_now.geometry.base_width, av_now.geometry.base_height,
          av_now.timing.fps, av_now.timing.sample_rate, static_cast<double>(av_now.geometry.aspect_ratio),
          input_rows());
    // Motion and the wheel last one frame.
    host.devices.mouse_dx = 0;
    host.devices.mouse_dy = 0;
    host.devices.wheel = 0;
    host.pending_strokes = 0;
    return true;
}

// ---- Keys

void key(bool down, unsigned code, uint16_t modifiers)
{
    TRACE("key %s %u, modifiers %#x\n", down ? "down" : "up", code, modifiers);
    if (host.keyboard)
        host.keyboard(down, code, code >= 32 && code < 127 ? code : 0, modifiers);
}

void stroke(uint8_t b)
{
    const uint8_t i = b & 63;
    Stroke s{0, 0};
    if (i == STROKE_RAW8)
        s.code = host.in.u8();
    else if (i == STROKE_RAW16)
        s.code = host.in.u16();
    else
        s = STROKES[i];
    const bool shift = (b & STROKE_SHIFT) || (s.modifiers & RETROKMOD_SHIFT);
    const bool ctrl = (s.modifiers & RETROKMOD_CTRL) != 0;
    const auto modifiers = static_cast<uint16_t>(s.modifiers | (shift ? RETROKMOD_SHIFT : 0));
    if (shift)
        key(true, 304, modifiers);
    if (ctrl)
        key(true, 306, modifiers);
    key(true, s.code, modifiers);
    key(false, s.code, modifiers);
    if (ctrl)
        key(false, 306, static_cast<uint16_t>(modifiers & ~RETROKMOD_CTRL));
    if (shift)
        key(false, 304, static_cast<uint16_t>(modifiers & ~(RETROKMOD_SHIFT | RETROKMOD_CTRL)));
    if ((b & STROKE_THEN_FRAME) || ++host.pending_strokes >= STROKES_PER_FRAME)
        run_frame();
}

void strokes(void)
{
    const unsigned n = host.in.u8();
    for (unsigned k = 0; k < n && !host.in.empty(); ++k)
        stroke(host.in.u8());
}

// ---- Aiming

void target_name(unsigned target, char *out, size_t size)
{
    static const char *const tabs[] = {"Input header", "Video header", "Timing header", "Full Input State header"};
    static const char *const properties[] = {"Width", "Height", "PAR", "DAR", "FPS", "Sample Rate"};
    static const char *const parts[] = {"decrement", "increment", "label", "value"};
    if (target < TARGET_COMBO)
        snprintf(out, size, "%s", tabs[target]);
    else if (target == TARGET_COMBO)
        snprintf(out, size, "mode combo");
    else if (target < TARGET_PAR_OPTION)
        snprintf(out, size, "mode entry %u", target - TARGET_MODE_ITEM);
    else if (target < TARGET_PROPERTY)
        snprintf(out, size, "%s", target == TARGET_PAR_OPTION ? "PAR option" : target == TARGET_DAR_OPTION ? "DAR option" : "Reset");
    else if (target < TARGET_CLEAR)
        snprintf(out, size, "%s %s", properties[(target - TARGET_PROPERTY) / 4], parts[(target - TARGET_PROPERTY) % 4]);
    else
        snprintf(out, size, "%s", target == TARGET_CLEAR ? "Clear" : target == TARGET_SCROLLBAR ? "scrollbar" : "below the window");
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Where the target is now, with the aim's offset.
Located locate(unsigned target, uint8_t aim)
{
    const bool offset = (aim & 0x80) != 0;
    const int ox = offset ? ((aim >> 3) & 15) - 8 : 0;
    const int oy = offset ? (aim & 7) - 4 : 0;
    if (target == TARGET_SCROLLBAR) {
        const struct nk_window *win = nk_window_find(gui(), "");
        if (!win)
            return {false, 0, 0, 0, false};
        const struct nk_rect b = win->bounds;
        const int x = static_cast<int>(b.x + b.w - gui()->style.window.scrollbar_size.x / 2.0f) - 1;
        const int y = static_cast<int>(b.y + static_cast<float>(aim) * (b.h - 1.0f) / 255.0f);
        return {x <= reach_x() && y <= reach_y(), x, y, 0, false};
    }
    if (target == TARGET_OUTSIDE)
        return {true, 40 + ox, reach_y() - 3 + oy / 2, 0, false};

    Spot clear;
    const Spot *spot;
    if (target < TARGET_COMBO)
        spot = &window.tab[target];
    else if (target == TARGET_COMBO)
        spot = &window.mode_combo;
    else if (target < TARGET_PAR_OPTION)
        spot = &window.mode_item[target - TARGET_MODE_ITEM];
    else if (target == TARGET_PAR_OPTION)
        spot = &window.par_option;
    else if (target == TARGET_DAR_OPTION)
        spot = &window.dar_option;
    else if (target == TARGET_RESET)
        spot = &window.reset;
    else if (target < TARGET_CLEAR)
        spot = &window.property[(target - TARGET_PROPERTY) / 4][(target - TARGET_PROPERTY) % 4];
    else {
        clear = window_map_clear(window, gui());
        spot = &clear;
    }
    // The headers, the combo and its list, and the buttons are as wide as
    // the window: on a frame narrower than it they are aimed at left of their
    // labels.
    Spot wide = *spot;
    if (target < TARGET_PAR_OPTION || target == TARGET_RESET || target == TARGET_CLEAR)
        wide.x = wide.x < static_cast<float>(reach_x() - 8) ? wide.x : static_cast<float>(reach_x() - 8);
    Located at = window_map_locate(window, gui(), wide, av.base_width, av.base_height);
    at.x = clamp(at.x + ox, 0, reach_x());
    at.y = clamp(at.y + oy, 0, reach_y());
    return at;
}

// A finger stroke from wherever the cursor is: down, moved, lifted. A
// stroke shorter than the touchpad's threshold goes out and back.
bool touch_stroke(int dx, int dy)
{
    Devices &d = host.devices;
    d.fingers = 1;
    d.pointer_x = 0;
    d.pointer_y = 0;
    if (!run_frame())
        return false;
    if (dx > -4 && dx < 4 && dy > -4 && dy < 4) {
        const int detour = pointer_x() + 8 <= reach_x() ? 8 : -8;
        d.pointer_x = static_cast<int16_t>(detour * TOUCH_UNITS_PER_PIXEL);
        if (!run_frame())
            return false;
    }
    d.pointer_x = static_cast<int16_t>(dx * TOUCH_UNITS_PER_PIXEL);
    d.pointer_y = static_cast<int16_t>(dy * TOUCH_UNITS_PER_PIXEL);
    if (!run_frame())
        return false;
    d.fingers = 0;
    return run_frame();
}

// One approach of the pointer to (x, y) with the mode's devices.
bool move_to(int x, int y)
{
    Devices &d = host.devices;
    const int dx = x - pointer_x(), dy = y - pointer_y();
    switch (inp_mousemode) {
    case 0:
        // A mouse moves the absolute pointer and reports the motion.
        d.pointer_x = window_map_pointer_for(x, av.base_width);
        d.pointer_y = window_map_pointer_for(y, av.base_height);
        d.mouse_dx = static_cast<int16_t>(dx);
        d.mouse_dy = static_cast<int16_t>(dy);
        return run_frame();
    case 1:
        d.mouse_dx = static_cast<int16_t>(dx);
        d.mouse_dy = static_cast<int16_t>(dy);
        return run_frame();
    default:
        return touch_stroke(clamp(dx, -TOUCH_STROKE_MAX, TOUCH_STROKE_MAX), clamp(dy, -TOUCH_STROKE_MAX, TOUCH_STROKE_MAX));
    }
}

bool click(unsigned target, uint8_t aim, Button button);

// Brings the pointer onto the target: its tab opened and the window wheeled
// first where needed. False if it cannot be reached or the frames ran out.
bool bring_to(unsigned target, uint8_t aim)
{
    bool opened = false;
    for (int tries = 0; tries < AIM_TRIES; ++tries) {
        const Located at = locate(target, aim);
        TRACE("aim: (%d, %d)%s%s%s\n", at.x, at.y, at.visible ? "" : " hidden", at.collapsed ? " collapsed" : "",
              at.scroll < 0 ? " above" : at.scroll > 0 ? " below" : "");
        if (at.collapsed) {
            if (opened)
                return false;
            opened = true;
            const int tab = target == TARGET_CLEAR ? TAB_INPUT_STATE
                            : target < TARGET_PAR_OPTION ? TAB_INPUT
                            : target < TARGET_PROPERTY + 4 * PROP_FPS ? TAB_VIDEO : TAB_TIMING;
            if (!click(TARGET_TAB + tab, 0, BUTTON_MOUSE))
                return false;
            continue;
        }
        if (!at.visible) {
            if (at.scroll == 0)
                return false;
            const int home_y = static_cast<int>(av.base_height) / 2;
            if (!window_map_over_window(gui(), pointer_x(), pointer_y())) {
                if (!move_to(40, home_y))
                    return false;
                continue;
            }
            host.devices.wheel = static_cast<int16_t>(at.scroll < 0 ? 1 : -1);
            if (!run_frame())
                return false;
            continue;
        }
        if (pointer_x() == at.x && pointer_y() == at.y)
            return true;
        if (!move_to(at.x, at.y))
            return false;
    }
    return false;
}

// Whatever presses the GUI's buttons let go.
bool release(void)
{
    Devices &d = host.devices;
    d.mouse[RETRO_DEVICE_ID_MOUSE_LEFT] = false;
    d.mouse[RETRO_DEVICE_ID_MOUSE_RIGHT] = false;
    d.joypad[0] &= static_cast<uint16_t>(~(1u << RETRO_DEVICE_ID_JOYPAD_L | 1u << RETRO_DEVICE_ID_JOYPAD_Y));
    d.fingers = 0;
    return run_frame();
}

// A press that stays down: a button in modes 0 and 1, a finger resting
// until the touchpad holds its button in mode 2.
bool press(Button button)
{
    Devices &d = host.devices;
    if (inp_mousemode == 2) {
        d.fingers = button == BUTTON_RIGHT ? 2 : 1;
        d.pointer_x = 0;
        d.pointer_y = 0;
        return run_frame() && run_frame(HOLD_USEC);
    }
    switch (button) {
    case BUTTON_MOUSE:
        d.mouse[RETRO_DEVICE_ID_MOUSE_LEFT] = true;
        break;
    case BUTTON_JOYPAD_L:
        d.joypad[0] |= 1u << RETRO_DEVICE_ID_JOYPAD_L;
        break;
    case BUTTON_JOYPAD_Y:
        d.joypad[0] |= 1u << RETRO_DEVICE_ID_JOYPAD_Y;
        break;
    default:
        d.mouse[RETRO_DEVICE_ID_MOUSE_RIGHT] = true;
        break;
    }
    return run_frame();
}

bool click(unsigned target, uint8_t aim, Button button)
{
    char name[64];
    target_name(target, name, sizeof name);
    TRACE("click %s, aim %#x, button %d, mode %d\n", name, aim, button, inp_mousemode);
    if (!bring_to(target, aim)) {
        TRACE("missed %s\n", name);
        return false;
    }
    if (inp_mousemode != 2)
        return press(button) && release();
    // A tap: the button is the number of fingers still down as the first
    // one lifts, and is let go 100 ms after.
    Devices &d = host.devices;
    d.fingers = button == BUTTON_RIGHT ? 2 : 1;
    d.pointer_x = 0;
    d.pointer_y = 0;
    if (!run_frame())
        return false;
    while (d.fingers > 0) {
        --d.fingers;
        if (!run_frame())
            return false;
    }
    return run_frame(TAP_SETTLE_USEC);
}

void drag(unsigned target, uint8_t aim, Button button, int dx, int dy, uint8_t motion)
{
    char name[64];
    target_name(target, name, sizeof name);
    const int frames = (motion & 7) + 1;
    const int scale = DRAG_SCALES[(motion >> 3) & 3];
    dx *= scale;
    dy *= scale;
    TRACE("drag %s by (%d, %d) over %d frames, button %d, mode %d\n", name, dx, dy, frames, button, inp_mousemode);
    if (!bring_to(target, aim)) {
        TRACE("missed %s\n", name);
        return;
    }
    if (!press(button))
        return;
    Devices &d = host.devices;
    for (int f = 0; f < frames; ++f) {
        const int mx = dx * (f + 1) / frames - dx * f / frames;
        const int my = dy * (f + 1) / frames - dy * f / frames;
        if (inp_mousemode == 2) {
            d.pointer_x = static_cast<int16_t>(clamp(d.pointer_x + mx * TOUCH_UNITS_PER_PIXEL, -32767, 32767));
            d.pointer_y = static_cast<int16_t>(clamp(d.pointer_y + my * TOUCH_UNITS_PER_PIXEL, -32767, 32767));
        } else {
            if (inp_mousemode == 0) {
                d.pointer_x = window_map_pointer_for(clamp(pointer_x() + mx, 0, reach_x()), av.base_width);
                d.pointer_y = window_map_pointer_for(clamp(pointer_y() + my, 0, reach_y()), av.base_height);
            }
            d.mouse_dx = static_cast<int16_t>(mx);
            d.mouse_dy = static_cast<int16_t>(my);
        }
        if (!run_frame())
            return;
    }
    release();
}

// ---- What the window only shows

void hold(uint8_t which, uint8_t value)
{
    Devices &d = host.devices;
    const unsigned kind = which % HOLD_COUNT, sel = which / HOLD_COUNT;
    switch (kind) {
    case HOLD_JOYPAD:
        d.joypad[sel & 3] ^= static_cast<uint16_t>(1u << (value & 15));
        TRACE("hold: joypad %u id %u %s\n", sel & 3, value & 15u, (d.joypad[sel & 3] >> (value & 15)) & 1 ? "down" : "up");
        break;
    case HOLD_ANALOG: {
        const unsigned index = (value >> 4) % 3, id = index < 2 ? value & 1u : value & 15u;
        int16_t &a = d.analog[sel & 3][index][id];
        const int16_t v = ANALOG_VALUES[(sel >> 2) & 7];
        a = a == v ? 0 : v;
        TRACE("hold: analog %u index %u id %u at %d\n", sel & 3, index, id, a);
        break;
    }
    case HOLD_KEY: {
        const unsigned code = value | (sel & 1) << 8;
        const bool down = !bit(d.keys, code);
        d.keys[code / 8] = static_cast<uint8_t>(d.keys[code / 8] ^ (1u << (code % 8)));
        key(down, code, 0);
        break;
    }
    case HOLD_MOUSE: {
        const unsigned id = RETRO_DEVICE_ID_MOUSE_LEFT + value % 9;
        d.mouse[id] = !d.mouse[id];
        TRACE("hold: mouse id %u %s\n", id, d.mouse[id] ? "down" : "up");
        break;
    }
    case HOLD_LIGHTGUN:
        d.lightgun ^= 1u << (value % 17);
        TRACE("hold: lightgun id %u %s\n", value % 17u, (d.lightgun >> (value % 17)) & 1 ? "down" : "up");
        break;
    case HOLD_POINTER: {
        const unsigned index = 1 + value % 9;
        d.touch[index] = !d.touch[index];
        TRACE("hold: pointer %u %s\n", index, d.touch[index] ? "down" : "up");
        break;
    }
    default:
        TRACE("hold: everything let go\n");
        for (unsigned code = 0; code < 512; ++code)
            if (bit(d.keys, code))
                key(false, code, 0);
        const int16_t x = d.pointer_x, y = d.pointer_y;
        d = Devices{};
        d.pointer_x = x;
        d.pointer_y = y;
        break;
    }
}

void raw(void)
{
    Devices &d = host.devices;
    d.pointer_x = static_cast<int16_t>(host.in.u16());
    d.pointer_y = static_cast<int16_t>(host.in.u16());
    d.mouse_dx = static_cast<int8_t>(host.in.u8());
    d.mouse_dy = static_cast<int8_t>(host.in.u8());
    const uint8_t b = host.in.u8();
    d.mouse[RETRO_DEVICE_ID_MOUSE_LEFT] = b & 1;
    d.mouse[RETRO_DEVICE_ID_MOUSE_RIGHT] = b & 2;
    d.mouse[RETRO_DEVICE_ID_MOUSE_MIDDLE] = b & 4;
    d.fingers = (b >> 3) & 3;
    const uint16_t speed = 1u << RETRO_DEVICE_ID_JOYPAD_L2 | 1u << RETRO_DEVICE_ID_JOYPAD_R2 | 1u << RETRO_DEVICE_ID_JOYPAD_RIGHT;
    d.joypad[0] = static_cast<uint16_t>((d.joypad[0] & ~speed) | ((b >> 5) & 1) << RETRO_DEVICE_ID_JOYPAD_L2 |
                                        ((b >> 6) & 1) << RETRO_DEVICE_ID_JOYPAD_R2 |
                                        ((b >> 7) & 1) << RETRO_DEVICE_ID_JOYPAD_RIGHT);
    TRACE("raw: pointer (%d, %d), mouse by (%d, %d), buttons %#x\n", d.pointer_x, d.pointer_y, d.mouse_dx, d.mouse_dy, b);
    run_frame();
}

Button button_of(uint8_t b) { return static_cast<Button>(b & 3); }

void step(void)
{
    switch (host.in.u8() % OP_COUNT) {
    case OP_CLICK: {
        const uint8_t target = host.in.u8() % TARGET_COUNT, aim = host.in.u8();
        click(target, aim, button_of(host.in.u8()));
        break;
    }
    case OP_DRAG: {
        const uint8_t target = host.in.u8() % TARGET_COUNT, aim = host.in.u8();
        const Button button = button_of(host.in.u8());
        const int dx = static_cast<int8_t>(host.in.u8()), dy = static_cast<int8_t>(host.in.u8());
        drag(target, aim, button, dx, dy, host.in.u8());
        break;
    }
    case OP_HOVER: {
        const uint8_t target = host.in.u8() % TARGET_COUNT, aim = host.in.u8();
        char name[64];
        target_name(target, name, sizeof name);
        TRACE("hover %s\n", name);
        bring_to(target, aim);
        break;
    }
    case OP_EDIT: {
        const unsigned property = host.in.u8() % PROP_COUNT;
        click(TARGET_PROPERTY + property * 4 + PART_VALUE, 0, BUTTON_MOUSE);
        strokes();
        break;
    }
    case OP_KEYS:
        strokes();
        break;
    case OP_WHEEL:
        host.devices.wheel = static_cast<int16_t>(host.in.u16());
        TRACE("wheel %d\n", host.devices.wheel);
        run_frame();
        break;
    case OP_HOLD: {
        const uint8_t which = host.in.u8();
        hold(which, host.in.u8());
        break;
    }
    case OP_WAIT: {
        const unsigned frames = (host.in.u8() & 15) + 1, step_ms = host.in.u8() * 4u;
        TRACE("wait %u frames\n", frames);
        for (unsigned f = 0; f < frames && run_frame(step_ms ? step_ms * 1000 : FRAME_USEC); ++f) {
        }
        break;
    }
    case OP_RAW:
        raw();
        break;
    case OP_MODE: {
        const unsigned mode = host.in.u8() % 3;
        TRACE("mode %u through the combo\n", mode);
        if (click(TARGET_COMBO, 0, BUTTON_MOUSE))
            click(TARGET_MODE_ITEM + mode, 0, BUTTON_MOUSE);
        break;
    }
    }
}

}  // namespace

// Without a frontend clock the core reads this one; the host offers its
// own, the script's, so this one follows it too.
retro_time_t cpu_features_get_time_usec(void) { return session.clock; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz_determinism::start(argc, argv);
    // The window is learned from a core of its own, which is then put back
    // as loaded: the statics saved first, restored after.
    core_statics::reload();
    host = Host{};
    start_core();
    retro_set_input_state(no_input);
    std::string why;
    if (!window_map_learn(&window, &why) || !window.has_clear) {
        fprintf(stderr, "kelvane_fuzz_gui: the window's controls were not found: %s\n",
                why.empty() ? "no Clear button" : why.c_str());
        exit(1);
    }
    stop_core();
    core_statics::reload();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    frame_contract::tracing = getenv("KELVANE_FUZZ_TRACE") != nullptr;
    fuzz_determinism::start_input(size);
    host = Host{};
    session = frame_contract::Session{};
    host.in = script_bytes::Reader{data, size};
    session.clock = 1000000;
    start_core();
    run_frame();
    while (!host.in.empty() && host.runs < MAX_RUNS)
        step();
    // Keys still queued reach the GUI.
    if (host.pending_strokes)
        run_frame();
    stop_core();
    return 0;
}
