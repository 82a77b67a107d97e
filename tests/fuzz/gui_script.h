// The byte language of the GUI fuzz target: an input is what a person does
// at the settings window of a loaded core, decoded by gui_fuzz.cpp and
// written by make_seeds.cpp. Gestures aim at the window's controls by name;
// the target finds where each one is now and plays the gesture with the
// devices of the current mouse mode. Every byte string is a valid script;
// what runs out reads as zero.
//
//   script := action*
//   action := op:u8 args                     (op % OP_COUNT)
//   CLICK  := target aim button              a click on the target
//   DRAG   := target aim button dx:u8 dy:u8 motion:u8
//             press on the target, move by (dx, dy) as i8 pixels, times
//             DRAG_SCALES[motion >> 3 & 3], over (motion & 7) + 1 frames,
//             let go
//   HOVER  := target aim                     the pointer brought there
//   EDIT   := property:u8 n:u8 stroke{n}     a click into the value field of
//             property % 6 (window_map.h's order), then keys
//   KEYS   := n:u8 stroke{n}                 keys wherever the focus is
//   WHEEL  := amount:u16                     one frame of the wheel (i16,
//             up when positive)
//   HOLD   := which:u8 value:u8              presses or lets go of an input
//             the window only shows (HOLD_*)
//   WAIT   := frames:u8 step:u8              (frames & 15) + 1 frames, the
//             clock stepping step * 4 ms each (0: a 60 Hz frame)
//   RAW    := x:u16 y:u16 motion:u16 buttons:u8
//             one frame of port 0 as given: the pointer at (x, y) in host
//             units, the mouse moved by motion's bytes as i8, buttons bit 0
//             left, 1 right, 2 middle, bits 3-4 the fingers down, 5 L2,
//             6 R2, 7 the d-pad's right
//   MODE   := mode:u8                        the mouse-mode combo opened and
//             mode % 3 picked, each a CLICK
//
//   target := u8                             % TARGET_COUNT
//   aim    := u8                             bit 7 clear: the control's
//             centre; set: offset by (bits 3-6) - 8 and (bits 0-2) - 4
//             pixels. On the scrollbar, the height along it, 0 to 255.
//   button := u8                             bits 0-1 the source (BUTTON_*)
//   stroke := u8                             bits 0-5 STROKES index (62: a
//             key code u8 follows, 63: a key code u16), bit 6 Shift held
//             around it, bit 7 the frame runs after it
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/retro_abi.h"
#include "script_bytes.h"

namespace gui_script {

enum Op : uint8_t { OP_CLICK, OP_DRAG, OP_HOVER, OP_EDIT, OP_KEYS, OP_WHEEL, OP_HOLD, OP_WAIT, OP_RAW, OP_MODE, OP_COUNT };

// The controls a gesture aims at. The properties' parts follow in
// window_map.h's orders: TARGET_PROPERTY + property * 4 + part.
enum Target : uint8_t {
    TARGET_TAB,  // the four section headers, window_map.h's Tab order
    TARGET_COMBO = 4,
    TARGET_MODE_ITEM,  // the open combo's three entries
    TARGET_PAR_OPTION = 8,
    TARGET_DAR_OPTION,
    TARGET_RESET,
    TARGET_PROPERTY,
    TARGET_CLEAR = TARGET_PROPERTY + 6 * 4,
    TARGET_SCROLLBAR,
    TARGET_OUTSIDE,  // the frame below the window
    TARGET_COUNT
};

// Which control a press uses: in modes 0 and 1 the mouse's left button,
// the joypad's L or Y (all three press the GUI's left button) or the mouse's
// right button; in mode 2 a one-finger tap, or a two-finger one (the middle
// button) for BUTTON_RIGHT.
enum Button : uint8_t { BUTTON_MOUSE, BUTTON_JOYPAD_L, BUTTON_JOYPAD_Y, BUTTON_RIGHT };

inline constexpr int DRAG_SCALES[4] = {1, 4, 16, 64};

// HOLD: which % HOLD_COUNT picks the device; the rest of which and value
// pick the input (see gui_fuzz.cpp's hold()).
enum Hold : uint8_t { HOLD_JOYPAD, HOLD_ANALOG, HOLD_KEY, HOLD_MOUSE, HOLD_LIGHTGUN, HOLD_POINTER, HOLD_NONE, HOLD_COUNT };

// A key stroke: the key pressed and released, with Ctrl held around it
// where the modifiers say so. Codes are libretro's: ASCII for the printable
// keys, then 256-265 the keypad's digits, 266 its period, 269 its minus, 271
// its Enter, 273-276 up, down, right, left, 277-281 Insert, Home, End, Page
// Up and Down, 282 F1, 304 left Shift, 306 left Ctrl.
struct Stroke {
    uint16_t code;
    uint16_t modifiers;
};

inline constexpr uint16_t CTRL = RETROKMOD_CTRL;
inline constexpr uint16_t CTRL_SHIFT = RETROKMOD_CTRL | RETROKMOD_SHIFT;

// What edits a number: digits, its signs and separators, the editing and
// cursor keys, Return, Escape and Tab, the Ctrl shortcuts (letters need
// Shift too), the keypad, and a few keys the edit has no use for. Digits and
// editing keys appear twice, so random strokes mostly edit.
inline constexpr Stroke STROKES[62] = {
    {'0', 0}, {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, {'5', 0}, {'6', 0}, {'7', 0},
    {'8', 0}, {'9', 0}, {'.', 0}, {'-', 0}, {'+', 0}, {'e', 0}, {' ', 0}, {',', 0},
    {'a', 0}, {8, 0},   {127, 0}, {278, 0}, {279, 0}, {276, 0}, {275, 0}, {273, 0},
    {274, 0}, {13, 0},  {271, 0}, {27, 0},  {9, 0},   {280, 0}, {281, 0}, {256, 0},
    {261, 0}, {266, 0}, {269, 0},
    {'a', CTRL_SHIFT}, {'c', CTRL_SHIFT}, {'x', CTRL_SHIFT}, {'v', CTRL_SHIFT}, {'z', CTRL_SHIFT}, {'y', CTRL_SHIFT},
    {276, CTRL}, {275, CTRL}, {278, CTRL}, {279, CTRL}, {'a', CTRL},
    {304, 0}, {306, 0}, {277, 0}, {282, 0}, {'/', 0}, {'*', 0},
    {'0', 0}, {'1', 0}, {'5', 0}, {'9', 0}, {'.', 0}, {'-', 0}, {8, 0}, {127, 0}, {276, 0}, {275, 0},
};
// Indices of some strokes, for the seeds.
enum StrokeIndex : uint8_t {
    S_0 = 0, S_PERIOD = 10, S_MINUS = 11, S_E = 13, S_BACKSPACE = 17, S_DELETE = 18, S_HOME = 19, S_END = 20,
    S_LEFT = 21, S_RIGHT = 22, S_UP = 23, S_DOWN = 24, S_RETURN = 25, S_KP_ENTER = 26, S_ESCAPE = 27, S_TAB = 28,
    S_SELECT_ALL = 35, S_COPY = 36, S_CUT = 37, S_PASTE = 38, S_UNDO = 39, S_REDO = 40, S_WORD_LEFT = 41,
    S_TEXT_END = 44,
};
inline constexpr uint8_t STROKE_RAW8 = 62;
inline constexpr uint8_t STROKE_RAW16 = 63;
inline constexpr uint8_t STROKE_SHIFT = 0x40;
inline constexpr uint8_t STROKE_THEN_FRAME = 0x80;

// Writes scripts; make_seeds.cpp builds the GUI seed corpus with it.
struct Writer : script_bytes::Writer {
    void op(Op o) { u8(o); }
    void click(unsigned target, unsigned aim = 0, Button button = BUTTON_MOUSE)
    {
        op(OP_CLICK);
        u8(target);
        u8(aim);
        u8(button);
    }
    void drag(unsigned target, int dx, int dy, unsigned frames = 1, unsigned scale = 0, Button button = BUTTON_MOUSE)
    {
        op(OP_DRAG);
        u8(target);
        u8(0);
        u8(button);
        u8(static_cast<unsigned>(dx) & 0xFF);
        u8(static_cast<unsigned>(dy) & 0xFF);
        u8(((frames - 1) & 7) | (scale & 3) << 3);
    }
    void hover(unsigned target)
    {
        op(OP_HOVER);
        u8(target);
        u8(0);
    }
    void mode(unsigned m)
    {
        op(OP_MODE);
        u8(m);
    }
    void wait(unsigned frames, unsigned step = 0)
    {
        op(OP_WAIT);
        u8((frames - 1) & 15);
        u8(step);
    }
    void wheel(int amount)
    {
        op(OP_WHEEL);
        u16(static_cast<unsigned>(amount) & 0xFFFF);
    }
    void hold(unsigned which, unsigned value)
    {
        op(OP_HOLD);
        u8(which);
        u8(value);
    }
    void raw(int x, int y, int mx, int my, unsigned buttons)
    {
        op(OP_RAW);
        u16(static_cast<unsigned>(x) & 0xFFFF);
        u16(static_cast<unsigned>(y) & 0xFFFF);
        u8(static_cast<unsigned>(mx) & 0xFF);
        u8(static_cast<unsigned>(my) & 0xFF);
        u8(buttons);
    }
    // Strokes by STROKES index, each in a frame of its own.
    void strokes(const uint8_t *s, unsigned n)
    {
        u8(n);
        for (unsigned i = 0; i < n; ++i)
            u8(s[i] | STROKE_THEN_FRAME);
    }
    void edit(unsigned property, const std::initializer_list<uint8_t> &s)
    {
        op(OP_EDIT);
        u8(property);
        strokes(s.begin(), static_cast<unsigned>(s.size()));
    }
    void keys(const std::initializer_list<uint8_t> &s)
    {
        op(OP_KEYS);
        strokes(s.begin(), static_cast<unsigned>(s.size()));
    }
};

}  // namespace gui_script
