// The "Full Input State" tab driven through the settings window: a scripted
// host answers the input queries, the tab is opened and cleared by clicking
// its drawn texts, and rows are read back from the command list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/state.h"
#include "gui/context.h"
#include "gui/input_display.h"
#include "gui/nk.h"
#include "gui/settings.h"

namespace {

// The ordering lets EveryInputIsAskedOncePerFrameAndOwnsOneBit put queries in a std::set and count
// the distinct ones; equality is what matches a query to a scripted input.
struct Input {
    unsigned port, device, index, id;
    bool operator<(const Input &o) const
    {
        return std::tie(port, device, index, id) < std::tie(o.port, o.device, o.index, o.id);
    }
    bool operator==(const Input &o) const = default;
};

struct ActiveInput {
    Input input;
    int16_t value;
};

// The host: the inputs it reports as non-zero, and every query it was asked.
struct {
    // Inputs missing from this list read as 0, so emptying it releases everything at once.
    std::vector<ActiveInput> active;
    bool everything_active = false;
    // Holds the queries of the last frame alone, because frame() empties it first.
    std::vector<Input> queries;
} host;

// The query is recorded before an answer is chosen, so host.queries keeps the exact polling order,
// which the bit tests rely on. everything_active overrides the list and reports 1 for whatever is
// asked.
int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    const Input in{port, device, index, id};
    host.queries.push_back(in);
    if (host.everything_active)
        return 1;
    for (const ActiveInput &a : host.active)
        if (a.input == in)
            return a.value;
    return 0;
}

struct DrawnText {
    std::string text;
    struct nk_rect rect;
};

// Each test starts with a new context, the tab open and no rows listed. The tests share
// process-wide state (input_state_cb, av, retro.ctx and the host above), so SetUp saves the two
// globals it replaces and TearDown puts them back.
struct InputDisplayTest : testing::Test {
    retro_input_state_t saved_input = nullptr;
    av_info saved_av{};
    std::vector<DrawnText> texts;
    // Kept between frames, so the three frames of a click all happen at the same spot.
    struct nk_vec2 pointer{250.0f, 165.0f};

    void SetUp() override
    {
        saved_input = input_state_cb;
        saved_av = av;
        av = av_info{640, 480, 2048, 2048, 4.0f / 3.0f, 60.0, 44100.0};
        // Installed before the first frame below, since opening the tab already queries the host.
        // The host must be silent by then too, or an input left active would be listed again right
        // after the clear.
        input_state_cb = host_input;
        host.active.clear();
        host.everything_active = false;
        // The list outlives contexts; earlier tests may have left rows in it.
        fresh_context_with_empty_list();
    }

    // Leaves the list empty for whatever runs next in this process.
    void TearDown() override
    {
        // Silence the host before clearing, otherwise a held input would be listed again by the
        // next frame. The saved callback and av go back last, because the clearing frames still
        // run against the scripted host.
        host.active.clear();
        host.everything_active = false;
        fresh_context_with_empty_list();
        gui_release_context();
        gui_release_font();
        input_state_cb = saved_input;
        av = saved_av;
    }

    // One frame of the window alone, with the pointer input given; returns the
    // number of host queries it made.
    size_t frame(int button = -1)
    {
        // Dropping the previous frame's queries makes the returned size a count for this frame
        // alone: 554 with the tab open, 0 with it collapsed.
        host.queries.clear();
        struct nk_context *ctx = &retro.ctx;
        nk_input_begin(ctx);
        nk_input_motion(ctx, int(pointer.x), int(pointer.y));
        // The default -1 sends no button event, 1 sends a press and 0 a release.
        if (button >= 0)
            nk_input_button(ctx, NK_BUTTON_LEFT, int(pointer.x), int(pointer.y), button);
        nk_input_end(ctx);
        retro_run_gui();
        // This invalidates every DrawnText pointer obtained from find() or value_of() before the
        // call, so look texts up again after each frame.
        texts.clear();
        const struct nk_command *cmd;
        nk_foreach(cmd, ctx)
        {
            if (cmd->type != NK_COMMAND_TEXT)
                continue;
            const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
            // The text is copied by its stored length, so it stays readable after nk_clear() below
            // discards the command list.
            texts.push_back({std::string(t->string, size_t(t->length)), nk_rect(t->x, t->y, t->w, t->h)});
        }
        // Must come after the commands are read and before the next frame begins.
        nk_clear(ctx);
        return host.queries.size();
    }

    // Matches the whole string and returns the first hit. The pointer points into texts and is
    // good only until the next frame().
    const DrawnText *find(const std::string &text) const
    {
        for (const DrawnText &t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    // Move there, press (widgets act on the press), release: three frames.
    void click(const std::string &text)
    {
        const DrawnText *t = find(text);
        ASSERT_NE(t, nullptr) << "no text \"" << text << "\" drawn";
        // Takes the centre of the text now, since the first frame() below replaces texts and
        // leaves t dangling.
        pointer = nk_vec2(t->rect.x + t->rect.w / 2.0f, t->rect.y + t->rect.h / 2.0f);
        frame();
        frame(1);
        frame(0);
    }

    void toggle_tab() { click("Full Input State"); }

    // A new context starts with the tab collapsed, so one toggle opens it. The frame before the
    // toggle is needed because click() can only find a text that has been drawn.
    void fresh_context_with_empty_list()
    {
        gui_release_context();
        gui_release_font();
        ASSERT_TRUE(gui_create());
        frame();
        toggle_tab();
        clear_list();
    }

    // A long list pushes the button below the window; scroll down to reach it.
    void clear_list()
    {
        // Clear is missing from texts when it lies outside the visible part, so the window is
        // scrolled far past any real content and redrawn before the button is looked up.
        if (!find("Clear")) {
            retro.ctx.begin->scrollbar.y = 100000;
            frame();
            frame();
        }
        click("Clear");
        // Back to the top, so that the rows of the next step are drawn in view and can be found.
        retro.ctx.begin->scrollbar.y = 0;
        frame();
        ASSERT_NE(find("Clear"), nullptr);
    }

    // The value drawn in the same row as the label, or null if the row is absent.
    const DrawnText *value_of(const std::string &label) const
    {
        const DrawnText *l = find(label);
        if (!l)
            return nullptr;
        for (const DrawnText &t : texts)
            if (&t != l && t.rect.y == l->rect.y && t.rect.x > l->rect.x)
                return &t;
        return nullptr;
    }
    std::string shown_value(const std::string &label) const
    {
        const DrawnText *v = value_of(label);
        return v ? v->text : "(no row)";
    }

    std::vector<unsigned> seen_bits() const
    {
        // Scans past the 554 inputs up to 767, so a stray bit beyond the last input shows up as
        // well. The result is in ascending order and can be compared directly with a list.
        std::vector<unsigned> bits;
        for (unsigned b = 0; b < 768; ++b)
            if (input_display_seen(b))
                bits.push_back(b);
        return bits;
    }
};

TEST_F(InputDisplayTest, EachDeviceKindGetsItsLabelAndItsBit)
{
    struct Case {
        Input input;
        int16_t value;
        // Devices follow one another in polling order. Joypads take 4 ports of 16 ids, so port 1 B
        // is 1 * 16 + 0 = 16. The mouse starts at 64, the keyboard at 75 (key 97 gives 172), the
        // lightgun at 417, analog at 434 and the pointer at 514. An analog port takes 20 bits, two
        // sticks of two axes and then 16 buttons, so port 3 right Y is 434 + 60 + 3 = 497.
        unsigned bit;
        const char *label;
    } cases[] = {
        {{1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B}, 1, 16, "Port 1 Joypad B"},
        {{3, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R3}, 1, 63, "Port 3 Joypad R3"},
        {{0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X}, -5, 64, "Mouse X"},
        {{0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_BUTTON_5}, 1, 74, "Mouse BUTTON_5"},
        {{0, RETRO_DEVICE_KEYBOARD, 0, 97}, 1, 172, "Keyboard a"},
        {{0, RETRO_DEVICE_KEYBOARD, 0, 266}, 1, 341, "Keyboard KP_PERIOD"},
        {{0, RETRO_DEVICE_KEYBOARD, 0, 37}, 1, 112, "Keyboard "},  // a code without a name
        {{0, RETRO_DEVICE_KEYBOARD, 0, 341}, 1, 416, "Keyboard LAUNCH_APP2"},
        {{0, RETRO_DEVICE_LIGHTGUN, 0, RETRO_DEVICE_ID_LIGHTGUN_RELOAD}, 1, 433, "Lightgun RELOAD"},
        {{2, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X}, 32767, 474,
         "Port 2 Analog Left X"},
        {{3, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y}, -32768, 497,
         "Port 3 Analog Right Y"},
        {{0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_A}, 1, 446,
         "Port 0 Analog Button A"},
        {{3, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R3}, 1, 513,
         "Port 3 Analog Button R3"},
        {{0, RETRO_DEVICE_POINTER, 1, RETRO_DEVICE_ID_POINTER_PRESSED}, 1, 520, "Pointer 1 PRESSED"},
        {{0, RETRO_DEVICE_POINTER, 9, RETRO_DEVICE_ID_POINTER_COUNT}, 2, 553, "Pointer 9 COUNT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Exactly one input is non-zero, so exactly one bit and one row may appear.
        host.active = {{c.input, c.value}};
        ASSERT_EQ(frame(), 554u);
        // The bit is the input's place in the polling order.
        size_t position = 0;
        while (position < host.queries.size() && !(host.queries[position] == c.input))
            ++position;
        EXPECT_EQ(position, c.bit);
        EXPECT_EQ(seen_bits(), std::vector<unsigned>{c.bit});
        EXPECT_EQ(shown_value(c.label), std::to_string(c.value));

        // Released, the row stays and shows the current value.
        host.active.clear();
        frame();
        EXPECT_EQ(shown_value(c.label), "0");
        // The input already reads 0 here, so the cleared row does not come back and the next case
        // starts with no bits set.
        clear_list();
    }
}

TEST_F(InputDisplayTest, EveryInputIsAskedOncePerFrameAndOwnsOneBit)
{
    host.everything_active = true;
    ASSERT_EQ(frame(), 554u);
    // A set as large as the query list means that no input was asked twice.
    EXPECT_EQ(std::set<Input>(host.queries.begin(), host.queries.end()).size(), 554u);

    std::vector<unsigned> expected(554);
    for (unsigned b = 0; b < 554; ++b)
        expected[b] = b;
    EXPECT_EQ(seen_bits(), expected);  // 554 to 767 belong to no input

    // Per device, in device order: ids within indices within ports.
    struct Count {
        unsigned device;
        size_t queries;
    } counts[] = {
        {RETRO_DEVICE_JOYPAD, 64},   {RETRO_DEVICE_MOUSE, 11},   {RETRO_DEVICE_KEYBOARD, 342},
        {RETRO_DEVICE_LIGHTGUN, 17}, {RETRO_DEVICE_ANALOG, 80},  {RETRO_DEVICE_POINTER, 40},
    };
    size_t at = 0;
    for (const Count &c : counts) {
        SCOPED_TRACE(c.device);
        for (size_t k = 0; k < c.queries; ++k, ++at) {
            ASSERT_EQ(host.queries[at].device, c.device) << "query " << at;
            // The first query of a device has no predecessor in the same device to compare with.
            if (k == 0)
                continue;
            const Input &prev = host.queries[at - 1];
            const Input &cur = host.queries[at];
            ASSERT_LT(std::tie(prev.port, prev.index, prev.id), std::tie(cur.port, cur.index, cur.id))
                << "query " << at;
        }
    }
}

TEST_F(InputDisplayTest, CollapsedTabAsksNothingAndRecordsNothing)
{
    const Input b_port1{1, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B};
    // The fixture leaves the tab open, so this toggle closes it.
    toggle_tab();
    ASSERT_EQ(find("Clear"), nullptr);

    // Pressed and released while collapsed: never asked, never listed.
    host.active = {{b_port1, 1}};
    EXPECT_EQ(frame(), 0u);
    host.active.clear();
    EXPECT_EQ(frame(), 0u);
    EXPECT_TRUE(seen_bits().empty());

    toggle_tab();
    EXPECT_EQ(frame(), 554u);
    // The press happened while nothing was asked, so reopening the tab must not reveal it.
    EXPECT_EQ(value_of("Port 1 Joypad B"), nullptr);

    // A fresh context starts with the tab collapsed.
    gui_release_context();
    gui_release_font();
    ASSERT_TRUE(gui_create());
    host.active = {{b_port1, 1}};
    EXPECT_EQ(frame(), 0u);
    ASSERT_NE(find("Full Input State"), nullptr);
    EXPECT_TRUE(seen_bits().empty());
}

// Spells out the frames that click() would hide, because the state between press and release is
// what matters here.
TEST_F(InputDisplayTest, ClearShowsFromTheNextFrame)
{
    const Input held{0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START};
    const Input released{0, RETRO_DEVICE_KEYBOARD, 0, 97};
    host.active = {{held, 1}, {released, 1}};
    frame();
    host.active = {{held, 1}};
    frame();
    ASSERT_EQ(shown_value("Keyboard a"), "0");

    const DrawnText *clear = find("Clear");
    ASSERT_NE(clear, nullptr);
    pointer = nk_vec2(clear->rect.x + clear->rect.w / 2.0f, clear->rect.y + clear->rect.h / 2.0f);
    frame();
    frame(1);  // the click: this frame's rows were built before it
    EXPECT_EQ(shown_value("Keyboard a"), "0");
    // The bit is gone at once although the row is still drawn in this frame: bits and drawn rows
    // differ for one frame.
    EXPECT_FALSE(input_display_seen(172));

    frame(0);
    EXPECT_EQ(value_of("Keyboard a"), nullptr);
    EXPECT_EQ(shown_value("Port 0 Joypad START"), "1");  // still held, so listed again
    // START on port 0 has id 3 and therefore bit 3. It is set again because the input is still
    // reported as held.
    EXPECT_EQ(seen_bits(), std::vector<unsigned>{3});
}

TEST_F(InputDisplayTest, RowsAreTwoColumnsTenPixelsHighAboveAFullWidthClear)
{
    // B and Y have ids 0 and 1, so their rows are direct neighbours and their distance is one row.
    host.active = {{{0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B}, 1},
                   {{0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y}, -123}};
    frame();
    const DrawnText *b = find("Port 0 Joypad B");
    const DrawnText *y = find("Port 0 Joypad Y");
    const DrawnText *value = value_of("Port 0 Joypad Y");
    const DrawnText *clear = find("Clear");
    ASSERT_TRUE(b && y && value && clear);
    const struct nk_vec2 spacing = retro.ctx.style.window.spacing;

    EXPECT_EQ(y->rect.y - b->rect.y, 10.0f + spacing.y);
    EXPECT_EQ(y->rect.w, 290.0f);  // left-aligned: the label spans its column
    EXPECT_EQ(value->text, "-123");
    // The value column is 160 wide and starts one spacing after the 290 wide label column; the
    // text's right edge must meet the end of that column.
    EXPECT_EQ(value->rect.x + value->rect.w, y->rect.x + 290.0f + spacing.x + 160.0f);  // right-aligned
    EXPECT_EQ(clear->rect.x + clear->rect.w / 2.0f, y->rect.x + 230.0f);  // centred in 460
    EXPECT_GT(clear->rect.y, y->rect.y + 10.0f);
}

TEST(InputDisplayKeyNames, NamedCodesAndGaps)
{
    unsigned named = 0;
    // Reads the first character for every code, so a code without a name must yield an empty
    // string and not null.
    for (unsigned code = 0; code < INPUT_DISPLAY_KEY_CODES; ++code)
        named += input_display_key_name(code)[0] != '\0';
    EXPECT_EQ(INPUT_DISPLAY_KEY_CODES, 342u);
    EXPECT_EQ(named, 159u);

    // The codes sit at the edges of named runs and in the gaps next to them, such as 296 (F15) and
    // 297, to catch a table that has shifted by one.
    struct Case {
        unsigned code;
        const char *name;
    } cases[] = {
        {0, "UNKNOWN"},     {1, ""},          {8, "BACKSPACE"},  {36, "DOLLAR"},
        {37, ""},           {38, "AMPERSAND"}, {48, "0"},        {57, "9"},
        {65, ""},           {97, "a"},        {122, "z"},        {127, "DELETE"},
        {128, ""},          {255, ""},        {256, "KP0"},      {265, "KP9"},
        {266, "KP_PERIOD"}, {282, "F1"},      {291, "F10"},      {296, "F15"},
        {297, ""},          {299, ""},        {300, "NUMLOCK"},  {329, "BROWSER_FAVORITES"},
        {341, "LAUNCH_APP2"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(input_display_key_name(c.code), c.name) << c.code;
}

}  // namespace
