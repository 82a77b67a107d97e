// Every allocation of a phase fails in turn: the load, a session of frames
// that opens every part of the window, a change step with a resize, and a
// frame drawing the window's rounded shapes and polygons. Nothing may crash,
// the surface layer's messages and the load's result must be the ones of the
// allocation that failed, later frames must look as if nothing had happened,
// and after retro_deinit nothing may be left allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "core/retro_api.h"
#include "core/state.h"
#include "fake_host.h"
#include "gui/context.h"
#include "gui/settings.h"
#include "input/pointer.h"
#include "render/band_plan.h"
#include "render/shapes.h"
#include "render/surface.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool leaks_now()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// Port 0's pointer and left button are what the test sets, so the window is
// worked by the host's absolute pointer (mouse mode 0); every input of the
// other ports reads 1, so the input display has a row for each of them.
struct {
    int16_t x, y, left;
} pointer;

int16_t session_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0)
        return 1;
    if (device == RETRO_DEVICE_POINTER && index == 0)
        return id == RETRO_DEVICE_ID_POINTER_X ? pointer.x : id == RETRO_DEVICE_ID_POINTER_Y ? pointer.y : 0;
    if (device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_LEFT)
        return pointer.left;
    return 0;
}

void point_at(int x, int y)
{
    pointer.x = static_cast<int16_t>(x * 65534 / static_cast<int>(av.base_width) - 32767);
    pointer.y = static_cast<int16_t>(y * 65534 / static_cast<int>(av.base_height) - 32767);
}

void click(int x, int y)
{
    point_at(x, y);
    pointer.left = 1;
    retro_run();
    pointer.left = 0;
    retro_run();
}

// Places in the default 640 x 480 window.
constexpr int HEADER_X = 250;
constexpr int VIDEO_HEADER_Y = 71;
constexpr int TIMING_HEADER_Y = 265;
constexpr int INPUT_STATE_HEADER_Y = 343;
constexpr int MOUSE_MODE_COMBO_X = 300;
constexpr int MOUSE_MODE_COMBO_Y = 46;

// The window with everything open: the input state rows, then the mouse
// mode popup over them.
void open_everything()
{
    retro_run();
    click(HEADER_X, INPUT_STATE_HEADER_Y);
    click(MOUSE_MODE_COMBO_X, MOUSE_MODE_COMBO_Y);
    retro_run();
}

// With its Video and Timing sections collapsed the window leaves av to the
// test's own edits.
void collapse_video_and_timing()
{
    click(HEADER_X, TIMING_HEADER_Y);
    click(HEADER_X, VIDEO_HEADER_Y);
}

std::vector<uint32_t> picture()
{
    const auto *p = static_cast<const uint32_t *>(retro.surface->pixels);
    return std::vector<uint32_t>(p, p + static_cast<size_t>(retro.surface->w) * static_cast<size_t>(retro.surface->h));
}

void forget_polygon_buffer()
{
    free(gfx::gfxPrimitivesPolyIntsGlobal);
    gfx::gfxPrimitivesPolyIntsGlobal = nullptr;
    gfx::gfxPrimitivesPolyAllocatedGlobal = 0;
}

struct AllocSweep : testing::Test {
    FakeHost &h = fake_host();
    void SetUp() override
    {
        h = FakeHost{};
        h.attach();
        h.input = session_input;
        pointer = {};
        inp_mousemode = 0;
        retro_init();
    }
    void TearDown() override
    {
        alloc_hook::disarm();
        retro_deinit();
    }
    // Releases everything, then checks that nothing the phase made is left.
    void expect_all_released(long n)
    {
        retro_deinit();
        EXPECT_FALSE(leaks_now()) << "after failing allocation " << n;
        retro_init();
    }
};

// The allocations of a load in their order, with what a host sees when each
// one fails.
struct LoadSite {
    const char *what;
    const char *stdout_text;
    bool loads;
};
const LoadSite load_sites[] = {
    {"surface record", "tex surface failed", false},
    {"pixel format", "tex format failed", false},
    {"palette", "tex format palette failed", false},
    {"palette colour table, never read", "", true},
    {"pixel block", "failed alloc pixels\n", false},
    {"font record", "", false},
    {"Nuklear's first command buffer, replaced at once", "", true},
    {"the command buffer's room", "", false},
    {"the pool's first page", "", false},
};

TEST_F(AllocSweep, Load)
{
    const long sites = static_cast<long>(std::size(load_sites));
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Only the load's own logs: the frames before it may log a change of
        // the settings an earlier test left, which outlive a load.
        h.clear_records();
        testing::internal::CaptureStdout();
        bool loaded;
        bool fired;
        {
            alloc_hook::FailNth fail(n);
            loaded = retro_load_game(nullptr);
            fired = alloc_hook::fired();
        }
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!fired) {
            EXPECT_EQ(n, sites + 1) << "a load allocates exactly the listed blocks";
            EXPECT_TRUE(loaded);
            break;
        }
        ASSERT_LE(n, sites);
        const LoadSite &site = load_sites[n - 1];
        SCOPED_TRACE(site.what);
        EXPECT_EQ(loaded, site.loads);
        EXPECT_EQ(out, site.stdout_text);
        EXPECT_TRUE(h.logs.empty()) << "a failed load logs nothing of its own";

        h.clear_records();
        retro_run();
        EXPECT_EQ(h.video.size(), loaded ? 1u : 0u);
        EXPECT_EQ(h.audio.size(), 1u);

        // Loading again over whatever the failed load left behind.
        ASSERT_TRUE(retro_load_game(nullptr));
        retro_run();
        ASSERT_FALSE(h.video.empty());
        EXPECT_EQ(h.video.back().width, 640u);
        expect_all_released(n);
    }
}

// A session that opens the input state rows and the combo popup, with every
// allocation of its frames failing in turn. The frames after it match those
// of a session that had all its memory.
TEST_F(AllocSweep, SessionFrames)
{
    ASSERT_TRUE(retro_load_game(nullptr));
    open_everything();
    retro_run();
    const std::vector<uint32_t> expected = picture();

    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(retro_load_game(nullptr));
        h.clear_records();
        bool fired;
        {
            alloc_hook::FailNth fail(n);
            open_everything();
            fired = alloc_hook::fired();
        }
        EXPECT_EQ(h.video.size(), 6u) << "every frame is handed over";
        retro_run();
        EXPECT_TRUE(picture() == expected);
        expect_all_released(n);
        if (!fired)
            break;
    }
}

// The window with everything open needs far less than the command room it
// is given, and its pool never needs a second page.
TEST_F(AllocSweep, WindowFitsItsReservedMemory)
{
    ASSERT_TRUE(retro_load_game(nullptr));
    collapse_video_and_timing();
    av.base_width = 2048;
    av.base_height = 2048;
    retro_run();
    ASSERT_EQ(retro.surface->h, 2048);
    click(HEADER_X, VIDEO_HEADER_Y + 40);  // the input state rows, below the collapsed Timing
    click(HEADER_X, VIDEO_HEADER_Y + 20);  // Timing, below the collapsed Video
    click(MOUSE_MODE_COMBO_X, MOUSE_MODE_COMBO_Y);

    nk_input_begin(&retro.ctx);
    nk_input_end(&retro.ctx);
    retro_run_gui();
    const nk_size needed = retro.ctx.memory.needed;
    int texts = 0;
    const struct nk_command *cmd;
    nk_foreach(cmd, &retro.ctx) texts += cmd->type == NK_COMMAND_TEXT;
    nk_clear(&retro.ctx);

    EXPECT_GT(texts, 200) << "the rows fill the 2048-pixel window";
    EXPECT_LT(needed * 4, GUI_COMMAND_BUFFER_SIZE);
    ASSERT_NE(retro.ctx.pool.pages, nullptr);
    EXPECT_EQ(retro.ctx.pool.pages->next, nullptr);
}

// Nuklear is never let grow the buffer: a frame that outgrew it would lose
// its last commands and be handed over all the same. Its lost closing
// scissor leaves the clip rectangle narrow for the next frame's clear, so
// the second frame that fits is whole again. Shown with the room cut to 2 KiB.
TEST_F(AllocSweep, FrameOutgrowingTheCommandRoom)
{
    ASSERT_TRUE(retro_load_game(nullptr));
    retro_run();
    retro_run();
    const std::vector<uint32_t> expected = picture();

    retro.ctx.memory.memory.size = 2048;
    h.clear_records();
    retro_run();
    retro_run();
    EXPECT_EQ(h.video.size(), 2u);
    EXPECT_FALSE(picture() == expected) << "the frame kept all its commands";

    retro.ctx.memory.memory.size = GUI_COMMAND_BUFFER_SIZE;
    retro_run();
    EXPECT_FALSE(picture() == expected) << "the clear reached the whole frame";
    retro_run();
    EXPECT_TRUE(picture() == expected);
}

// The change step's allocations are the new surface's four blocks; when one
// fails the frame keeps the old surface and size and still reports the rest
// of the change. The allocations after them belong to drawing the frame.
struct ResizeSite {
    const char *stdout_text;
    bool resized;
};
const ResizeSite resize_sites[] = {
    {"tex surface failed", false},
    {"tex format failed", false},
    {"tex format palette failed", false},
    {"", true},
    {"failed alloc pixels\n", false},
};

TEST_F(AllocSweep, ChangeStepWithResize)
{
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(retro_load_game(nullptr));
        collapse_video_and_timing();
        h.clear_records();
        Retro_Surface *before = retro.surface;
        av.base_width = 800;
        av.base_height = 600;
        av.fps = 50.0;
        testing::internal::CaptureStdout();
        bool fired;
        {
            alloc_hook::FailNth fail(n);
            retro_run();
            fired = alloc_hook::fired();
        }
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();

        const bool in_change_step = fired && n <= static_cast<long>(std::size(resize_sites));
        const bool resized = !in_change_step || resize_sites[n - 1].resized;
        EXPECT_EQ(out, in_change_step ? resize_sites[n - 1].stdout_text : "");
        EXPECT_EQ(memcmp(&av, &av_prev, sizeof av), 0);
        EXPECT_EQ(h.commands(), std::vector<unsigned>({17, 32}));
        ASSERT_EQ(h.video.size(), 1u);
        EXPECT_EQ(h.video[0].width, resized ? 800u : 640u);
        EXPECT_EQ(h.video[0].height, resized ? 600u : 480u);
        EXPECT_EQ(h.video[0].pitch, h.video[0].width * 4);
        EXPECT_EQ(retro.surface->w, static_cast<int>(h.video[0].width));
        if (!resized) {
            EXPECT_EQ(retro.surface, before);
            // The window takes the size up again once memory is there.
            av.base_width = 800;
            retro_run();
            EXPECT_EQ(h.video.back().width, 800u);
        }
        expect_all_released(n);
        if (!fired)
            break;
    }
}

// A steady frame of the default window drawn whole, whose buttons,
// properties and tab arrows are rounded boxes and filled triangles: the
// pies' vertices and the polygon buffer (grown again from empty) fail in
// turn. The frame is still handed over, and the next one, which the same
// commands would leave to the frame before, is whole again.
TEST_F(AllocSweep, DrawingFrame)
{
    ASSERT_TRUE(retro_load_game(nullptr));
    retro_run();
    forget_polygon_buffer();
    retro_run();
    const std::vector<uint32_t> expected = picture();

    long n = 1;
    for (;; ++n) {
        SCOPED_TRACE(n);
        forget_polygon_buffer();
        h.clear_records();
        bool fired;
        {
            nk_retro_forget_frame(retro.surface);
            alloc_hook::FailNth fail(n);
            retro_run();
            fired = alloc_hook::fired();
        }
        ASSERT_EQ(h.video.size(), 1u);
        retro_run();
        EXPECT_TRUE(picture() == expected);
        if (!fired)
            break;
    }
    EXPECT_GT(n, 1) << "the window's rounded shapes allocate their pies' vertices";
    retro_deinit();
    EXPECT_FALSE(leaks_now());
}

}  // namespace
