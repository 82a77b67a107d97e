// Whole frames through retro_run with a small host of this file's own, which
// keeps no records on the heap: steady frames allocate nothing but the
// rounded corners' pie vertices, and random input never takes av outside
// the window's limits nor breaks what every frame hands the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "alloc_hook.h"
#include "core/retro_api.h"
#include "core/state.h"
#include "gui/input_display.h"
#include "gui/nk.h"
#include "gui/settings.h"
#include "input/pointer.h"
#include "render/shortcuts.h"
#include "render/surface.h"

namespace {

struct Host {
    // What the core is told: port 0's pointer, mouse and pad, and the clock.
    int16_t pointer_x = 0, pointer_y = 0, touch = 0;
    int16_t mouse_dx = 0, mouse_dy = 0, left = 0, right = 0, wheel_up = 0, wheel_down = 0;
    int16_t pad[16] = {};
    int16_t stick[2][2] = {};
    int16_t other_ports = 0;  // every input of ports 1 to 3
    retro_time_t clock = 1;

    // What the core did in the current frame.
    unsigned videos = 0, width = 0, height = 0;
    size_t pitch = 0;
    unsigned logs = 0, av_commands = 0, last_av_command = 0;
    retro_keyboard_event_t keyboard = nullptr;
};
Host host;

void host_log(enum retro_log_level, const char *, ...) { ++host.logs; }
retro_time_t host_clock(void) { return host.clock; }

bool host_environment(unsigned cmd, void *data)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = host_log;
        return true;
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE:
        static_cast<retro_perf_callback *>(data)->get_time_usec = host_clock;
        return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        host.keyboard = static_cast<const retro_keyboard_callback *>(data)->callback;
        return true;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        ++host.av_commands;
        host.last_av_command = cmd;
        return true;
    default:
        return true;
    }
}

void host_video(const void *, unsigned width, unsigned height, size_t pitch)
{
    ++host.videos;
    host.width = width;
    host.height = height;
    host.pitch = pitch;
}

size_t host_audio(const int16_t *, size_t frames) { return frames; }

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0)
        return host.other_ports;
    switch (device) {
    case RETRO_DEVICE_POINTER:
        if (index != 0)
            return 0;
        return id == RETRO_DEVICE_ID_POINTER_X   ? host.pointer_x
               : id == RETRO_DEVICE_ID_POINTER_Y ? host.pointer_y
               : id == RETRO_DEVICE_ID_POINTER_PRESSED ? host.touch
                                                       : 0;
    case RETRO_DEVICE_MOUSE:
        switch (id) {
        case RETRO_DEVICE_ID_MOUSE_X: return host.mouse_dx;
        case RETRO_DEVICE_ID_MOUSE_Y: return host.mouse_dy;
        case RETRO_DEVICE_ID_MOUSE_LEFT: return host.left;
        case RETRO_DEVICE_ID_MOUSE_RIGHT: return host.right;
        case RETRO_DEVICE_ID_MOUSE_WHEELUP: return host.wheel_up;
        case RETRO_DEVICE_ID_MOUSE_WHEELDOWN: return host.wheel_down;
        default: return 0;
        }
    case RETRO_DEVICE_JOYPAD: return id < 16 ? host.pad[id] : 0;
    case RETRO_DEVICE_ANALOG: return index < 2 && id < 2 ? host.stick[index][id] : 0;
    default: return 0;
    }
}

// The smallest host coordinate that the core maps onto pixel p of n.
int16_t host_coord(int p, unsigned n)
{
    const int64_t need = int64_t(p) * 65534 - (n / 2 - 1);
    const int64_t u = need <= 0 ? 0 : (need + n - 1) / n;
    return static_cast<int16_t>(u - 32767);
}

void point_at(float x, float y)
{
    host.pointer_x = host_coord(int(x), av.base_width);
    host.pointer_y = host_coord(int(y), av.base_height);
}

// Where a text is drawn, from one build of the window outside retro_run (no
// input, nothing drawn); false if it is not drawn.
bool find_text(const std::string &text, struct nk_vec2 &center)
{
    nk_input_begin(&retro.ctx);
    nk_input_end(&retro.ctx);
    retro_run_gui();
    bool found = false;
    const struct nk_command *cmd;
    nk_foreach(cmd, &retro.ctx)
    {
        if (cmd->type != NK_COMMAND_TEXT || found)
            continue;
        const auto *t = reinterpret_cast<const struct nk_command_text *>(cmd);
        if (text == std::string(t->string, size_t(t->length))) {
            center = nk_vec2(t->x + t->w / 2.0f, t->y + t->h / 2.0f);
            found = true;
        }
    }
    nk_clear(&retro.ctx);
    return found;
}

// In mouse mode 0: the host's pointer goes there, then the left button is
// pressed and released, a frame each.
void click_text(const std::string &text)
{
    struct nk_vec2 at;
    ASSERT_TRUE(find_text(text, at)) << "no \"" << text << "\" drawn";
    point_at(at.x, at.y);
    retro_run();
    host.left = 1;
    retro_run();
    host.left = 0;
    retro_run();
}

// Presses a property's label and drags it by dx pixels of mouse motion, which
// mouse mode 0 hands to the GUI whatever the pointer does.
void drag_text(const std::string &text, int dx)
{
    struct nk_vec2 at;
    ASSERT_TRUE(find_text(text, at)) << "no \"" << text << "\" drawn";
    point_at(at.x, at.y);
    retro_run();
    host.left = 1;
    retro_run();
    host.mouse_dx = static_cast<int16_t>(dx);
    retro_run();
    host.mouse_dx = 0;
    host.left = 0;
    retro_run();
}

void load()
{
    retro_set_environment(host_environment);
    retro_set_video_refresh(host_video);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_state(host_input);
    retro_init();
    ASSERT_TRUE(retro_load_game(nullptr));
}

void reload()
{
    retro_deinit();
    load();
}

// The window's edited values and the seen inputs outlive a reload, so the
// window itself puts them back as a fresh library has them: each property
// to its limit and back, PAR mode with square pixels, an empty input list.
void restore_window()
{
    host = Host{};
    inp_mousemode = 0;
    reload();
    retro_run();
    drag_text("Height:", -5000);
    drag_text("Height:", 480 - 256);
    drag_text("Width:", -5000);
    drag_text("Width:", 640 - 256);
    drag_text("Frames Per Second:", -5000);
    drag_text("Frames Per Second:", 60 - 5);
    drag_text("Audio Sample Rate:", -5000);
    drag_text("Audio Sample Rate:", (44100 - 100) / 100);
    click_text("Pixel Aspect Ratio");
    click_text("Reset Aspect Ratio");
    click_text("Full Input State");
    // A long list puts the button below the window's end.
    struct nk_vec2 at;
    if (!find_text("Clear", at)) {
        retro.ctx.begin->scrollbar.y = 100000;
        retro_run();
    }
    ASSERT_TRUE(find_text("Clear", at));
    point_at(at.x, at.y);
    retro_run();
    // The press clears the list after this frame's rows; the reload then
    // closes the tab before anything is seen again.
    host.left = 1;
    retro_run();
    host = Host{};
    reload();
    retro_run();
    ASSERT_FALSE(input_display_seen(514)) << "Pointer 0 X still listed";
    ASSERT_EQ(av.base_width, 640u);
    ASSERT_EQ(av.base_height, 480u);
    ASSERT_EQ(av.aspect_ratio, 4.0f / 3.0f);
    ASSERT_EQ(av.fps, 60.0);
    ASSERT_EQ(av.sample_rate, 44100.0);
}

struct FrameInvariants : testing::Test {
    void SetUp() override
    {
        host = Host{};
        inp_mousemode = 0;
        load();
        retro_run();
    }
    void TearDown() override
    {
        gfx::shortcuts = gfx::Shortcuts{};
        restore_window();
        retro_deinit();
    }
};

// Every rounded corner in the style made flat: the pies that draw rounded
// boxes are then gone from the frame.
void flatten_style(struct nk_style &s)
{
    for (struct nk_style_button *b : {&s.button, &s.contextual_button, &s.menu_button, &s.property.inc_button,
                                      &s.property.dec_button, &s.combo.button, &s.tab.tab_maximize_button,
                                      &s.tab.tab_minimize_button, &s.tab.node_maximize_button,
                                      &s.tab.node_minimize_button, &s.scrollv.inc_button, &s.scrollv.dec_button})
        b->rounding = 0;
    for (struct nk_style_scrollbar *b : {&s.scrollv, &s.scrollh, &s.property.edit.scrollbar, &s.edit.scrollbar}) {
        b->rounding = 0;
        b->rounding_cursor = 0;
    }
    s.property.rounding = 0;
    s.property.edit.rounding = 0;
    s.edit.rounding = 0;
    s.combo.rounding = 0;
    s.tab.rounding = 0;
    s.window.rounding = 0;
    s.selectable.rounding = 0;
}

// Steady frames, nothing changing: they allocate nothing, since nothing in
// them is drawn again. Drawn whole every frame, the only allocations are the
// vertex arrays of the rounded boxes' pies, the same number every frame and
// none once nothing is rounded. So the surface, the polygon buffer, the
// kept commands and Nuklear's buffers are all made before, not per frame.
TEST_F(FrameInvariants, SteadyFramesAllocateOnlyPieVertices)
{
    struct Case {
        const char *name;
        std::function<void()> setup;
    } cases[] = {
        {"default window", [] {}},
        {"input list with rows",
         [] {
             host.other_ports = 1;
             click_text("Full Input State");
             struct nk_vec2 at;
             ASSERT_TRUE(find_text("Port 1 Joypad B", at));
         }},
        {"mouse mode list open",
         [] {
             click_text("Direct Controlled Mouse (Absolute)");
             struct nk_vec2 at;
             ASSERT_TRUE(find_text("Touchpad Mode (Click and Drag/Tap)", at));
         }},
        {"touchpad mode, finger resting",
         [] {
             inp_mousemode = 2;
             host.touch = 1;
         }},
        {"2048 x 2048",
         [] {
             drag_text("Width:", 2048 - 640);
             drag_text("Height:", 2048 - 480);
             ASSERT_EQ(av.base_width, 2048u);
             ASSERT_EQ(av.base_height, 2048u);
         }},
    };
    for (const Case &c : cases) {
        for (const auto &[flat, whole] : {std::pair{false, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(testing::Message() << c.name << (flat ? ", no rounded corners" : "")
                                            << (whole ? ", drawn whole" : ""));
            gfx::shortcuts.damage_rows = whole ? 0 : gfx::Shortcuts{}.damage_rows;
            restore_window();
            if (flat)
                flatten_style(retro.ctx.style);
            c.setup();
            point_at(580, 240);  // off the window: nothing hovered
            // The clock stands still, so a resting finger never becomes a
            // press-and-hold.
            for (int i = 0; i < 3; ++i)
                retro_run();
            host.logs = 0;
            long per_frame = -1;
            for (int i = 0; i < 50; ++i) {
                alloc_hook::reset_count();
                retro_run();
                const long n = alloc_hook::count();
                if (per_frame < 0)
                    per_frame = n;
                ASSERT_EQ(n, per_frame) << "frame " << i;
            }
            if (flat || !whole)
                EXPECT_EQ(per_frame, 0);
            else
                EXPECT_GT(per_frame, 0);
            EXPECT_EQ(host.logs, 0u);
        }
    }
}

// Random input in mouse modes 0 and 1, the keyboard included: the window
// edits av only within its limits, each change is reported once with the
// right command, and each frame goes to the host at av's size.
TEST_F(FrameInvariants, RandomInputKeepsAvWithinLimits)
{
    std::mt19937 rng(20240612);
    auto chance = [&](unsigned percent) { return rng() % 100 < percent; };
    auto any = [&]() { return static_cast<int16_t>(rng() & 0xFFFF); };
    // Where the window's widgets are while all its sections are open:
    // arrows, labels and values of the properties, the options, the
    // button, the section headers, the combo box and its list.
    const int spots[][2] = {
        {39, 96},   {486, 96},  {70, 96},   {460, 96},  {39, 125},  {486, 125}, {70, 125},  {460, 125},
        {39, 183},  {486, 183}, {70, 183},  {39, 212},  {486, 212}, {70, 212},  {90, 153},  {294, 153},
        {262, 240}, {39, 290},  {486, 290}, {70, 290},  {460, 290}, {39, 319},  {486, 319}, {70, 319},
        {250, 22},  {250, 71},  {250, 265}, {250, 343}, {300, 46},  {300, 75},  {300, 104}, {300, 133},
    };
    const unsigned keys[][2] = {{'0', '0'}, {'1', '1'}, {'5', '5'}, {'9', '9'}, {'.', '.'}, {'-', '-'},
                                {8, 0},     {13, 0},    {127, 0},   {276, 0},   {275, 0}};

    for (int mode : {0, 1}) {
        // Frames that changed each field: a session that stops reaching the
        // window would pass the checks below without testing anything.
        struct {
            int width = 0, height = 0, fps = 0, sample_rate = 0;
        } edits;
        for (int f = 0; f < 10000; ++f) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", frame " << f);
            // A reload now and then opens the collapsed sections again; the
            // window then writes its edited values back, a change like any.
            if (f % 1000 == 999)
                reload();
            // The combo box may pick another mode; the test keeps to its own.
            inp_mousemode = mode;
            host.mouse_dx = chance(20) ? static_cast<int16_t>(int(rng() % 241) - 120) : 0;
            host.mouse_dy = chance(20) ? static_cast<int16_t>(int(rng() % 61) - 30) : 0;
            if (chance(1))  // a drag far past a property's limit
                host.mouse_dx = chance(50) ? 5000 : -5000;
            if (chance(15)) {
                int x = int(rng() % 520), y = int(rng() % 480);
                if (chance(70)) {
                    const int *s = spots[rng() % std::size(spots)];
                    x = s[0] + int(rng() % 7) - 3;
                    y = s[1] + int(rng() % 7) - 3;
                }
                if (mode == 0) {
                    host.pointer_x = chance(95) ? host_coord(x, av.base_width) : any();
                    host.pointer_y = chance(95) ? host_coord(y, av.base_height) : any();
                } else {
                    host.mouse_dx = static_cast<int16_t>(x - int(retro.ctx.input.mouse.pos.x));
                    host.mouse_dy = static_cast<int16_t>(y - int(retro.ctx.input.mouse.pos.y));
                }
            }
            if (chance(25))
                host.left = !host.left;
            host.right = chance(2);
            host.wheel_up = chance(3);
            host.wheel_down = chance(3);
            for (int16_t &b : host.pad)
                b = chance(2);
            for (auto &stick : host.stick)
                for (int16_t &axis : stick)
                    axis = chance(5) ? any() : 0;
            host.other_ports = chance(1);
            if (chance(5) && host.keyboard) {
                const unsigned *k = keys[rng() % std::size(keys)];
                host.keyboard(true, k[0], k[1], 0);
                host.keyboard(false, k[0], 0, 0);
            }

            const av_info before = av;
            host.videos = host.logs = host.av_commands = 0;
            retro_run();

            ASSERT_GE(av.base_width, 256u);
            ASSERT_LE(av.base_width, 2048u);
            ASSERT_GE(av.base_height, 256u);
            ASSERT_LE(av.base_height, 2048u);
            ASSERT_EQ(av.max_width, 2048u);
            ASSERT_EQ(av.max_height, 2048u);
            ASSERT_TRUE(std::isfinite(av.aspect_ratio) && av.aspect_ratio > 0.0f) << av.aspect_ratio;
            ASSERT_GE(av.fps, 5.0);
            ASSERT_LE(av.fps, 1000.0);
            ASSERT_GE(av.sample_rate, 100.0);
            ASSERT_LE(av.sample_rate, 96000.0);

            ASSERT_EQ(memcmp(&av, &av_prev, sizeof av), 0);
            const bool changed = memcmp(&av, &before, sizeof av) != 0;
            ASSERT_EQ(host.logs, changed ? 1u : 0u);
            ASSERT_EQ(host.av_commands, changed ? 1u : 0u);
            if (changed) {
                edits.width += av.base_width != before.base_width;
                edits.height += av.base_height != before.base_height;
                edits.fps += av.fps != before.fps;
                edits.sample_rate += av.sample_rate != before.sample_rate;
                const bool timing = av.fps != before.fps || av.sample_rate != before.sample_rate;
                ASSERT_EQ(host.last_av_command, timing ? unsigned(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO)
                                                       : unsigned(RETRO_ENVIRONMENT_SET_GEOMETRY));
            }
            ASSERT_EQ(host.videos, 1u);
            ASSERT_EQ(host.width, av.base_width);
            ASSERT_EQ(host.height, av.base_height);
            ASSERT_EQ(host.pitch, size_t(av.base_width) * 4);
            ASSERT_EQ(retro.surface->w, int(av.base_width));
            ASSERT_EQ(retro.surface->h, int(av.base_height));
        }
        EXPECT_GE(edits.width, 10) << "mode " << mode;
        EXPECT_GE(edits.height, 10) << "mode " << mode;
        EXPECT_GE(edits.fps, 10) << "mode " << mode;
        EXPECT_GE(edits.sample_rate, 10) << "mode " << mode;
    }
}

}  // namespace
