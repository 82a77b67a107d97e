#include "gui/input_display.h"

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/state.h"

namespace {

// One bit per polled input, in polling order. Outlives loads on purpose: the
// list is the user's record of what the host delivered until they clear it.
unsigned char seen_bits[96];

const char *const device_names[] = {"", "Joypad", "Mouse", "Keyboard", "Lightgun"};

const char *const joypad_names[] = {
    "B", "Y", "SELECT", "START", "UP", "DOWN", "LEFT", "RIGHT", "A", "X", "L", "R", "L2", "R2", "L3", "R3",
};

const char *const mouse_names[] = {
    "X", "Y", "LEFT", "RIGHT", "WHEELUP", "WHEELDOWN", "MIDDLE", "HORIZ_WHEELUP", "HORIZ_WHEELDOWN",
    "BUTTON_4", "BUTTON_5",
};

// The first two double as the analog sticks' axis names.
const char *const lightgun_names[] = {
    "X", "Y", "TRIGGER", "AUX_A", "AUX_B", "PAUSE", "START", "SELECT", "AUX_C",
    "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "SCREEN_X", "SCREEN_Y", "IS_OFFSCREEN", "RELOAD",
};

const char *const analog_index_names[] = {"Left", "Right", "Button"};

const char *const pointer_names[] = {"X", "Y", "PRESSED", "COUNT"};

constexpr unsigned JOYPAD_PORTS = 4;
constexpr unsigned ANALOG_PORTS = 4;
constexpr unsigned ANALOG_STICKS = 2;
constexpr unsigned ANALOG_AXES = 2;
constexpr unsigned POINTER_INDICES = 10;

constexpr size_t PLAN_INPUTS = JOYPAD_PORTS * std::size(joypad_names) + std::size(mouse_names) +
                               INPUT_DISPLAY_KEY_CODES + std::size(lightgun_names) +
                               ANALOG_PORTS * (ANALOG_STICKS * ANALOG_AXES + std::size(joypad_names)) +
                               POINTER_INDICES * std::size(pointer_names);
static_assert(PLAN_INPUTS == 554 && PLAN_INPUTS <= 8 * sizeof seen_bits);

// Key names are built at compile time: the irregular names are listed, the
// digit, letter, keypad and function-key runs are generated.
struct KeyName {
    char text[18];  // "BROWSER_FAVORITES" and its terminator
};
using KeyNames = std::array<KeyName, INPUT_DISPLAY_KEY_CODES>;

struct NamedCode {
    unsigned code;
    const char *name;
};

constexpr NamedCode named_codes[] = {
    {0, "UNKNOWN"},
    {8, "BACKSPACE"},
    {9, "TAB"},
    {12, "CLEAR"},
    {13, "RETURN"},
    {19, "PAUSE"},
    {27, "ESCAPE"},
    {32, "SPACE"},
    {33, "EXCLAIM"},
    {34, "QUOTEDBL"},
    {35, "HASH"},
    {36, "DOLLAR"},
    {38, "AMPERSAND"},
    {39, "QUOTE"},
    {40, "LEFTPAREN"},
    {41, "RIGHTPAREN"},
    {42, "ASTERISK"},
    {43, "PLUS"},
    {44, "COMMA"},
    {45, "MINUS"},
    {46, "PERIOD"},
    {47, "SLASH"},
    {58, "COLON"},
    {59, "SEMICOLON"},
    {60, "LESS"},
    {61, "EQUALS"},
    {62, "GREATER"},
    {63, "QUESTION"},
    {64, "AT"},
    {91, "LEFTBRACKET"},
    {92, "BACKSLASH"},
    {93, "RIGHTBRACKET"},
    {94, "CARET"},
    {95, "UNDERSCORE"},
    {96, "BACKQUOTE"},
    {123, "LEFTBRACE"},
    {124, "BAR"},
    {125, "RIGHTBRACE"},
    {126, "TILDE"},
    {127, "DELETE"},
    {266, "KP_PERIOD"},
    {267, "KP_DIVIDE"},
    {268, "KP_MULTIPLY"},
    {269, "KP_MINUS"},
    {270, "KP_PLUS"},
    {271, "KP_ENTER"},
    {272, "KP_EQUALS"},
    {273, "UP"},
    {274, "DOWN"},
    {275, "RIGHT"},
    {276, "LEFT"},
    {277, "INSERT"},
    {278, "HOME"},
    {279, "END"},
    {280, "PAGEUP"},
    {281, "PAGEDOWN"},
    {300, "NUMLOCK"},
    {301, "CAPSLOCK"},
    {302, "SCROLLOCK"},
    {303, "RSHIFT"},
    {304, "LSHIFT"},
    {305, "RCTRL"},
    {306, "LCTRL"},
    {307, "RALT"},
    {308, "LALT"},
    {309, "RMETA"},
    {310, "LMETA"},
    {311, "LSUPER"},
    {312, "RSUPER"},
    {313, "MODE"},
    {314, "COMPOSE"},
    {315, "HELP"},
    {316, "PRINT"},
    {317, "SYSREQ"},
    {318, "BREAK"},
    {319, "MENU"},
    {320, "POWER"},
    {321, "EURO"},
    {322, "UNDO"},
    {323, "OEM_102"},
    {324, "BROWSER_BACK"},
    {325, "BROWSER_FORWARD"},
    {326, "BROWSER_REFRESH"},
    {327, "BROWSER_STOP"},
    {328, "BROWSER_SEARCH"},
    {329, "BROWSER_FAVORITES"},
    {330, "BROWSER_HOME"},
    {331, "VOLUME_MUTE"},
    {332, "VOLUME_DOWN"},
    {333, "VOLUME_UP"},
    {334, "MEDIA_NEXT"},
    {335, "MEDIA_PREV"},
    {336, "MEDIA_STOP"},
    {337, "MEDIA_PLAY_PAUSE"},
    {338, "LAUNCH_MAIL"},
    {339, "LAUNCH_MEDIA"},
    {340, "LAUNCH_APP1"},
    {341, "LAUNCH_APP2"},
};

// Codes named by a prefix and a number counted up from `first_number`.
struct NumberedRun {
    unsigned first_code;
    unsigned count;
    unsigned first_number;
    const char *prefix;
};

constexpr NumberedRun numbered_runs[] = {
    {48, 10, 0, ""},     // "0" to "9"
    {256, 10, 0, "KP"},  // "KP0" to "KP9"
    {282, 15, 1, "F"},   // "F1" to "F15"
};

constexpr unsigned LETTER_a = 97;  // "a" to "z", one letter each

consteval KeyNames make_key_names()
{
    KeyNames names{};
    for (const NamedCode &n : named_codes)
        for (unsigned i = 0; n.name[i]; ++i)
            names[n.code].text[i] = n.name[i];
    for (const NumberedRun &run : numbered_runs) {
        for (unsigned k = 0; k < run.count; ++k) {
            char *out = names[run.first_code + k].text;
            unsigned len = 0;
            while (run.prefix[len]) {
                out[len] = run.prefix[len];
                ++len;
            }
            const unsigned number = run.first_number + k;
            if (number >= 10)
                out[len++] = static_cast<char>('0' + number / 10);
            out[len] = static_cast<char>('0' + number % 10);
        }
    }
    for (unsigned k = 0; k < 26; ++k)
        names[LETTER_a + k].text[0] = static_cast<char>('a' + k);
    return names;
}

constexpr KeyNames key_names = make_key_names();

consteval unsigned count_named_keys()
{
    unsigned n = 0;
    for (const KeyName &k : key_names)
        n += k.text[0] != 0;
    return n;
}
static_assert(count_named_keys() == 159, "a key name was lost or listed twice");

// The walk through the polling plan: each input takes the next bit whether
// it is shown or not, so an input's bit never depends on what else is active.
struct Plan {
    struct nk_context *ctx;
    unsigned bit;
    int16_t value;  // the last input asked
};

// Asks the host; true if the input gets a row (its bit is then set).
bool poll(Plan &p, unsigned port, unsigned device, unsigned index, unsigned id)
{
    const unsigned b = p.bit++;
    p.value = input_state_cb(port, device, index, id);
    unsigned char &byte = seen_bits[b / 8];
    const auto mask = static_cast<unsigned char>(1u << (b % 8));
    if (p.value == 0 && (byte & mask) == 0)
        return false;
    byte = static_cast<unsigned char>(byte | mask);
    return true;
}

// A row's text as nk_labelf would make it, cut to 255 bytes. The labels
// hold only %d and %s, and vsnprintf's set-up alone cost more than the text
// of the rows: the open tab's frame ran ~7 % slower with it.
struct RowText {
    char buf[256];
    size_t len = 0;

    void put(char c)
    {
        if (len < sizeof buf - 1)
            buf[len++] = c;
    }
    void put(const char *s)
    {
        while (*s)
            put(*s++);
    }
    void put(int v)
    {
        char digits[12];
        int n = 0;
        unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            put('-');
        while (n > 0)
            put(digits[--n]);
    }
    const char *text()
    {
        buf[len] = 0;
        return buf;
    }
};

// The row of the input just asked: its label, then its current value.
__attribute__((format(printf, 2, 3))) void row(const Plan &p, const char *label, ...)
{
    va_list args;
    va_start(args, label);
    RowText t;
    for (const char *f = label; *f; ++f) {
        if (f[0] == '%' && f[1] == 'd')
            t.put(va_arg(args, int));
        else if (f[0] == '%' && f[1] == 's')
            t.put(va_arg(args, const char *));
        else {
            t.put(*f);
            continue;
        }
        ++f;
    }
    va_end(args);
    nk_label(p.ctx, t.text(), NK_TEXT_LEFT);
    RowText value;
    value.put(static_cast<int>(p.value));
    nk_label(p.ctx, value.text(), NK_TEXT_RIGHT);
}

}  // namespace

void retro_run_input_display(struct nk_context *ctx, const float *label_value, const float *button)
{
    nk_layout_row(ctx, NK_STATIC, 10.0f, 2, label_value);

    // Innermost the ids, then the indices, then the ports, then the devices.
    Plan p{ctx, 0, 0};
    for (unsigned port = 0; port < JOYPAD_PORTS; ++port)
        for (unsigned id = 0; id < std::size(joypad_names); ++id)
            if (poll(p, port, RETRO_DEVICE_JOYPAD, 0, id))
                row(p, "Port %d %s %s", static_cast<int>(port), device_names[RETRO_DEVICE_JOYPAD], joypad_names[id]);

    for (unsigned id = 0; id < std::size(mouse_names); ++id)
        if (poll(p, 0, RETRO_DEVICE_MOUSE, 0, id))
            row(p, "%s %s", device_names[RETRO_DEVICE_MOUSE], mouse_names[id]);

    for (unsigned id = 0; id < INPUT_DISPLAY_KEY_CODES; ++id)
        if (poll(p, 0, RETRO_DEVICE_KEYBOARD, 0, id))
            row(p, "%s %s", device_names[RETRO_DEVICE_KEYBOARD], key_names[id].text);

    for (unsigned id = 0; id < std::size(lightgun_names); ++id)
        if (poll(p, 0, RETRO_DEVICE_LIGHTGUN, 0, id))
            row(p, "%s %s", device_names[RETRO_DEVICE_LIGHTGUN], lightgun_names[id]);

    for (unsigned port = 0; port < ANALOG_PORTS; ++port) {
        for (unsigned index = 0; index < ANALOG_STICKS; ++index)
            for (unsigned id = 0; id < ANALOG_AXES; ++id)
                if (poll(p, port, RETRO_DEVICE_ANALOG, index, id))
                    row(p, "Port %d Analog %s %s", static_cast<int>(port), analog_index_names[index],
                          lightgun_names[id]);
        for (unsigned id = 0; id < std::size(joypad_names); ++id)
            if (poll(p, port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, id))
                row(p, "Port %d Analog %s %s", static_cast<int>(port),
                      analog_index_names[RETRO_DEVICE_INDEX_ANALOG_BUTTON], joypad_names[id]);
    }

    for (unsigned index = 0; index < POINTER_INDICES; ++index)
        for (unsigned id = 0; id < std::size(pointer_names); ++id)
            if (poll(p, 0, RETRO_DEVICE_POINTER, index, id))
                row(p, "Pointer %d %s", static_cast<int>(index), pointer_names[id]);

    // The rows above are already laid out, so a Clear shows from the next frame.
    nk_layout_row(ctx, NK_STATIC, 25.0f, 1, button);
    if (nk_button_label(ctx, "Clear"))
        memset(seen_bits, 0, sizeof seen_bits);
}

bool input_display_seen(unsigned bit)
{
    return bit < 8 * sizeof seen_bits && (seen_bits[bit / 8] >> (bit % 8) & 1u) != 0;
}

const char *input_display_key_name(unsigned code)
{
    return key_names[code].text;
}
