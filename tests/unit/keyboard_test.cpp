/*
 * Feeds key events to keyboard_event() and checks what they become, first as entries in three
 * queues (key presses, key releases, characters) and then as Nuklear's key and text state. The
 * queue tests read the entries without removing them, so they pile up until a step runs. The frame
 * tests call inp_keyboard_step() between nk_input_begin() and nk_input_end(), which moves the
 * entries into the context and leaves the queues empty. Queues and context outlive a single test,
 * so the fixture drains the queues on both sides of each one, always while a context exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "core/state.h"
#include "gui/context.h"
#include "input/keyboard.h"

namespace {

using Entries = std::vector<uint32_t>;

constexpr uint16_t NONE = RETROKMOD_NONE;
constexpr uint16_t SHIFT = RETROKMOD_SHIFT;
constexpr uint16_t CTRL = RETROKMOD_CTRL;
constexpr uint16_t CTRL_SHIFT = RETROKMOD_CTRL | RETROKMOD_SHIFT;
// Sets modifier bits beyond Ctrl and Shift too, to show that the others have no influence.
constexpr uint16_t ALL_MODS = 0xFFFF;

// Copies the entries in queue order and leaves them queued, so a test can look several times and
// sees earlier events in front of later ones. The buffer holds a full queue, the largest count
// that can come back.
Entries queued(inp_queue queue)
{
    uint32_t out[INP_QUEUE_SIZE];
    return Entries(out, out + inp_queue_entries(queue, out));
}
Entries keydowns() { return queued(INP_KEYDOWN_QUEUE); }
Entries keyups() { return queued(INP_KEYUP_QUEUE); }
Entries chars() { return queued(INP_CHAR_QUEUE); }
uint32_t queued_total()
{
    return inp_queue_num(INP_KEYDOWN_QUEUE) + inp_queue_num(INP_KEYUP_QUEUE) + inp_queue_num(INP_CHAR_QUEUE);
}

// The character argument is 0, so whatever turns up in chars() was derived from the key code and
// the modifiers.
void press(unsigned key, uint16_t mods = NONE) { keyboard_event(true, key, 0, mods); }
void release(unsigned key, uint16_t mods = NONE) { keyboard_event(false, key, 0, mods); }

// A keyboard step whose input the test does not look at.
void empty_queues()
{
    nk_input_begin(&retro.ctx);
    inp_keyboard_step();
    nk_input_end(&retro.ctx);
}

class Keyboard : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gui_create());
        empty_queues();
    }
    void TearDown() override
    {
        empty_queues();
        gui_release_context();
        gui_release_font();
    }

    // One frame's share of input, as the frame driver runs it.
    static void frame()
    {
        nk_input_begin(&retro.ctx);
        inp_keyboard_step();
        nk_input_end(&retro.ctx);
        EXPECT_EQ(queued_total(), 0u);
    }

    static const nk_key &key(nk_keys k) { return retro.ctx.input.keyboard.keys[k]; }
    // Built from the stored length, as Nuklear counts the typed bytes in text_len.
    static std::string text()
    {
        return std::string(retro.ctx.input.keyboard.text, static_cast<size_t>(retro.ctx.input.keyboard.text_len));
    }
};

// One event on empty queues and what it leaves in each of them.
TEST_F(Keyboard, OneEventTranslation)
{
    // An empty list means that the queue must stay empty, so each case also rules out side effects
    // in the other two queues. Shift changes letters only: Shift+a types 'A' while Shift+1 still
    // types '1'. Shortcuts need Ctrl and Shift together, so Ctrl+C alone types 'c'. Releases never
    // type anything.
    struct Case {
        const char *name;
        bool down;
        unsigned keycode;
        uint32_t character;  // what the host claims was typed; never used
        uint16_t mods;
        Entries downs, ups, typed;
    } cases[] = {
        {"a", true, RETROK_a, 'a', NONE, {}, {}, {'a'}},
        {"Shift+a", true, RETROK_a, 'A', SHIFT, {}, {}, {'A'}},
        {"Shift+z", true, RETROK_z, 'Z', SHIFT, {}, {}, {'Z'}},
        {"Shift+1", true, RETROK_1, '!', SHIFT, {}, {}, {'1'}},
        {"space", true, RETROK_SPACE, ' ', NONE, {}, {}, {' '}},
        {"backquote, top of the plain range", true, RETROK_BACKQUOTE, '`', SHIFT, {}, {}, {'`'}},
        {"123, past the letters", true, 123, '{', NONE, {}, {}, {}},
        {"31, below space", true, 31, 0, NONE, {}, {}, {}},
        {"keypad 0", true, RETROK_KP0, '0', NONE, {}, {}, {'0'}},
        {"keypad 7", true, RETROK_KP7, '7', NONE, {}, {}, {'7'}},
        {"keypad 9", true, RETROK_KP9, '9', SHIFT, {}, {}, {'9'}},
        {"keypad period", true, RETROK_KP_PERIOD, '.', NONE, {}, {}, {'.'}},
        {"host character ignored", true, RETROK_a, 0xE9, NONE, {}, {}, {'a'}},
        {"character without a key code", true, RETROK_UNKNOWN, 'q', NONE, {}, {}, {}},
        {"Escape", true, RETROK_ESCAPE, 27, NONE, {}, {}, {}},
        {"Escape up", false, RETROK_ESCAPE, 27, NONE, {}, {}, {}},
        {"F1", true, RETROK_F1, 0, NONE, {}, {}, {}},
        {"Left Alt", true, RETROK_LALT, 0, NONE, {}, {}, {}},
        {"Right Alt up", false, RETROK_RALT, 0, NONE, {}, {}, {}},
        {"Caps Lock", true, RETROK_CAPSLOCK, 0, NONE, {}, {}, {}},
        {"a up", false, RETROK_a, 'a', NONE, {}, {}, {}},

        {"Ctrl+Shift+C", true, RETROK_c, 'C', CTRL_SHIFT, {NK_KEY_COPY}, {}, {}},
        {"Ctrl+Shift+C up", false, RETROK_c, 'C', CTRL_SHIFT, {}, {NK_KEY_COPY}, {}},
        {"Ctrl+C types c", true, RETROK_c, 3, CTRL, {}, {}, {'c'}},
        {"Ctrl+C up", false, RETROK_c, 3, CTRL, {}, {}, {}},
        {"Shift+C types C", true, RETROK_c, 'C', SHIFT, {}, {}, {'C'}},
        {"C up after Ctrl let go", false, RETROK_c, 'C', SHIFT, {}, {}, {}},
        {"Ctrl+Shift+X", true, 'x', 'X', CTRL_SHIFT, {NK_KEY_CUT}, {}, {}},
        {"Ctrl+Shift+V", true, 'v', 'V', CTRL_SHIFT, {NK_KEY_PASTE}, {}, {}},
        {"Ctrl+Shift+Z", true, 'z', 'Z', CTRL_SHIFT, {NK_KEY_TEXT_UNDO}, {}, {}},
        {"Ctrl+Shift+Y", true, 'y', 'Y', CTRL_SHIFT, {NK_KEY_TEXT_REDO}, {}, {}},
        {"Ctrl+Shift+A", true, RETROK_a, 'A', CTRL_SHIFT, {NK_KEY_TEXT_SELECT_ALL}, {}, {}},
        {"Ctrl+Shift+B is no shortcut", true, 'b', 'B', CTRL_SHIFT, {}, {}, {'B'}},
        {"Ctrl+1", true, RETROK_1, '1', CTRL, {}, {}, {'1'}},

        {"Return", true, RETROK_RETURN, '\r', NONE, {NK_KEY_ENTER}, {}, {}},
        {"Return up", false, RETROK_RETURN, '\r', CTRL, {}, {NK_KEY_ENTER}, {}},
        {"keypad Enter", true, RETROK_KP_ENTER, '\r', NONE, {NK_KEY_ENTER}, {}, {}},
        {"Tab", true, RETROK_TAB, '\t', NONE, {NK_KEY_TAB}, {}, {}},
        {"Backspace", true, RETROK_BACKSPACE, '\b', NONE, {NK_KEY_BACKSPACE}, {}, {}},
        {"Backspace up", false, RETROK_BACKSPACE, '\b', NONE, {}, {NK_KEY_BACKSPACE}, {}},
        {"Delete", true, RETROK_DELETE, 127, CTRL, {NK_KEY_DEL}, {}, {}},
        {"Up", true, RETROK_UP, 0, CTRL, {NK_KEY_UP}, {}, {}},
        {"Down up", false, RETROK_DOWN, 0, CTRL, {}, {NK_KEY_DOWN}, {}},
        {"Right Shift", true, RETROK_RSHIFT, 0, SHIFT, {NK_KEY_SHIFT}, {}, {}},
        {"Left Shift up", false, RETROK_LSHIFT, 0, NONE, {}, {NK_KEY_SHIFT}, {}},
        {"Right Ctrl", true, RETROK_RCTRL, 0, CTRL, {NK_KEY_CTRL}, {}, {}},
        {"Left Ctrl up", false, RETROK_LCTRL, 0, NONE, {}, {NK_KEY_CTRL}, {}},

        // Every modifier bit set counts as Ctrl and Shift, nothing more.
        {"all modifiers, c", true, RETROK_c, 0, ALL_MODS, {NK_KEY_COPY}, {}, {}},
        {"all modifiers, 1", true, RETROK_1, 0, ALL_MODS, {}, {}, {'1'}},
        {"all modifiers, Left", true, RETROK_LEFT, 0, ALL_MODS, {NK_KEY_TEXT_WORD_LEFT}, {}, {}},
        {"all modifiers, Escape", true, RETROK_ESCAPE, 0, ALL_MODS, {}, {}, {}},
        {"key code 0", true, 0, 'x', ALL_MODS, {}, {}, {}},
        {"key code 400", true, 400, 'x', ALL_MODS, {}, {}, {}},
        {"key code 400 up", false, 400, 'x', ALL_MODS, {}, {}, {}},
        {"largest key code", true, 0xFFFFFFFFu, 0xFFFFFFFFu, ALL_MODS, {}, {}, {}},
        {"largest key code up", false, 0xFFFFFFFFu, 0xFFFFFFFFu, NONE, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Entries pile up between events, so without this each case would also see those of the
        // case before.
        empty_queues();
        // Called directly because press() and release() cannot pass a host character.
        keyboard_event(c.down, c.keycode, c.character, c.mods);
        EXPECT_EQ(keydowns(), c.downs);
        EXPECT_EQ(keyups(), c.ups);
        EXPECT_EQ(chars(), c.typed);
    }
}

// The six two-variant keys: the press follows Ctrl, the release lets go of
// both variants, the one matching Ctrl at release time first.
TEST_F(Keyboard, TwoVariantKeys)
{
    struct Case {
        const char *name;
        unsigned keycode;
        uint32_t plain, ctrl;
    } cases[] = {
        {"Left", RETROK_LEFT, NK_KEY_LEFT, NK_KEY_TEXT_WORD_LEFT},
        {"Right", RETROK_RIGHT, NK_KEY_RIGHT, NK_KEY_TEXT_WORD_RIGHT},
        {"Home", RETROK_HOME, NK_KEY_TEXT_LINE_START, NK_KEY_TEXT_START},
        {"End", RETROK_END, NK_KEY_TEXT_LINE_END, NK_KEY_TEXT_END},
        {"Page Up", RETROK_PAGEUP, NK_KEY_SCROLL_UP, NK_KEY_SCROLL_START},
        {"Page Down", RETROK_PAGEDOWN, NK_KEY_SCROLL_DOWN, NK_KEY_SCROLL_END},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        empty_queues();
        press(c.keycode);
        press(c.keycode, CTRL);
        press(c.keycode, SHIFT);
        // Only Ctrl selects the second variant. Left gives LEFT, then TEXT_WORD_LEFT with Ctrl,
        // then LEFT again, as Shift alone has no effect.
        EXPECT_EQ(keydowns(), (Entries{c.plain, c.ctrl, c.plain}));

        release(c.keycode, CTRL);
        EXPECT_EQ(keyups(), (Entries{c.ctrl, c.plain}));
        release(c.keycode);
        // The queue still holds the two entries of the first release, so the second release shows
        // up behind them, in the opposite order because Ctrl is no longer set.
        EXPECT_EQ(keyups(), (Entries{c.ctrl, c.plain, c.plain, c.ctrl}));
        EXPECT_EQ(chars(), Entries{});
    }
}

TEST_F(Keyboard, FullQueuesDropTheNewest)
{
    // Sixteen presses fit, the seventeenth is lost; the order is kept.
    const unsigned keys[] = {RETROK_RETURN, RETROK_TAB, RETROK_BACKSPACE, RETROK_DELETE, RETROK_UP, RETROK_DOWN,
                             RETROK_LEFT, RETROK_RIGHT, RETROK_HOME, RETROK_END, RETROK_PAGEUP, RETROK_PAGEDOWN,
                             RETROK_LSHIFT, RETROK_LCTRL, RETROK_KP_ENTER, RETROK_RSHIFT};
    // No modifier is held, so the two-variant keys give their plain entries. Keypad Enter and
    // Right Shift repeat entries already queued, which shows that duplicates are kept and take up
    // room of their own.
    const Entries expected = {NK_KEY_ENTER, NK_KEY_TAB, NK_KEY_BACKSPACE, NK_KEY_DEL,
                              NK_KEY_UP, NK_KEY_DOWN, NK_KEY_LEFT, NK_KEY_RIGHT,
                              NK_KEY_TEXT_LINE_START, NK_KEY_TEXT_LINE_END, NK_KEY_SCROLL_UP, NK_KEY_SCROLL_DOWN,
                              NK_KEY_SHIFT, NK_KEY_CTRL, NK_KEY_ENTER, NK_KEY_SHIFT};
    for (unsigned k : keys)
        press(k);
    // The seventeenth press would add NK_KEY_COPY, which occurs nowhere in the expected list, so
    // it would be noticed if it pushed out an older entry.
    press(RETROK_c, CTRL_SHIFT);
    EXPECT_EQ(keydowns(), expected);

    // The same for characters and for single releases.
    for (unsigned i = 0; i < 17; ++i)
        press(RETROK_a + i);
    // Seventeen letters from 'a' to 'q' were pressed; 'q' is the one that finds no room.
    EXPECT_EQ(chars(), (Entries{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'}));
    for (unsigned i = 0; i < 17; ++i)
        release(i < 16 ? RETROK_TAB : RETROK_RETURN);
    // The last release was Return, so an NK_KEY_ENTER in the queue would mean that an older entry
    // had been overwritten.
    EXPECT_EQ(keyups(), Entries(16, NK_KEY_TAB));
}

TEST_F(Keyboard, TwoVariantReleaseIntoAlmostFullQueue)
{
    // Fifteen entries leave one free slot, while releasing a two-variant key wants two. With Ctrl
    // set, TEXT_WORD_LEFT goes in first and takes the slot, and the plain LEFT is dropped.
    for (int i = 0; i < 15; ++i)
        release(RETROK_TAB);
    release(RETROK_LEFT, CTRL);
    EXPECT_EQ(keyups().size(), 16u);
    EXPECT_EQ(keyups().back(), uint32_t{NK_KEY_TEXT_WORD_LEFT});

    // With no room at all, neither variant goes in.
    release(RETROK_HOME);
    EXPECT_EQ(keyups(), [] {
        Entries e(15, NK_KEY_TAB);
        e.push_back(NK_KEY_TEXT_WORD_LEFT);
        return e;
    }());
}

// A flood of arbitrary events between two frames stays inside the queues
// (the sanitizers watch the arrays), allocates nothing, and one frame empties it.
TEST_F(Keyboard, FloodBetweenFrames)
{
    // The fixed seed keeps the generated number sequence the same from run to run.
    std::mt19937 rng(12345);
    // Key codes at and beyond the limits of the key range, along with one two-variant key and one
    // letter.
    const unsigned extremes[] = {0, 400, 0xFFFFFFFFu, 0x80000000u, RETROK_LEFT, RETROK_a};
    alloc_hook::reset_count();
    for (int i = 0; i < 20000; ++i) {
        // Every seventh event, starting with the first, picks one of the extremes; the rest use
        // codes 0 to 511, which mix known keys with unknown ones.
        const unsigned keycode = (i % 7 == 0) ? extremes[rng() % 6] : rng() % 512;
        keyboard_event(rng() & 1, keycode, rng(), static_cast<uint16_t>(rng()));
        // Checked after each event, so an overrun is reported at the event that caused it and not
        // at the end of the flood.
        ASSERT_LE(inp_queue_num(INP_KEYDOWN_QUEUE), 16u);
        ASSERT_LE(inp_queue_num(INP_KEYUP_QUEUE), 16u);
        ASSERT_LE(inp_queue_num(INP_CHAR_QUEUE), 16u);
    }
    // Nothing drains the queues during the loop, so after this many events each must be exactly
    // full.
    ASSERT_EQ(keydowns().size(), 16u);
    ASSERT_EQ(keyups().size(), 16u);
    ASSERT_EQ(chars().size(), 16u);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_LT(keydowns()[i], uint32_t{NK_KEY_MAX});
        EXPECT_LT(keyups()[i], uint32_t{NK_KEY_MAX});
        // Characters run from space (32) to 'z' (122). Keypad digits and the period are queued as
        // their ASCII characters and fall within the same range.
        EXPECT_GE(chars()[i], 32u);
        EXPECT_LE(chars()[i], 122u);
    }
    frame();
    EXPECT_EQ(alloc_hook::count(), 0);
}

TEST_F(Keyboard, PressAndReleaseInOneFrameEndReleased)
{
    press(RETROK_RETURN);
    release(RETROK_RETURN);
    frame();
    EXPECT_FALSE(key(NK_KEY_ENTER).down);
    // Nuklear counts changes of state in clicked: up to down and down to up within one frame make
    // 2.
    EXPECT_EQ(key(NK_KEY_ENTER).clicked, 2u);

    // Held from the previous frame, released and pressed again within one
    // frame: the presses go first, so the key still ends up released.
    press(RETROK_BACKSPACE);
    frame();
    EXPECT_TRUE(key(NK_KEY_BACKSPACE).down);
    // Queued release first, then press, yet the step handles the press queue before the release
    // queue. The press finds the key already down and the release then lets it go.
    release(RETROK_BACKSPACE);
    press(RETROK_BACKSPACE);
    frame();
    EXPECT_FALSE(key(NK_KEY_BACKSPACE).down);

    // An empty frame changes nothing and clicks nothing.
    frame();
    EXPECT_FALSE(key(NK_KEY_BACKSPACE).down);
    // nk_input_begin() resets the click counts, so the previous frame's clicks do not carry over.
    EXPECT_EQ(key(NK_KEY_BACKSPACE).clicked, 0u);
}

// Ctrl let go while a two-variant key is held: its release still frees both.
TEST_F(Keyboard, CtrlChangeWhileHeldLeavesNothingDown)
{
    // Runs all four combinations of Ctrl at press and at release. The mixed ones matter: pressed
    // with Ctrl and released without, TEXT_WORD_LEFT would stay down if the release freed only the
    // variant that matches the current modifiers.
    for (uint16_t at_release : {NONE, CTRL}) {
        SCOPED_TRACE(at_release);
        for (uint16_t at_press : {NONE, CTRL}) {
            press(RETROK_LEFT, at_press);
            frame();
            // NONE is zero, so at_press doubles as the test for which variant was pressed.
            EXPECT_TRUE(key(at_press ? NK_KEY_TEXT_WORD_LEFT : NK_KEY_LEFT).down);
            release(RETROK_LEFT, at_release);
            frame();
            EXPECT_FALSE(key(NK_KEY_LEFT).down);
            EXPECT_FALSE(key(NK_KEY_TEXT_WORD_LEFT).down);
        }
    }
}

TEST_F(Keyboard, FifteenCharactersReachTheText)
{
    // All sixteen characters fit in the queue; the limit comes from Nuklear's text buffer. It
    // takes a glyph only while the new length stays below NK_INPUT_MAX, 16 by default, so 'o'
    // brings the length to 15 and 'p' is dropped.
    for (unsigned i = 0; i < 16; ++i)
        press(RETROK_a + i, i == 0 ? SHIFT : NONE);
    frame();
    EXPECT_EQ(text(), "Abcdefghijklmno");

    // Nothing is left over for the next frame.
    press(RETROK_KP7);
    frame();
    // Exactly "7" shows that the dropped 'p' was not kept for a later frame and that the text
    // starts over with each frame.
    EXPECT_EQ(text(), "7");
    frame();
    EXPECT_EQ(text(), "");
}

}  // namespace
