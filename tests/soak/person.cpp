/*
 * Plays a random user against the window, handing out one frame of input per call to
 * person_next_frame. A gesture is planned as a list of steps, such as aim, press, move and
 * release, and the steps are then run frame by frame against the View passed in, so aiming
 * corrects itself from where the cursor really went. Buttons, fingers and pointer position live in
 * p->held and last across frames, while mouse motion and wheel belong to a single frame.
 * person_init must come first, since planning draws from its random state and reads its map.
 */
#include "person.h"

#include <cstdio>
#include <cstddef>
#include <cstdlib>

#include "input/retro_keys.h"

uint64_t Rng::next()
{
    // splitmix64: small, fast and good enough to pick gestures.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    // The shifts and products rely on unsigned 64-bit wraparound, which is well defined.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included: range(0, 9) takes next() % 10. hi must be at least lo, because hi == lo
// - 1 would make the divisor zero.
int Rng::range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }

// True once in one_in calls on average; chance(1) is always true, and zero is not allowed as a
// divisor.
bool Rng::chance(int one_in) { return next() % static_cast<uint64_t>(one_in) == 0; }

namespace {

// A tap's button is let go by the core 100 ms after the lift: six frames at
// 60 Hz, eight to be sure.
constexpr int TAP_SETTLE_FRAMES = 8;
// One finger stroke moves at most this far, so the host coordinates stay in range.
constexpr int TOUCH_STROKE_MAX = 400;
// At this scale the longest stroke is 400 * 64 = 25600 units, which fits int16_t, and the 256-unit
// threshold is 4 pixels.
constexpr int TOUCH_UNITS_PER_PIXEL = 64;
// Frames one aim may spend, wheeling included, before the gesture is given up.
constexpr int AIM_FRAMES_MAX = 40;
constexpr retro_time_t HOLD_US = 520000;  // press-and-hold starts at 500 ms

// What a step tells the loop in person_next_frame. The first two send the frame and stay on the
// step, DONE_WITH_FRAME sends it and moves on, and DONE_NO_FRAME moves on and lets the next step
// fill the same frame. GESTURE_MISSED drops the remaining steps; STEPS_CHANGED runs whatever step
// now stands at the same index.
enum Outcome { WAITING, FRAME_USED, DONE_WITH_FRAME, DONE_NO_FRAME, GESTURE_MISSED, STEPS_CHANGED };

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Releases all buttons, sticks and fingers but keeps the pointer where it was: mode 0 aims with an
// absolute position, so zeroing it would be a movement of its own.
PortInput calm(const PortInput &held)
{
    PortInput p{};
    p.pointer_x = held.pointer_x;
    p.pointer_y = held.pointer_y;
    return p;
}

Step make(StepKind kind, int frames = 1)
{
    Step s{};
    s.kind = kind;
    s.frames = frames;
    return s;
}

// Keeps the pointer, not a position: aim() locates the spot anew on each frame, so the step
// follows a layout that scrolls or resizes. The spot must outlive the step.
Step aim_at(const Spot *spot)
{
    Step s = make(STEP_AIM);
    s.spot = spot;
    return s;
}

// Leaves spot null, which is how aim() knows to use x and y as they are.
Step aim_point(int x, int y)
{
    Step s = make(STEP_AIM);
    s.x = x;
    s.y = y;
    return s;
}

Step move_by(int dx, int dy, int frames)
{
    // At least one frame, because STEP_MOVE divides by the frame count.
    Step s = make(STEP_MOVE, frames < 1 ? 1 : frames);
    s.dx = dx;
    s.dy = dy;
    return s;
}

// One step is a whole keystroke: run_step sends the press and the release in the same frame.
Step key(unsigned keycode, uint16_t modifiers = 0)
{
    Step s = make(STEP_KEY);
    s.key = {true, keycode, modifiers};
    return s;
}

void add(Person *p, const Step &s) { p->steps.push_back(s); }

// A left click as the mode makes one: press and release in modes 0 and 1,
// a one-finger tap in mode 2.
void add_click(std::vector<Step> &steps, int mode, const Step &aim)
{
    // The aim comes first and takes as many frames as it needs; the button steps start only once
    // the cursor is on the target.
    steps.push_back(aim);
    if (mode == 2) {
        steps.push_back(make(STEP_TAP));
        steps.push_back(make(STEP_WAIT, TAP_SETTLE_FRAMES));
    } else {
        steps.push_back(make(STEP_PRESS));
        steps.push_back(make(STEP_RELEASE));
    }
}

void add_click(Person *p, const Step &aim) { add_click(p->steps, p->gesture_mode, aim); }

// Press, move, let go; in mode 2 a press-and-hold, then the finger moves.
void add_drag(Person *p, const Step &aim, int dx, int dy, int frames)
{
    add(p, aim);
    if (p->gesture_mode == 2) {
        add(p, make(STEP_HOLD));
        // The held finger moves the cursor only once it has gone 256 units.
        if (std::abs(dx) < 4 && std::abs(dy) < 4)
            dx = dx < 0 ? -4 : 4;
        // With 64 units per pixel, the minimum of 4 pixels is exactly 256 units: a drag of (1, 2)
        // becomes (4, 2).
        add(p, move_by(dx, dy, frames));
        add(p, make(STEP_RELEASE));
        add(p, make(STEP_WAIT, 2));
    } else {
        add(p, make(STEP_PRESS));
        add(p, move_by(dx, dy, frames));
        add(p, make(STEP_RELEASE));
    }
}

// Steps toward `home` more often than away, so the size wanders around it
// instead of sitting at the limits (big frames are slow under the sanitizers).
int toward(Rng &rng, unsigned value, unsigned home)
{
    // At home there is no direction to prefer, so a coin decides and the size keeps moving.
    const int sign = value > home ? -1 : value < home ? 1 : (rng.chance(2) ? 1 : -1);
    // Seven draws in ten go home: with value 700 and home 640, sign is -1, and the result is -1 in
    // 70% of calls and 1 in the rest.
    return rng.range(0, 9) < 7 ? sign : -sign;
}

// Returns 1 to raise the property or -1 to lower it; only the two sizes have a home to lean
// towards.
int property_direction(Person *p, const View &v, int prop)
{
    if (prop == PROP_WIDTH)
        return toward(p->rng, v.width, 640);
    if (prop == PROP_HEIGHT)
        return toward(p->rng, v.height, 480);
    return p->rng.chance(2) ? 1 : -1;
}

// Pixels to drag a property's label by; a size is mostly dragged part of the
// way home, anything else anywhere.
int drag_distance(Person *p, const View &v, int prop)
{
    Rng &r = p->rng;
    const int home = prop == PROP_WIDTH ? 640 - static_cast<int>(v.width)
                     : prop == PROP_HEIGHT ? 480 - static_cast<int>(v.height)
                                           : 0;
    // Covers 30 to 110 percent of the way, so it may overshoot a little. At width 800 home is
    // -160, and a draw of 50 gives -80, shifted by up to 8 pixels either way.
    if (home != 0 && r.range(0, 9) < 7)
        return home * r.range(30, 110) / 100 + r.range(-8, 8);
    return (r.chance(2) ? 1 : -1) * r.range(1, 200);
}

// Types into a field that must already be in edit, so the caller adds a click on the value first.
// Every keystroke takes a frame of its own.
void add_typed_value(Person *p, int prop)
{
    Rng &r = p->rng;
    char text[32];
    switch (prop) {
    case PROP_WIDTH:
    case PROP_HEIGHT:
        // One value in ten may lie far outside the usual sizes, to exercise the limits.
        snprintf(text, sizeof text, "%d", r.chance(10) ? r.range(0, 99999) : r.range(200, 1300));
        break;
    case PROP_PAR:
    // The number of decimals is random too: 133 / 100.0 is typed as "1", "1.3", "1.33" or "1.330".
    case PROP_DAR: snprintf(text, sizeof text, "%.*f", r.range(0, 3), r.range(0, 1200) / 100.0); break;
    case PROP_FPS: snprintf(text, sizeof text, "%d", r.chance(5) ? r.range(0, 5000) : r.range(5, 240)); break;
    default: snprintf(text, sizeof text, "%d", r.range(0, 120000)); break;
    }
    // The count is drawn without looking at the text in the field.
    for (int i = r.range(3, 10); i > 0; --i)
        add(p, key(RETROK_BACKSPACE));
    // Digits and the point can be passed straight on, as libretro's key codes for them equal their
    // ASCII codes.
    for (const char *c = text; *c; ++c)
        add(p, key(static_cast<unsigned>(*c)));
    add(p, key(r.chance(4) ? RETROK_KP_ENTER : RETROK_RETURN));
}

// Makes a single event, not a keystroke: presses and releases are drawn independently, so a key
// may be released without a press or pressed twice in a row.
KeyEvent random_key(Rng &r)
{
    static const unsigned interesting[] = {
        RETROK_BACKSPACE, RETROK_TAB, RETROK_RETURN, RETROK_ESCAPE, RETROK_SPACE, '.', '-', RETROK_DELETE,
        RETROK_KP_PERIOD, RETROK_KP_ENTER, RETROK_UP, RETROK_DOWN, RETROK_RIGHT, RETROK_LEFT, RETROK_HOME,
        RETROK_END, RETROK_PAGEUP, RETROK_PAGEDOWN, RETROK_RSHIFT, RETROK_LSHIFT, RETROK_RCTRL, RETROK_LCTRL,
    };
    static const uint16_t modifiers[] = {0, RETROKMOD_SHIFT, RETROKMOD_CTRL, RETROKMOD_CTRL | RETROKMOD_SHIFT};
    KeyEvent k{};
    k.down = r.range(0, 9) < 7;
    switch (r.range(0, 4)) {
    case 0: k.keycode = interesting[r.range(0, sizeof interesting / sizeof interesting[0] - 1)]; break;
    case 1: k.keycode = static_cast<unsigned>(r.range(RETROK_0, RETROK_9)); break;
    case 2: k.keycode = static_cast<unsigned>(r.range(RETROK_a, RETROK_z)); break;
    case 3: k.keycode = static_cast<unsigned>(r.range(RETROK_KP0, RETROK_KP_PERIOD)); break;
    // Any code from 0 to 400, whether or not it names a key.
    default: k.keycode = static_cast<unsigned>(r.range(0, 400)); break;
    }
    // Mostly the usual Ctrl and Shift combinations; one event in eight gets an arbitrary mask of
    // seven bits.
    k.modifiers = r.chance(8) ? static_cast<uint16_t>(r.range(0, 0x7f)) : modifiers[r.range(0, 3)];
    return k;
}

int16_t random_axis(Rng &r)
{
    // Includes -32768, whose negation does not fit in int16_t.
    static const int16_t edges[] = {0, 4000, 4001, -4000, -4001, 32767, -32767, -32768};
    return r.chance(3) ? edges[r.range(0, 7)] : static_cast<int16_t>(r.range(-32768, 32767));
}

// Every device of port 0 at once, whatever the mode reads.
void noise_frame(Rng &r, PortInput &held, FrameInput &out)
{
    // Buttons are toggled in held, not drawn afresh, so a press lasts over several frames, eight
    // on average for the left one.
    if (r.chance(8))
        held.mouse_left = !held.mouse_left;
    if (r.chance(40))
        held.mouse_middle = !held.mouse_middle;
    if (r.chance(30))
        held.mouse_right = !held.mouse_right;
    // Flips one of the 16 buttons and leaves the others as they were.
    if (r.chance(4))
        held.joypad ^= static_cast<uint16_t>(1u << r.range(0, 15));
    for (auto &stick : held.analog)
        for (int16_t &axis : stick)
            if (r.chance(5))
                axis = random_axis(r);

    if (r.chance(10)) {
        held.pointer_x = static_cast<int16_t>(r.range(-32768, 32767));
        held.pointer_y = static_cast<int16_t>(r.range(-32768, 32767));
    } else {
        // A drift of at most 2000 units per axis; the sum is made in int and clamped, since it
        // could leave the int16_t range.
        held.pointer_x = static_cast<int16_t>(clamp(held.pointer_x + r.range(-2000, 2000), -32768, 32767));
        held.pointer_y = static_cast<int16_t>(clamp(held.pointer_y + r.range(-2000, 2000), -32768, 32767));
    }
    if (r.chance(6))
        held.fingers = static_cast<uint8_t>(r.range(0, 3));

    // Everything below is for this frame only, so it goes into out.port and not into held.
    out.port = held;
    if (r.chance(200)) {
        out.port.mouse_x = static_cast<int16_t>(r.chance(2) ? -32768 : 32767);
        out.port.mouse_y = static_cast<int16_t>(r.range(-32768, 32767));
    } else if (r.chance(20)) {
        out.port.mouse_x = static_cast<int16_t>(r.range(-2000, 2000));
        out.port.mouse_y = static_cast<int16_t>(r.range(-2000, 2000));
    } else {
        out.port.mouse_x = static_cast<int16_t>(r.range(-8, 8));
        out.port.mouse_y = static_cast<int16_t>(r.range(-8, 8));
    }
    out.port.wheel_up = r.chance(10);
    out.port.wheel_down = r.chance(10);
    // Stops at the first failed draw, so seven frames in eight carry no key and none carries more
    // than four.
    while (out.key_count < 4 && r.chance(8))
        out.keys[out.key_count++] = random_key(r);
    out.clock_may_jump = true;
}

// Plans the next gesture for the current mode, replacing whatever steps were left and resetting
// the progress counters with them.
void choose_gesture(Person *p, const View &v)
{
    Rng &r = p->rng;
    const WindowMap &m = *p->map;
    p->steps.clear();
    p->at = 0;
    p->step_frame = 0;
    p->touch_phase = 0;
    // The steps below fit this mode only; person_next_frame compares it with the view to notice a
    // change.
    p->gesture_mode = v.mode;
    p->opened_tab = false;
    ++p->stats.gestures;

    // Out of 100: 30 noise, 15 click or drag anywhere, 30 arrows, 7 options or reset, 5 label
    // drags, 4 typed values, 4 tabs, 3 mode changes and 2 wheel turns.
    const int pick = r.range(0, 99);
    // Noise returns before the hands are lifted, so buttons held at the end of one noise gesture
    // carry over into the next.
    if (pick < 30) {
        add(p, make(STEP_NOISE, r.range(1, 90)));
        return;
    }
    // Every other gesture starts with the hands off the devices.
    p->held = calm(p->held);
    // Lifting a finger left by noise may itself count as a tap in mode 2, so that mode waits until
    // its button is let go.
    add(p, make(STEP_WAIT, v.mode == 2 ? TAP_SETTLE_FRAMES : 1));

    // The smaller of width - 10 and 510: 510 on a 640-pixel frame, 390 on a 400-pixel one. The
    // ranges below need a width and height of at least 20.
    const int right = static_cast<int>(v.width) - 10 < 510 ? static_cast<int>(v.width) - 10 : 510;
    const Step anywhere = aim_point(r.range(10, right), r.range(10, static_cast<int>(v.height) - 10));
    if (pick < 45) {
        if (r.chance(2))
            add_click(p, anywhere);
        else
            add_drag(p, anywhere, r.range(-60, 60), r.range(-60, 60), r.range(1, 20));
    } else if (pick < 75) {
        const int prop = r.range(0, PROP_COUNT - 1);
        const int part = property_direction(p, v, prop) < 0 ? PART_DEC : PART_INC;
        const int clicks = r.range(1, 3);
        // On a narrow surface the pointer cannot reach the right arrows; a
        // drag to the right does what they would.
        if (m.property[prop][part].x > float(v.width) - 10.0f) {
            // 32 pixels per intended click, one click's worth per frame: three clicks become 96
            // pixels over three frames.
            add_drag(p, aim_at(&m.property[prop][PART_LABEL]), 32 * clicks, 0, clicks);
            return;
        }
        for (int i = clicks; i > 0; --i)
            add_click(p, aim_at(&m.property[prop][part]));
    } else if (pick < 82) {
        const Spot *spots[] = {&m.par_option, &m.dar_option, &m.reset};
        add_click(p, aim_at(spots[r.range(0, 2)]));
    } else if (pick < 87) {
        const int prop = r.range(0, PROP_COUNT - 1);
        add_drag(p, aim_at(&m.property[prop][PART_LABEL]), drag_distance(p, v, prop), 0, r.range(1, 12));
    } else if (pick < 91) {
        const int prop = r.range(0, PROP_COUNT - 1);
        add_click(p, aim_at(&m.property[prop][PART_VALUE]));
        add_typed_value(p, prop);
        // Counted when planned, so a gesture that later misses its target is included.
        ++p->stats.typed;
    } else if (pick < 95) {
        add_click(p, aim_at(&m.tab[r.range(0, TAB_COUNT - 1)]));
    } else if (pick < 98) {
        // Adding 1 or 2 modulo 3 never picks the current mode: from mode 2 it gives 0 or 1.
        const int mode = (v.mode + r.range(1, 2)) % 3;
        add_click(p, aim_at(&m.mode_combo));
        add(p, make(STEP_WAIT, 2));
        add_click(p, aim_at(&m.mode_item[mode]));
        ++p->stats.mode_requests;
    } else {
        // The pointer goes to the point first, so the wheel turns there.
        add(p, anywhere);
        Step wheel = make(STEP_WHEEL, r.range(1, 10));
        wheel.dy = r.chance(2) ? 1 : -1;
        add(p, wheel);
    }
}

// Touchpad aiming, a stroke at a time: touch, one move (with a detour when
// the distance is below the 256-unit threshold), a second move back from the
// detour, lift. Lifting after a move clicks nothing.
Outcome aim_touchpad(Person *p, const View &v, int tx, int ty)
{
    PortInput &h = p->held;
    // Only part of a long way is covered per stroke: 600 pixels take one stroke of 400 and a
    // second of 200.
    const int dx = clamp(tx - v.x, -TOUCH_STROKE_MAX, TOUCH_STROKE_MAX);
    const int dy = clamp(ty - v.y, -TOUCH_STROKE_MAX, TOUCH_STROKE_MAX);
    switch (p->touch_phase) {
    case 0:
        // The touch starts at the pad's centre, which leaves the same room in every direction.
        h.fingers = 1;
        h.pointer_x = 0;
        h.pointer_y = 0;
        p->touch_phase = 1;
        return FRAME_USED;
    case 1:
        if (std::abs(dx) < 4 && std::abs(dy) < 4) {
            // Detours right unless that would pass the right margin. For dx = 2 the finger goes to
            // (2 + 8) * 64 = 640 units; once the cursor has followed, dx is -8 and phase 2 goes
            // back to 640 - 512 = 128 units, the 2 pixels wanted.
            const int detour = v.x + dx + 8 <= static_cast<int>(v.width) - 10 ? 8 : -8;
            h.pointer_x = static_cast<int16_t>((dx + detour) * TOUCH_UNITS_PER_PIXEL);
            h.pointer_y = static_cast<int16_t>(dy * TOUCH_UNITS_PER_PIXEL);
            p->touch_phase = 2;
        } else {
            h.pointer_x = static_cast<int16_t>(dx * TOUCH_UNITS_PER_PIXEL);
            h.pointer_y = static_cast<int16_t>(dy * TOUCH_UNITS_PER_PIXEL);
            p->touch_phase = 3;
        }
        return FRAME_USED;
    case 2:
        // dx was computed again from the cursor's new position, so this is a correction added to
        // where the finger already is.
        h.pointer_x = static_cast<int16_t>(h.pointer_x + dx * TOUCH_UNITS_PER_PIXEL);
        h.pointer_y = static_cast<int16_t>(h.pointer_y + dy * TOUCH_UNITS_PER_PIXEL);
        p->touch_phase = 3;
        return FRAME_USED;
    default:
        // Back to phase 0 after the lift, so aim() can either accept the position or begin another
        // stroke.
        h.fingers = 0;
        p->touch_phase = 0;
        return FRAME_USED;
    }
}

// Brings the cursor to the step's target, one correction per frame. It finishes only when the view
// reports the cursor on the exact pixel.
Outcome aim(Person *p, const View &v, const Step &s, FrameInput &out)
{
    int tx = s.x, ty = s.y;
    if (s.spot) {
        const Located at = window_map_locate(*p->map, v.ctx, *s.spot, v.width, v.height);
        if (at.collapsed && !p->opened_tab) {
            // Open the tab first, then aim again.
            p->opened_tab = true;
            std::vector<Step> open;
            // These steps go in front of the current aim, which therefore runs again after the
            // click.
            add_click(open, v.mode, aim_at(&p->map->tab[s.spot->tab]));
            p->steps.insert(p->steps.begin() + static_cast<std::ptrdiff_t>(p->at), open.begin(), open.end());
            return STEPS_CHANGED;
        }
        if (!at.visible) {
            // Hidden by the scroll offset: wheel towards it with the pointer on the window.
            if (at.scroll == 0 || p->step_frame >= AIM_FRAMES_MAX || p->touch_phase != 0)
                return GESTURE_MISSED;
            const bool on_window = window_map_over_window(v.ctx, v.x, v.y);
            if (!on_window && v.mode == 2)
                return GESTURE_MISSED;
            if (!on_window && v.mode == 0) {
                // Mode 0 takes an absolute position; mode 1 below needs the distance from the
                // cursor. Both go to x = 40 at half the height.
                p->held.pointer_x = window_map_pointer_for(40, v.width);
                p->held.pointer_y = window_map_pointer_for(static_cast<int>(v.height) / 2, v.height);
            } else if (!on_window) {
                out.port.mouse_x = static_cast<int16_t>(40 - v.x);
                out.port.mouse_y = static_cast<int16_t>(static_cast<int>(v.height) / 2 - v.y);
            }
            // The sign of the scroll distance picks the wheel: negative is up, positive is down.
            out.port.wheel_up = at.scroll < 0;
            out.port.wheel_down = at.scroll > 0;
            return FRAME_USED;
        }
        tx = at.x;
        ty = at.y;
    } else if (tx < 0 || ty < 0 || tx > static_cast<int>(v.width) - 10 || ty > static_cast<int>(v.height) - 1) {
        // A fixed point was chosen when the gesture was planned, and the frame may have shrunk
        // since.
        return GESTURE_MISSED;
    }

    // The finger must be lifted as well, or the next step would start in the middle of a stroke.
    // No frame is used, so a press can go out at once.
    if (v.x == tx && v.y == ty && p->touch_phase == 0) {
        ++p->stats.aimed;
        return DONE_NO_FRAME;
    }
    if (p->step_frame >= AIM_FRAMES_MAX)
        return GESTURE_MISSED;
    switch (v.mode) {
    case 0:
        p->held.pointer_x = window_map_pointer_for(tx, v.width);
        p->held.pointer_y = window_map_pointer_for(ty, v.height);
        return FRAME_USED;
    case 1:
        out.port.mouse_x = static_cast<int16_t>(tx - v.x);
        out.port.mouse_y = static_cast<int16_t>(ty - v.y);
        return FRAME_USED;
    default: return aim_touchpad(p, v, tx, ty);
    }
}

// Runs one frame of a step. Lasting changes go into p->held, and motion, wheel and keys into out.
Outcome run_step(Person *p, const View &v, Step &s, FrameInput &out)
{
    PortInput &h = p->held;
    // step_frame counts from 0, so a step of 3 frames is on its last at 2.
    const bool last = p->step_frame + 1 >= s.frames;
    switch (s.kind) {
    case STEP_WAIT: return last ? DONE_WITH_FRAME : WAITING;
    case STEP_NOISE: noise_frame(p->rng, h, out); return last ? DONE_WITH_FRAME : WAITING;
    case STEP_AIM: return aim(p, v, s, out);
    case STEP_PRESS:
        // Any of the three left-button sources.
        switch (p->rng.range(0, 2)) {
        case 0: h.mouse_left = true; break;
        case 1: h.joypad |= 1u << RETRO_DEVICE_ID_JOYPAD_L; break;
        default: h.joypad |= 1u << RETRO_DEVICE_ID_JOYPAD_Y; break;
        }
        return DONE_WITH_FRAME;
    case STEP_RELEASE:
        // Clears all three sources and the finger, as the step does not know which one the press
        // picked.
        h.mouse_left = false;
        h.joypad &= static_cast<uint16_t>(~((1u << RETRO_DEVICE_ID_JOYPAD_L) | (1u << RETRO_DEVICE_ID_JOYPAD_Y)));
        h.fingers = 0;
        return DONE_WITH_FRAME;
    case STEP_MOVE: {
        const int f = p->step_frame;
        // The difference of two running totals, so rounding never loses a pixel: 10 pixels over 4
        // frames move 2, 3, 2 and 3.
        const int mx = s.dx * (f + 1) / s.frames - s.dx * f / s.frames;
        const int my = s.dy * (f + 1) / s.frames - s.dy * f / s.frames;
        if (v.mode == 2) {
            // A finger is a position, so the motion adds up in held; the mouse below reports only
            // this frame's share.
            h.pointer_x = static_cast<int16_t>(clamp(h.pointer_x + mx * TOUCH_UNITS_PER_PIXEL, -32767, 32767));
            h.pointer_y = static_cast<int16_t>(clamp(h.pointer_y + my * TOUCH_UNITS_PER_PIXEL, -32767, 32767));
        } else {
            out.port.mouse_x = static_cast<int16_t>(mx);
            out.port.mouse_y = static_cast<int16_t>(my);
        }
        return last ? DONE_WITH_FRAME : WAITING;
    }
    case STEP_TAP:
        if (p->step_frame == 0) {
            h.fingers = 1;
            h.pointer_x = 0;
            h.pointer_y = 0;
            return WAITING;
        }
        // Lifted one frame later without having moved, which is what makes it a tap.
        h.fingers = 0;
        return DONE_WITH_FRAME;
    case STEP_HOLD:
        if (p->step_frame == 0) {
            h.fingers = 1;
            h.pointer_x = 0;
            h.pointer_y = 0;
            p->touch_time = v.clock;
            return WAITING;
        }
        // Measured by the view's clock, not in frames, so it holds at any frame rate. The finger
        // stays down for the move that follows, until STEP_RELEASE lifts it.
        return v.clock - p->touch_time >= HOLD_US ? DONE_NO_FRAME : WAITING;
    case STEP_WHEEL:
        out.port.wheel_up = s.dy > 0;
        out.port.wheel_down = s.dy < 0;
        return last ? DONE_WITH_FRAME : WAITING;
    case STEP_KEY:
        // Press and release land in entries 0 and 1, since no earlier step in the same call adds
        // keys.
        out.keys[out.key_count++] = s.key;
        out.keys[out.key_count] = s.key;
        out.keys[out.key_count++].down = false;
        return DONE_WITH_FRAME;
    }
    return DONE_WITH_FRAME;
}

}  // namespace

// Clears everything, statistics included. The map is kept by pointer and must outlive the person.
void person_init(Person *p, uint64_t seed, const WindowMap *map)
{
    *p = Person{};
    p->rng.state = seed;
    p->map = map;
}

// Drops the gesture and lets go of all devices, but keeps the random state, map and statistics.
// The other progress fields need no reset here: with no steps left, the next frame plans a
// gesture, which sets them.
void person_reset(Person *p)
{
    p->steps.clear();
    p->at = 0;
    p->held = PortInput{};
}

FrameInput person_next_frame(Person *p, const View &v)
{
    FrameInput out{};
    // The mode changed under the gesture (a click picked another one): let go
    // of everything and start afresh in the new mode.
    if (p->at < p->steps.size() && v.mode != p->gesture_mode) {
        ++p->stats.aborted;
        p->steps.clear();
        p->at = 0;
    }
    // Several steps may pass without using a frame, such as an aim already on target; the bound
    // keeps one call from looping forever.
    for (int guard = 0; guard < 16; ++guard) {
        if (p->at >= p->steps.size())
            choose_gesture(p, v);
        Step &s = p->steps[p->at];
        out.port = p->held;
        const Outcome o = run_step(p, v, s, out);
        // Steps change the held devices in p->held and this frame's motion and
        // wheel in out.port; noise writes the whole of out.port itself.
        if (s.kind != STEP_NOISE) {
            // out.port was copied before the step ran, so its buttons are out of date: a press has
            // just changed p->held. Held state is copied again and only motion and wheel are kept.
            const PortInput transient = out.port;
            out.port = p->held;
            out.port.mouse_x = transient.mouse_x;
            out.port.mouse_y = transient.mouse_y;
            out.port.wheel_up = transient.wheel_up;
            out.port.wheel_down = transient.wheel_down;
        }
        switch (o) {
        case WAITING:
        case FRAME_USED: ++p->step_frame; return out;
        case DONE_WITH_FRAME:
            ++p->at;
            p->step_frame = 0;
            return out;
        case DONE_NO_FRAME:
            ++p->at;
            p->step_frame = 0;
            break;
        case GESTURE_MISSED:
            ++p->stats.missed;
            // Moving past the end makes the next pass plan a new gesture within the same frame.
            p->at = p->steps.size();
            break;
        case STEPS_CHANGED:
            // The index stays, as it now points at the first inserted step.
            p->step_frame = 0;
            break;
        }
    }
    // No step filled the frame: send the held devices with no motion, wheel or keys.
    out = FrameInput{};
    out.port = p->held;
    return out;
}
