#include "input/touchpad.h"

#include <cstdint>

#include "core/state.h"
#include "gui/nk.h"

namespace {

// Kept across frames and across changes of mouse mode; nothing resets it.
// A time of 0 means "none": the clock is taken never to read 0.
uint8_t last_presses;  // fingers seen in the previous touchpad frame
int64_t press_tick;    // last time a finger was added; 0 once a tap used it
int64_t down_tick;     // when the touchpad pressed down_btn; 0 while it holds none
uint8_t down_btn;      // 0 left, 1 middle, 2 right
bool is_tap;           // the held button is released by time, not by lifting
bool is_move;          // the current touch has turned into cursor motion
int16_t lastx;         // anchor of the first touch, in host units
int16_t lasty;
int16_t remx;  // host units not yet worth a whole pixel, -63..63
int16_t remy;

constexpr int64_t TAP_RELEASE_USEC = 100000;
constexpr int64_t HOLD_USEC = 500000;
constexpr int MOVE_THRESHOLD = 256;  // host units before a touch starts moving
constexpr int UNITS_PER_PIXEL = 64;

// down_tick 0 would mean "no button held" while the GUI has it down, so a
// clock that reads 0 here must not leave the button stuck.
int64_t held_since(int64_t now) { return now != 0 ? now : 1; }

// The time from since to now, wrapping as the clock's 64 bits do: the host's
// readings are used as they come, and two far apart must not overflow.
int64_t elapsed(int64_t now, int64_t since)
{
    return static_cast<int64_t>(static_cast<uint64_t>(now) - static_cast<uint64_t>(since));
}

bool pointer_pressed(unsigned index)
{
    return input_state_cb(0, RETRO_DEVICE_POINTER, index, RETRO_DEVICE_ID_POINTER_PRESSED) != 0;
}

void set_anchor(int16_t px, int16_t py)
{
    lastx = px;
    lasty = py;
    remx = 0;
    remy = 0;
}

void set_button(int x, int y, uint8_t button, bool down)
{
    nk_input_button(&retro.ctx, static_cast<enum nk_buttons>(button), x, y, down ? 1 : 0);
}

void release_held(int x, int y)
{
    set_button(x, y, down_btn, false);
    down_tick = 0;
}

}  // namespace

inp_touchpad_result inp_touchpad_step(int x, int y)
{
    const bool p = pointer_pressed(0);
    const int16_t px = input_state_cb(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X);
    const int16_t py = input_state_cb(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y);
    const int64_t now = time_cb();

    // Further fingers are asked only while the one before them is down.
    uint8_t n = 0;
    if (p)
        n = !pointer_pressed(1) ? 1 : !pointer_pressed(2) ? 2 : 3;

    if (n > last_presses) {
        press_tick = now;
        if (down_tick != 0)
            release_held(x, y);
        if (last_presses == 0)
            set_anchor(px, py);
        last_presses = n;
    } else if (n < last_presses) {
        if (down_tick != 0) {
            // A held button outlives the lift of some of its fingers.
            if (n == 0)
                release_held(x, y);
        } else if (press_tick != 0 && (n > 0 || !is_move)) {
            // The button of a tap is the number of fingers still down.
            down_btn = n;
            is_tap = true;
            down_tick = held_since(now);
            set_button(x, y, down_btn, true);
            press_tick = 0;
        }
        if (n == 0)
            is_move = false;
        set_anchor(px, py);
        last_presses = n;
    }

    int qx = 0;
    int qy = 0;
    if (n == 1) {
        int dx = px - lastx;
        int dy = py - lasty;
        // Small wobbles of a resting finger add up from the anchor until one
        // axis passes the threshold; after that every change moves.
        const bool far = dx >= MOVE_THRESHOLD || dx <= -MOVE_THRESHOLD || dy >= MOVE_THRESHOLD ||
                         dy <= -MOVE_THRESHOLD;
        if ((dx != 0 || dy != 0) && (is_move || far)) {
            is_move = true;
            dx += remx;
            dy += remy;
            remx = static_cast<int16_t>(dx % UNITS_PER_PIXEL);
            remy = static_cast<int16_t>(dy % UNITS_PER_PIXEL);
            qx = dx / UNITS_PER_PIXEL;
            qy = dy / UNITS_PER_PIXEL;
            lastx = px;
            lasty = py;
            x += qx;
            y += qy;
        }
    }

    if (down_tick != 0) {
        if (is_tap && elapsed(now, down_tick) >= TAP_RELEASE_USEC)
            release_held(x, y);
    } else if (n >= 1 && !is_move) {
        if (press_tick != 0 && elapsed(now, press_tick) >= HOLD_USEC) {
            is_tap = false;
            down_tick = held_since(now);
            down_btn = static_cast<uint8_t>(n - 1);
            set_button(x, y, down_btn, true);
        }
    }

    return inp_touchpad_result{x, y, qx, qy};
}
