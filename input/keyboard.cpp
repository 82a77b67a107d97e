#include "input/keyboard.h"

#include "core/state.h"
#include "gui/nk.h"

uint32_t inp_keydown_queue[INP_QUEUE_SIZE];
uint32_t inp_keyup_queue[INP_QUEUE_SIZE];
uint32_t inp_char_queue[INP_QUEUE_SIZE];
uint32_t inp_keydown_num;
uint32_t inp_keyup_num;
uint32_t inp_char_num;

struct retro_keyboard_callback kc = {keyboard_event};

namespace {

// A host key with its Nuklear key, and the one it becomes while Ctrl is held.
struct key_map {
    unsigned keycode;
    enum nk_keys plain;
    enum nk_keys ctrl;
};

// Tested in this order; a row whose two keys differ is a two-variant key.
const key_map KEY_TABLE[] = {
    {RETROK_RSHIFT, NK_KEY_SHIFT, NK_KEY_SHIFT},
    {RETROK_LSHIFT, NK_KEY_SHIFT, NK_KEY_SHIFT},
    {RETROK_RCTRL, NK_KEY_CTRL, NK_KEY_CTRL},
    {RETROK_LCTRL, NK_KEY_CTRL, NK_KEY_CTRL},
    {RETROK_RETURN, NK_KEY_ENTER, NK_KEY_ENTER},
    {RETROK_KP_ENTER, NK_KEY_ENTER, NK_KEY_ENTER},
    {RETROK_DELETE, NK_KEY_DEL, NK_KEY_DEL},
    {RETROK_TAB, NK_KEY_TAB, NK_KEY_TAB},
    {RETROK_BACKSPACE, NK_KEY_BACKSPACE, NK_KEY_BACKSPACE},
    {RETROK_UP, NK_KEY_UP, NK_KEY_UP},
    {RETROK_DOWN, NK_KEY_DOWN, NK_KEY_DOWN},
    {RETROK_LEFT, NK_KEY_LEFT, NK_KEY_TEXT_WORD_LEFT},
    {RETROK_RIGHT, NK_KEY_RIGHT, NK_KEY_TEXT_WORD_RIGHT},
    {RETROK_HOME, NK_KEY_TEXT_LINE_START, NK_KEY_TEXT_START},
    {RETROK_END, NK_KEY_TEXT_LINE_END, NK_KEY_TEXT_END},
    {RETROK_PAGEUP, NK_KEY_SCROLL_UP, NK_KEY_SCROLL_START},
    {RETROK_PAGEDOWN, NK_KEY_SCROLL_DOWN, NK_KEY_SCROLL_END},
};

// Ctrl shortcuts, keyed by the character after the Shift fold. Letter key
// codes are lower case, so these need Ctrl and Shift together.
struct shortcut_map {
    uint32_t ch;
    enum nk_keys key;
};

const shortcut_map SHORTCUT_TABLE[] = {
    {'C', NK_KEY_COPY},
    {'X', NK_KEY_CUT},
    {'V', NK_KEY_PASTE},
    {'Z', NK_KEY_TEXT_UNDO},
    {'Y', NK_KEY_TEXT_REDO},
    {'A', NK_KEY_TEXT_SELECT_ALL},
};

// Shift changes letters only; digits and punctuation keep their unshifted character.
uint32_t key_char(unsigned keycode, bool shift)
{
    if (keycode >= 32 && keycode <= 96)
        return keycode;
    if (keycode >= RETROK_a && keycode <= RETROK_z)
        return shift ? keycode - 32 : keycode;
    if (keycode >= RETROK_KP0 && keycode <= RETROK_KP9)
        return keycode - 208;
    if (keycode == RETROK_KP_PERIOD)
        return '.';
    return 0;
}

// Appends unless the queue is full; false when the entry was dropped.
bool queue_push(uint32_t *queue, uint32_t *num, uint32_t value)
{
    if (*num >= INP_QUEUE_SIZE)
        return false;
    queue[(*num)++] = value;
    return true;
}

} // namespace

void keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers)
{
    (void)character;
    const bool shift = (key_modifiers & RETROKMOD_SHIFT) != 0;
    const bool ctrl = (key_modifiers & RETROKMOD_CTRL) != 0;
    const uint32_t ch = key_char(keycode, shift);

    for (const key_map &row : KEY_TABLE) {
        if (row.keycode != keycode)
            continue;
        const enum nk_keys k = ctrl ? row.ctrl : row.plain;
        if (down) {
            queue_push(inp_keydown_queue, &inp_keydown_num, k);
            return;
        }
        // Ctrl may have changed since the press, so a two-variant key releases
        // both of its keys and the GUI never keeps either one held.
        if (queue_push(inp_keyup_queue, &inp_keyup_num, k) && row.plain != row.ctrl)
            queue_push(inp_keyup_queue, &inp_keyup_num, ctrl ? row.plain : row.ctrl);
        return;
    }

    if (ctrl) {
        for (const shortcut_map &row : SHORTCUT_TABLE) {
            if (row.ch != ch)
                continue;
            queue_push(down ? inp_keydown_queue : inp_keyup_queue, down ? &inp_keydown_num : &inp_keyup_num,
                       row.key);
            return;
        }
    }

    if (down && ch >= 32)
        queue_push(inp_char_queue, &inp_char_num, ch);
}

void inp_keyboard_step(void)
{
    // Presses before releases: a key pressed and released within one frame
    // shows as clicked in this frame and still ends up released.
    for (uint32_t i = 0; i < inp_keydown_num; ++i)
        nk_input_key(&retro.ctx, static_cast<enum nk_keys>(inp_keydown_queue[i]), 1);
    for (uint32_t i = 0; i < inp_keyup_num; ++i)
        nk_input_key(&retro.ctx, static_cast<enum nk_keys>(inp_keyup_queue[i]), 0);
    for (uint32_t i = 0; i < inp_char_num; ++i)
        nk_input_unicode(&retro.ctx, inp_char_queue[i]);
    inp_keydown_num = 0;
    inp_keyup_num = 0;
    inp_char_num = 0;
}
