#include "input/keyboard.h"

#include <atomic>

#include "core/state.h"
#include "gui/nk.h"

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

// The ring holds the entries of all three queues, at most 3 x 16 between
// two keyboard steps, so 64 slots are never overrun. Positions count modulo
// 2^17 and share the state word with the three 5-bit counts:
//   bits 0-4 key presses, 5-9 key releases, 10-14 characters, 15-31 next position.
constexpr uint32_t RING_SIZE = 64;
constexpr uint32_t COUNT_BITS = 5;
constexpr uint32_t COUNT_MASK = (1u << COUNT_BITS) - 1;
constexpr uint32_t POS_SHIFT = 3 * COUNT_BITS;
constexpr uint32_t POS_MASK = (1u << (32 - POS_SHIFT)) - 1;
constexpr uint32_t ENTRY_QUEUE_SHIFT = 24;
static_assert(RING_SIZE >= 3 * INP_QUEUE_SIZE && INP_QUEUE_SIZE <= COUNT_MASK);

// A slot's stamp is its position + 1 once its entry is written for that
// position; a stamp from an earlier lap never matches.
struct ring_slot {
    std::atomic<uint32_t> entry;  // queue << ENTRY_QUEUE_SHIFT | key or code point
    std::atomic<uint32_t> stamp;
};

ring_slot inp_key_ring[RING_SIZE];
std::atomic<uint32_t> inp_key_state;
// The oldest position not yet handed over; only the keyboard step moves it.
uint32_t inp_key_head;

uint32_t count_shift(inp_queue queue) { return static_cast<uint32_t>(queue) * COUNT_BITS; }

ring_slot &slot_at(uint32_t pos) { return inp_key_ring[pos % RING_SIZE]; }

// Appends value to one queue, then second if it is not 0 (no Nuklear key is)
// and the first left room; what does not fit is dropped. The slots are reserved together with
// the count, so a full queue drops the newest entries whatever other threads do.
void queue_push(inp_queue queue, uint32_t value, uint32_t second = 0)
{
    const uint32_t wanted = second ? 2 : 1;
    const uint32_t shift = count_shift(queue);
    uint32_t state = inp_key_state.load(std::memory_order_relaxed);
    uint32_t taken;
    // Acquire: the slots reserved here were read by the step that freed them.
    do {
        const uint32_t room = INP_QUEUE_SIZE - ((state >> shift) & COUNT_MASK);
        if (room == 0)
            return;
        taken = wanted < room ? wanted : room;
    } while (!inp_key_state.compare_exchange_weak(state, state + (taken << shift) + (taken << POS_SHIFT),
                                                  std::memory_order_acquire, std::memory_order_relaxed));
    const uint32_t values[2] = {value, second};
    for (uint32_t i = 0; i < taken; ++i) {
        const uint32_t pos = ((state >> POS_SHIFT) + i) & POS_MASK;
        ring_slot &slot = slot_at(pos);
        slot.entry.store(static_cast<uint32_t>(queue) << ENTRY_QUEUE_SHIFT | values[i], std::memory_order_relaxed);
        slot.stamp.store(pos + 1, std::memory_order_release);
    }
}

// The position after the last written slot that follows head without a gap.
// A slot reserved by an event still being queued ends the run, so what comes
// after it, from this thread or another, waits for a later step with it.
uint32_t written_end(uint32_t head)
{
    uint32_t pos = head;
    for (uint32_t n = 0; n < RING_SIZE; ++n) {
        if (slot_at(pos).stamp.load(std::memory_order_acquire) != pos + 1)
            break;
        pos = (pos + 1) & POS_MASK;
    }
    return pos;
}

uint32_t entry_queue(uint32_t entry) { return entry >> ENTRY_QUEUE_SHIFT; }
uint32_t entry_value(uint32_t entry) { return entry & ((1u << ENTRY_QUEUE_SHIFT) - 1); }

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
            queue_push(INP_KEYDOWN_QUEUE, k);
            return;
        }
        // Ctrl may have changed since the press, so a two-variant key releases
        // both of its keys and the GUI never keeps either one held.
        if (row.plain != row.ctrl)
            queue_push(INP_KEYUP_QUEUE, k, ctrl ? row.plain : row.ctrl);
        else
            queue_push(INP_KEYUP_QUEUE, k);
        return;
    }

    if (ctrl) {
        for (const shortcut_map &row : SHORTCUT_TABLE) {
            if (row.ch != ch)
                continue;
            queue_push(down ? INP_KEYDOWN_QUEUE : INP_KEYUP_QUEUE, row.key);
            return;
        }
    }

    if (down && ch >= 32)
        queue_push(INP_CHAR_QUEUE, ch);
}

void inp_keyboard_step(void)
{
    const uint32_t head = inp_key_head;
    const uint32_t end = written_end(head);
    uint32_t handed[3] = {0, 0, 0};

    // Presses before releases: a key pressed and released within one frame
    // shows as clicked in this frame and still ends up released.
    for (uint32_t pass = INP_KEYDOWN_QUEUE; pass <= INP_CHAR_QUEUE; ++pass) {
        for (uint32_t pos = head; pos != end; pos = (pos + 1) & POS_MASK) {
            const uint32_t entry = slot_at(pos).entry.load(std::memory_order_relaxed);
            if (entry_queue(entry) != pass)
                continue;
            if (pass == INP_CHAR_QUEUE)
                nk_input_unicode(&retro.ctx, entry_value(entry));
            else
                nk_input_key(&retro.ctx, static_cast<enum nk_keys>(entry_value(entry)), pass == INP_KEYDOWN_QUEUE);
            ++handed[pass];
        }
    }

    // Release: the slots handed over are read before another push may reuse them.
    inp_key_head = end;
    inp_key_state.fetch_sub(handed[INP_KEYDOWN_QUEUE] << count_shift(INP_KEYDOWN_QUEUE) |
                                handed[INP_KEYUP_QUEUE] << count_shift(INP_KEYUP_QUEUE) |
                                handed[INP_CHAR_QUEUE] << count_shift(INP_CHAR_QUEUE),
                            std::memory_order_release);
}

uint32_t inp_queue_entries(inp_queue queue, uint32_t out[INP_QUEUE_SIZE])
{
    const uint32_t end = written_end(inp_key_head);
    uint32_t n = 0;
    for (uint32_t pos = inp_key_head; pos != end && n < INP_QUEUE_SIZE; pos = (pos + 1) & POS_MASK) {
        const uint32_t entry = slot_at(pos).entry.load(std::memory_order_relaxed);
        if (entry_queue(entry) == queue)
            out[n++] = entry_value(entry);
    }
    return n;
}

uint32_t inp_queue_num(inp_queue queue)
{
    return (inp_key_state.load(std::memory_order_relaxed) >> count_shift(queue)) & COUNT_MASK;
}
