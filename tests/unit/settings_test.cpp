// The settings window driven as a user would: pointer input into the GUI
// context, one window build per frame, widgets found by their drawn labels.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/retro_api.h"
#include "core/state.h"
#include "gui/nk.h"
#include "gui/settings.h"
#include "input/pointer.h"
#include "placed_stack.h"

namespace {

bool accept_all(unsigned cmd, void *data)
{
    (void)cmd;
    (void)data;
    return true;
}

struct DrawnText {
    std::string text;
    struct nk_rect rect;
};

struct Vec {
    float x, y;
};

// What one frame drew that the tests aim at: every text and the centre of
// every filled triangle (the property arrows among them).
struct Snapshot {
    std::vector<DrawnText> texts;
    std::vector<Vec> triangles;
};

Snapshot take_snapshot(struct nk_context *ctx)
{
    Snapshot s;
    const struct nk_command *cmd;
    nk_foreach(cmd, ctx)
    {
        if (cmd->type == NK_COMMAND_TEXT) {
            const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
            s.texts.push_back({std::string(t->string, static_cast<size_t>(t->length)),
                               nk_rect(t->x, t->y, t->w, t->h)});
        } else if (cmd->type == NK_COMMAND_TRIANGLE_FILLED) {
            const auto *t = reinterpret_cast<const struct nk_command_triangle_filled *>(cmd);
            s.triangles.push_back({(t->a.x + t->b.x + t->c.x) / 3.0f, (t->a.y + t->b.y + t->c.y) / 3.0f});
        }
    }
    return s;
}

struct SettingsTest : testing::Test {
    Snapshot last;
    Vec pointer{250.0f, 165.0f};

    void SetUp() override
    {
        retro_set_environment(accept_all);
        ASSERT_TRUE(retro_load_game(nullptr));
        restore_defaults();
    }

    // The window's edited values outlive unloading; leave them as a fresh
    // library would have them so later tests, here and elsewhere, start clean.
    void TearDown() override
    {
        reload();
        restore_defaults();
        retro_deinit();
    }

    void reload()
    {
        retro_deinit();
        ASSERT_TRUE(retro_load_game(nullptr));
        last = Snapshot{};
    }

    // One frame: input as given, the window built, its commands kept, cleared.
    template <typename Input> void frame(Input input)
    {
        nk_input_begin(&retro.ctx);
        input(&retro.ctx);
        nk_input_end(&retro.ctx);
        retro_run_gui();
        last = take_snapshot(&retro.ctx);
        nk_clear(&retro.ctx);
    }
    void frame()
    {
        frame([](struct nk_context *) {});
    }
    void move(Vec p)
    {
        pointer = p;
        frame([p](struct nk_context *ctx) { nk_input_motion(ctx, int(p.x), int(p.y)); });
    }
    // Moves there first: a property being pressed would otherwise take the
    // jump from the previous pointer position as a drag.
    void press(Vec p)
    {
        move(p);
        frame([p](struct nk_context *ctx) { nk_input_button(ctx, NK_BUTTON_LEFT, int(p.x), int(p.y), 1); });
    }
    void release()
    {
        const Vec p = pointer;
        frame([p](struct nk_context *ctx) { nk_input_button(ctx, NK_BUTTON_LEFT, int(p.x), int(p.y), 0); });
    }
    void click(Vec p)
    {
        press(p);
        release();
    }

    const DrawnText *find(const std::string &text, int nth = 0) const
    {
        for (const DrawnText &t : last.texts)
            if (t.text == text && nth-- == 0)
                return &t;
        return nullptr;
    }
    bool shown(const std::string &text) const { return find(text) != nullptr; }

    Vec center_of(const std::string &text, int nth = 0) const
    {
        const DrawnText *t = find(text, nth);
        if (!t) {
            ADD_FAILURE() << "no text \"" << text << "\" drawn";
            return {-10000.0f, -10000.0f};
        }
        return {t->rect.x + t->rect.w / 2.0f, t->rect.y + t->rect.h / 2.0f};
    }

    // The decrement (dir < 0) or increment arrow in the row of a property label.
    Vec arrow(const std::string &label, int dir) const
    {
        const DrawnText *t = find(label);
        if (t) {
            const float cy = t->rect.y + t->rect.h / 2.0f;
            for (const Vec &c : last.triangles) {
                if (c.y < cy - 6.0f || c.y > cy + 6.0f)
                    continue;
                if (dir < 0 ? c.x < t->rect.x : c.x > t->rect.x + t->rect.w)
                    return c;
            }
        }
        ADD_FAILURE() << "no arrow beside \"" << label << "\"";
        return {-10000.0f, -10000.0f};
    }

    void step(const std::string &label, int dir, int clicks = 1)
    {
        const Vec a = arrow(label, dir);
        for (int i = 0; i < clicks; ++i)
            click(a);
    }

    // Presses on a property's label and moves right by each offset in turn,
    // one frame per move, then lets go.
    void drag(const std::string &label, std::initializer_list<float> moves, int nth = 0)
    {
        Vec p = center_of(label, nth);
        press(p);
        for (float dx : moves) {
            p.x += dx;
            move(p);
        }
        release();
    }

    // Through the window alone, since its values live in the window: every
    // property is driven to its limit and back to the loaded default.
    void restore_defaults()
    {
        inp_mousemode = 0;
        frame();
        drag("Height:", {-5000.0f, 224.0f});
        drag("Width:", {-5000.0f, 384.0f});
        drag("Frames Per Second:", {-5000.0f, 55.0f});
        drag("Audio Sample Rate:", {-5000.0f, 440.0f});
        click(center_of("Pixel Aspect Ratio"));
        click(center_of("Reset Aspect Ratio"));
        frame();
        ASSERT_EQ(av.base_width, 640u);
        ASSERT_EQ(av.base_height, 480u);
        ASSERT_EQ(av.aspect_ratio, 4.0f / 3.0f);
        ASSERT_EQ(av.fps, 60.0);
        ASSERT_EQ(av.sample_rate, 44100.0);
    }

    void use_dar_mode() { click(center_of("Display Aspect Ratio")); }
};

TEST_F(SettingsTest, FirstFrameAfterLoadShowsDefaultsAndChangesNothing)
{
    reload();
    av_info loaded;
    memcpy(&loaded, &av, sizeof av);
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(memcmp(&av, &loaded, sizeof av), 0) << "frame " << i;
    }
    for (const char *text : {"Input", "Mouse Mode:", "Direct Controlled Mouse (Absolute)", "Video", "Width:", "640",
                             "Height:", "480", "Set:", "Pixel Aspect Ratio", "Display Aspect Ratio",
                             "Pixel Aspect Ratio:", "1.333333", "Reset Aspect Ratio",
                             "Timing", "Frames Per Second:", "Audio Sample Rate:", "Full Input State"})
        EXPECT_TRUE(shown(text)) << text;
    // The 160-pixel column cuts the colon off "Display Aspect Ratio:".
    EXPECT_NE(find("Display Aspect Ratio", 1), nullptr);
    EXPECT_EQ(inp_mousemode, 0);
}

TEST_F(SettingsTest, WindowFollowsBaseHeightButNeverTheWidth)
{
    struct Case {
        float width_drag, height_drag;
        float h;
    } cases[] = {
        {0.0f, 0.0f, 460.0f},
        {-5000.0f, -5000.0f, 236.0f},  // 256 x 256: narrower than the window
        {5000.0f, 5000.0f, 2028.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.h);
        restore_defaults();
        if (c.width_drag != 0.0f) {
            drag("Width:", {c.width_drag});
            drag("Height:", {c.height_drag});
        }
        frame();
        const struct nk_rect b = retro.ctx.begin->bounds;
        EXPECT_EQ(b.x, 10.0f);
        EXPECT_EQ(b.y, 10.0f);
        EXPECT_EQ(b.w, 500.0f);
        EXPECT_EQ(b.h, c.h);
        EXPECT_EQ(b.h, static_cast<float>(av.base_height) - 20.0f);
    }
}

// One arrow kind per row, from the loaded defaults; a drag first brings the
// value to a limit where the row is about what happens beyond it.
TEST_F(SettingsTest, PropertyArrowsStepAndStopAtTheirLimits)
{
    struct Case {
        const char *label;
        float drag;
        int dir;
        int clicks;
        double expected;
        double (*field)();
    };
    auto width = [] { return double(av.base_width); };
    auto height = [] { return double(av.base_height); };
    auto fps = [] { return av.fps; };
    auto rate = [] { return av.sample_rate; };
    const Case cases[] = {
        {"Width:", 0.0f, +1, 1, 672.0, width},
        {"Width:", 0.0f, -1, 1, 608.0, width},
        {"Width:", 0.0f, -1, 13, 256.0, width},
        {"Width:", 5000.0f, +1, 1, 2048.0, width},
        {"Height:", 0.0f, +1, 1, 512.0, height},
        {"Height:", 0.0f, -1, 8, 256.0, height},
        {"Height:", 5000.0f, +1, 1, 2048.0, height},
        {"Frames Per Second:", 0.0f, +1, 1, 61.0, fps},
        {"Frames Per Second:", 0.0f, -1, 1, 59.0, fps},
        {"Frames Per Second:", -5000.0f, -1, 1, 5.0, fps},
        {"Frames Per Second:", 5000.0f, +1, 1, 1000.0, fps},
        {"Audio Sample Rate:", 0.0f, +1, 1, 44200.0, rate},
        {"Audio Sample Rate:", 0.0f, -1, 1, 44000.0, rate},
        {"Audio Sample Rate:", -5000.0f, -1, 1, 100.0, rate},
        {"Audio Sample Rate:", 5000.0f, +1, 1, 96000.0, rate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " drag " << c.drag << " dir " << c.dir << " x" << c.clicks);
        restore_defaults();
        if (c.drag != 0.0f)
            drag(c.label, {c.drag});
        step(c.label, c.dir, c.clicks);
        EXPECT_EQ(c.field(), c.expected);
    }
}

TEST_F(SettingsTest, WidthLimitIsAvMaxWidth)
{
    av.max_width = 1000;
    step("Width:", +1, 12);
    EXPECT_EQ(av.base_width, 1000u);
    EXPECT_EQ(av.max_width, 1000u);
}

TEST_F(SettingsTest, DraggedSampleRateWaitsForTheButtonRelease)
{
    Vec p = center_of("Audio Sample Rate:");
    press(p);
    for (int i = 1; i <= 2; ++i) {
        p.x += 10.0f;
        move(p);
        EXPECT_EQ(av.sample_rate, 44100.0) << "held, move " << i;
    }
    release();
    EXPECT_EQ(av.sample_rate, 46100.0);
    EXPECT_EQ(av.fps, 60.0);

    // A frame rate that differs takes the pending sample rate along at once.
    press(p);
    p.x += 10.0f;
    move(p);
    EXPECT_EQ(av.sample_rate, 46100.0);
    av.fps = 50.0;
    move(p);
    EXPECT_EQ(av.fps, 60.0);
    EXPECT_EQ(av.sample_rate, 47100.0);
    release();
}

TEST_F(SettingsTest, WidthChangeInParModeReachesTheAspectRatioOneFrameLater)
{
    press(arrow("Width:", +1));
    EXPECT_EQ(av.base_width, 672u);
    EXPECT_EQ(av.aspect_ratio, 4.0f / 3.0f);
    release();
    EXPECT_EQ(av.aspect_ratio, 1.4f);
    frame();
    EXPECT_TRUE(shown("1.400000")) << "the label shows the stored ratio";
}

TEST_F(SettingsTest, WidthChangeInDarModeKeepsTheAspectRatio)
{
    use_dar_mode();
    EXPECT_TRUE(shown("1.000000"));  // W / DAR / H at 640 x 480
    step("Width:", +1);
    frame();
    EXPECT_EQ(av.base_width, 672u);
    EXPECT_EQ(av.aspect_ratio, 4.0f / 3.0f);
    // 672 / 1.3333334 / 480 = 1.04999997: printf rounding, not truncation.
    EXPECT_TRUE(shown("1.050000"));
    EXPECT_FALSE(shown("1.049999"));
}

// The pixel aspect ratio taken over on the way back shows in the aspect
// ratio once the width changes: 672 / PAR / 480.
TEST_F(SettingsTest, SwitchingBackToParModeTakesOverTheDisplayRatio)
{
    struct Case {
        float dar;
        const char *par_shown;
        float aspect_at_672;
    } cases[] = {
        {4.0f / 3.0f, "1.000000", 1.4f},  // 0.99999997 snaps to exactly 1.0
        {1.5f, "0.888889", static_cast<float>(672.0 / (640.0 / 1.5 / 480.0) / 480.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dar);
        restore_defaults();
        use_dar_mode();
        av.aspect_ratio = c.dar;
        frame();
        EXPECT_EQ(av.aspect_ratio, c.dar) << "DAR mode keeps av's ratio";
        EXPECT_TRUE(shown(c.par_shown));
        click(center_of("Pixel Aspect Ratio"));
        EXPECT_EQ(av.aspect_ratio, c.dar);
        step("Width:", +1);
        frame();
        EXPECT_EQ(av.aspect_ratio, c.aspect_at_672);
    }
}

TEST_F(SettingsTest, PixelRatioFromSwitchIsUnlimitedUntilEdited)
{
    use_dar_mode();
    av.aspect_ratio = 0.01f;
    frame();
    click(center_of("Pixel Aspect Ratio"));  // PAR 640 / 0.01 / 480 = 133.3
    frame();
    EXPECT_EQ(av.aspect_ratio, 0.01f);
    step("Pixel Aspect Ratio:", -1);  // brought back within 10.0
    frame();
    EXPECT_EQ(av.aspect_ratio, static_cast<float>(640.0 / 10.0 / 480.0));
}

TEST_F(SettingsTest, ResetAspectRatioGivesSquarePixelsInEitherMode)
{
    for (bool dar_mode : {false, true}) {
        SCOPED_TRACE(dar_mode ? "DAR mode" : "PAR mode");
        restore_defaults();
        drag("Width:", {160.0f});
        drag("Height:", {120.0f});
        if (dar_mode) {
            use_dar_mode();
            drag("Display Aspect Ratio", {50.0f}, 1);
        } else {
            drag("Pixel Aspect Ratio:", {100.0f});
        }
        frame();
        ASSERT_EQ(av.base_width, 800u);
        ASSERT_EQ(av.base_height, 600u);
        ASSERT_NE(av.aspect_ratio, 4.0f / 3.0f);
        press(center_of("Reset Aspect Ratio"));
        EXPECT_EQ(av.aspect_ratio, 4.0f / 3.0f);
        release();
        frame();
        EXPECT_EQ(av.aspect_ratio, 4.0f / 3.0f) << "prop_par is 1.0 as well";
    }
}

TEST_F(SettingsTest, MouseModeComboWritesTheClickedEntryThatFrame)
{
    const char *modes[] = {
        "Direct Controlled Mouse (Absolute)",
        "Virtual Mouse (Relative or Controller)",
        "Touchpad Mode (Click and Drag/Tap)",
    };
    for (int pick : {2, 1, 0}) {
        SCOPED_TRACE(pick);
        const int before = inp_mousemode;
        click(center_of(modes[before]));  // opens the list
        EXPECT_EQ(inp_mousemode, before);
        press(center_of(modes[pick]));
        EXPECT_EQ(inp_mousemode, pick);
        release();
        frame();
        EXPECT_EQ(inp_mousemode, pick);
        EXPECT_TRUE(shown(modes[pick]));
    }
}

// A collapsed section neither builds nor writes: av keeps what it was given.
// Expanded, the window writes its own values back over it.
TEST_F(SettingsTest, CollapsedSectionsStopWritingAv)
{
    struct Case {
        const char *title;
        bool collapse;
        void (*edit)();
        bool (*kept)();
    } cases[] = {
        {"Video", true, [] { av.base_width = 800; av.aspect_ratio = 2.0f; },
         [] { return av.base_width == 800 && av.aspect_ratio == 2.0f; }},
        {"Video", false, [] { av.base_width = 800; av.aspect_ratio = 2.0f; },
         [] { return av.base_width == 800 || av.aspect_ratio == 2.0f; }},
        {"Timing", true, [] { av.fps = 30.0; av.sample_rate = 22050.0; },
         [] { return av.fps == 30.0 && av.sample_rate == 22050.0; }},
        {"Timing", false, [] { av.fps = 30.0; av.sample_rate = 22050.0; },
         [] { return av.fps == 30.0 || av.sample_rate == 22050.0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << (c.collapse ? " collapsed" : " expanded"));
        reload();
        restore_defaults();
        if (c.collapse) {
            click(center_of(c.title));
            EXPECT_FALSE(shown(c.title == std::string("Video") ? "Width:" : "Frames Per Second:"));
        }
        c.edit();
        frame();
        EXPECT_EQ(c.kept(), c.collapse);
    }
}

// The edited values belong to the library, not to the loaded game: after a
// new load the first frame writes them back over the defaults.
TEST_F(SettingsTest, EditedValuesSurviveReload)
{
    step("Width:", +1);
    drag("Frames Per Second:", {15.0f});
    step("Audio Sample Rate:", +1);
    inp_mousemode = 1;
    reload();
    ASSERT_EQ(av.base_width, 640u);
    frame();
    EXPECT_EQ(av.base_width, 672u);
    EXPECT_EQ(av.aspect_ratio, 4.0f / 3.0f);  // from the loaded 640 this frame
    EXPECT_EQ(av.fps, 75.0);
    EXPECT_EQ(av.sample_rate, 44200.0);
    EXPECT_EQ(inp_mousemode, 1);
    EXPECT_TRUE(shown("Virtual Mouse (Relative or Controller)"));
    frame();
    EXPECT_EQ(av.aspect_ratio, 1.4f);
}

// A property's field emptied and given a cursor key in the frame that opens
// it (Delete on the selected value, then Home) had its row measured with a
// length of minus its buffer's address: on a stack where that is positive
// the measure read past the 64-byte number buffer. The frame runs on such a
// stack, so the read, had it stayed, would fault every run.
TEST_F(SettingsTest, EmptiedFieldGivenACursorKeyReadsOnlyItsBuffer)
{
    frame();
    const Vec value = center_of("640");
    move(value);
    struct Open {
        SettingsTest *test;
        Vec at;
    } open{this, value};
    ASSERT_TRUE(run_on_placed_stack(
        [](void *p) {
            const Open *o = static_cast<const Open *>(p);
            const Vec at = o->at;
            o->test->frame([at](struct nk_context *ctx) {
                nk_input_button(ctx, NK_BUTTON_LEFT, int(at.x), int(at.y), 1);
                nk_input_key(ctx, NK_KEY_DEL, 1);
                nk_input_key(ctx, NK_KEY_TEXT_LINE_START, 1);
            });
        },
        &open))
        << "no stack could be placed";
    release();
    EXPECT_FALSE(shown("640"));

    // The field still edits as ever: typed digits and Return commit them.
    frame([](struct nk_context *ctx) {
        nk_input_key(ctx, NK_KEY_DEL, 0);
        nk_input_key(ctx, NK_KEY_TEXT_LINE_START, 0);
        nk_input_unicode(ctx, '8');
        nk_input_unicode(ctx, '0');
        nk_input_unicode(ctx, '0');
    });
    frame([](struct nk_context *ctx) { nk_input_key(ctx, NK_KEY_ENTER, 1); });
    frame([](struct nk_context *ctx) { nk_input_key(ctx, NK_KEY_ENTER, 0); });
    EXPECT_EQ(av.base_width, 800u);
}

}  // namespace
