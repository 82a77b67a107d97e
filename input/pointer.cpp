#include "input/pointer.h"

#include <cstdint>

#include "core/state.h"
#include "input/touchpad.h"

int inp_mousemode;

namespace {

int16_t port0(unsigned device, unsigned index, unsigned id)
{
    return input_state_cb(0, device, index, id);
}

int16_t mouse(unsigned id) { return port0(RETRO_DEVICE_MOUSE, 0, id); }
int16_t joypad(unsigned id) { return port0(RETRO_DEVICE_JOYPAD, 0, id); }

// The host reports -32767..32767 across the screen; maps that onto 0..size.
// Unsigned on purpose: -32768 wraps to a huge value that the clamp later pins
// to the far edge instead of going negative.
int absolute_to_pixels(int16_t coord, unsigned size)
{
    const uint32_t span = static_cast<uint32_t>(coord) + 32767u;
    return static_cast<int>((size * span + (size / 2 - 1)) / 65534u);
}

// Dead zone of 4000; full deflection gives 10 pixels a frame.
int axis_step(int16_t v)
{
    return (v > 4000 || v < -4000) ? v / 3000 : 0;
}

int analog(unsigned index, unsigned id)
{
    return axis_step(port0(RETRO_DEVICE_ANALOG, index, id));
}

}  // namespace

void inp_pointer_step(void)
{
    struct nk_context *ctx = &retro.ctx;
    int x = static_cast<int>(ctx->input.mouse.pos.x);
    int y = static_cast<int>(ctx->input.mouse.pos.y);
    int dx;
    int dy;

    if (inp_mousemode == 2) {
        const inp_touchpad_result touch = inp_touchpad_step(x, y);
        x = touch.x;
        y = touch.y;
        dx = touch.qx;
        dy = touch.qy;
    } else {
        const int mx = mouse(RETRO_DEVICE_ID_MOUSE_X);
        const int my = mouse(RETRO_DEVICE_ID_MOUSE_Y);

        if (inp_mousemode == 0) {
            const int16_t px = port0(RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X);
            const int16_t py = port0(RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y);
            x = absolute_to_pixels(px, av.base_width);
            y = absolute_to_pixels(py, av.base_height);
            dx = mx;
            dy = my;
        } else {
            const bool left = joypad(RETRO_DEVICE_ID_JOYPAD_LEFT) != 0;
            const bool up = joypad(RETRO_DEVICE_ID_JOYPAD_UP) != 0;
            const bool down = joypad(RETRO_DEVICE_ID_JOYPAD_DOWN) != 0;
            const bool right = joypad(RETRO_DEVICE_ID_JOYPAD_RIGHT) != 0;
            const int lx = analog(RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
            const int ly = analog(RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
            const int rx = analog(RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X);
            const int ry = analog(RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y);
            const bool slow = joypad(RETRO_DEVICE_ID_JOYPAD_L2) != 0;
            const bool fast = joypad(RETRO_DEVICE_ID_JOYPAD_R2) != 0;

            dx = mx + lx + rx - (left ? 5 : 0) + (right ? 5 : 0);
            dy = my + ly + ry - (up ? 5 : 0) + (down ? 5 : 0);
            if (slow) {
                dx /= 2;
                dy /= 2;
            }
            if (fast) {
                dx *= 3;
                dy *= 3;
            }
            x += dx;
            y += dy;
        }

        // Each group stops at its first control that is down.
        const bool left_btn = mouse(RETRO_DEVICE_ID_MOUSE_LEFT) || joypad(RETRO_DEVICE_ID_JOYPAD_L) ||
                              joypad(RETRO_DEVICE_ID_JOYPAD_Y);
        const bool middle_btn = mouse(RETRO_DEVICE_ID_MOUSE_MIDDLE) != 0;
        const bool right_btn = mouse(RETRO_DEVICE_ID_MOUSE_RIGHT) || joypad(RETRO_DEVICE_ID_JOYPAD_R) ||
                               joypad(RETRO_DEVICE_ID_JOYPAD_X);
        // At the unclamped position: a press at the edge lands where it was aimed.
        nk_input_button(ctx, NK_BUTTON_LEFT, x, y, left_btn);
        nk_input_button(ctx, NK_BUTTON_MIDDLE, x, y, middle_btn);
        nk_input_button(ctx, NK_BUTTON_RIGHT, x, y, right_btn);
    }

    // x stops ten pixels short of the right edge, y at the last row.
    const float max_x = static_cast<float>(static_cast<int>(av.base_width) - 10);
    const float max_y = static_cast<float>(static_cast<int>(av.base_height) - 1);
    struct nk_vec2 &pos = ctx->input.mouse.pos;
    pos.x = static_cast<float>(x);
    pos.y = static_cast<float>(y);
    if (pos.x < 0.0f)
        pos.x = 0.0f;
    if (pos.x > max_x)
        pos.x = max_x;
    if (pos.y < 0.0f)
        pos.y = 0.0f;
    if (pos.y > max_y)
        pos.y = max_y;

    // The frame's motion, not the difference of positions: the clamp leaves it alone.
    ctx->input.mouse.delta = nk_vec2(static_cast<float>(dx), static_cast<float>(dy));

    const float wheel_up = static_cast<float>(mouse(RETRO_DEVICE_ID_MOUSE_WHEELUP));
    const float wheel_down = static_cast<float>(mouse(RETRO_DEVICE_ID_MOUSE_WHEELDOWN));
    nk_input_scroll(ctx, nk_vec2(0.0f, wheel_up - wheel_down));
}
