// The frame driver as the host sees it: a steady frame, and the change step
// reporting what the window writes into av.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "alloc_hook.h"
#include "core/audio.h"
#include "core/retro_api.h"
#include "core/state.h"
#include "fake_host.h"
#include "input/pointer.h"
#include "render/surface.h"

namespace {

using Cmds = std::vector<unsigned>;

// The settings window writes its own values into av every frame; with its
// Video and Timing sections collapsed it leaves av to the edits below. The
// host's pointer (mouse mode 0) presses each header, Timing first since
// collapsing Video would move it up.
struct {
    int16_t x, y, left;
} header_press;

int16_t header_press_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0 || index != 0)
        return 0;
    if (device == RETRO_DEVICE_POINTER)
        return id == RETRO_DEVICE_ID_POINTER_X ? header_press.x : id == RETRO_DEVICE_ID_POINTER_Y ? header_press.y : 0;
    return device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_LEFT ? header_press.left : 0;
}

// Pixel p of n as the host's pointer reports it, -32767..32767 across the screen.
int16_t host_coord(int p, int n) { return static_cast<int16_t>(p * 65534 / n - 32767); }

void collapse_settings_sections(FakeHost &h)
{
    inp_mousemode = 0;
    h.input = header_press_input;
    for (int y : {265, 71}) {  // "Timing" and "Video" at 640 x 480
        header_press = {host_coord(250, 640), host_coord(y, 480), 1};
        retro_run();
        header_press.left = 0;
        retro_run();
    }
    h.input = nullptr;
}

struct FrameTest : testing::Test {
    FakeHost &h = fake_host();
    void SetUp() override
    {
        h = FakeHost{};
        h.attach();
        retro_init();
        ASSERT_TRUE(retro_load_game(nullptr));
        collapse_settings_sections(h);
        h.clear_records();
    }
    void TearDown() override { retro_deinit(); }
};

TEST_F(FrameTest, SteadyFrame)
{
    for (int i = 0; i < 3; ++i)
        retro_run();
    EXPECT_EQ(h.commands(), Cmds({17, 17, 17}));
    EXPECT_TRUE(h.logs.empty());
    ASSERT_EQ(h.video.size(), 3u);
    for (const auto &v : h.video) {
        EXPECT_EQ(v.width, 640u);
        EXPECT_EQ(v.height, 480u);
        EXPECT_EQ(v.pitch, 2560u);
        EXPECT_EQ(v.data, retro.surface->pixels);
    }
    EXPECT_EQ(h.audio, std::vector<size_t>({735, 735, 735}));
    EXPECT_TRUE(h.audio_silent);
}

TEST_F(FrameTest, FrameRateChangeLogsAndSendsSystemAvInfo)
{
    retro_run();
    av.fps = 50.0;
    retro_run();
    ASSERT_EQ(h.logs.size(), 1u);
    EXPECT_EQ(h.logs[0].level, RETRO_LOG_INFO);
    EXPECT_EQ(h.logs[0].text,
              "[KELVANE] Resolution changed 640x480 @ 60.000Hz AR: 1.33333 => 640x480 @ 50.000Hz AR: 1.33333\n");
    EXPECT_EQ(h.commands(), Cmds({17, 17, 32}));
    EXPECT_EQ(h.env.back().av.timing.fps, 50.0);
    EXPECT_EQ(h.audio.back(), 882u);
    retro_run();
    EXPECT_EQ(h.logs.size(), 1u);
}

// One row per kind of change: which command goes out, and whether the
// surface is replaced; the frame of the change is already at the new size.
TEST_F(FrameTest, ChangeStepRows)
{
    struct Row {
        const char *name;
        void (*edit)();
        unsigned command;
        bool new_surface;
    } rows[] = {
        {"aspect ratio", [] { av.aspect_ratio = 1.5f; }, 37, false},
        {"sample rate", [] { av.sample_rate = 48000.0; }, 32, false},
        {"frame rate", [] { av.fps = 30.0; }, 32, false},
        {"width", [] { av.base_width = 800; }, 37, true},
        {"height", [] { av.base_height = 256; }, 37, true},
        {"width and frame rate", [] { av.base_width = 1024; av.fps = 75.0; }, 32, true},
        {"max size", [] { av.max_width = 1024; }, 32, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        retro_deinit();
        retro_init();
        ASSERT_TRUE(retro_load_game(nullptr));
        collapse_settings_sections(h);
        h.clear_records();
        Retro_Surface *before = retro.surface;
        const uint32_t marker = 0x12345678u;
        static_cast<uint32_t *>(before->pixels)[0] = marker;
        r.edit();
        retro_run();
        EXPECT_EQ(h.commands(), Cmds({17, r.command}));
        EXPECT_EQ(h.logs.size(), 1u);
        EXPECT_EQ(memcmp(&h.env.back().av.geometry, &av, sizeof(retro_game_geometry)), 0);
        EXPECT_EQ(memcmp(&av, &av_prev, sizeof av), 0);
        ASSERT_EQ(h.video.size(), 1u);
        EXPECT_EQ(h.video[0].width, av.base_width);
        EXPECT_EQ(h.video[0].height, av.base_height);
        EXPECT_EQ(h.video[0].pitch, av.base_width * 4);
        EXPECT_EQ(retro.surface->w, static_cast<int>(av.base_width));
        EXPECT_EQ(retro.surface->h, static_cast<int>(av.base_height));
        if (!r.new_surface) {
            EXPECT_EQ(retro.surface, before);
        }
        retro_run();
        EXPECT_EQ(h.logs.size(), 1u) << "a change is reported once";
    }
}

TEST_F(FrameTest, SampleRateAloneLogsSameHalves)
{
    av.sample_rate = 22050.0;
    retro_run();
    ASSERT_EQ(h.logs.size(), 1u);
    EXPECT_EQ(h.logs[0].text,
              "[KELVANE] Resolution changed 640x480 @ 60.000Hz AR: 1.33333 => 640x480 @ 60.000Hz AR: 1.33333\n");
}

TEST_F(FrameTest, RefusedChangeIsReportedOnce)
{
    h.refused = {RETRO_ENVIRONMENT_SET_GEOMETRY, RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO};
    av.base_height = 600;
    retro_run();
    av.fps = 25.0;
    retro_run();
    retro_run();
    EXPECT_EQ(h.commands(), Cmds({17, 37, 17, 32, 17}));
    EXPECT_EQ(h.logs.size(), 2u);
    EXPECT_EQ(h.video.back().height, 600u);
}

// When the new surface cannot be allocated the frame keeps the surface it
// has, at the size the host knows; the request is taken up again once the
// window writes it again and memory is there.
TEST_F(FrameTest, ResizeAllocationFailureKeepsOldSurface)
{
    Retro_Surface *before = retro.surface;
    av.base_width = 800;
    av.fps = 30.0;
    testing::internal::CaptureStdout();
    {
        alloc_hook::FailNth fail(5);  // the pixel block
        retro_run();
    }
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed alloc pixels\n");
    EXPECT_EQ(retro.surface, before);
    ASSERT_EQ(h.video.size(), 1u);
    EXPECT_EQ(h.video[0].width, 640u);
    EXPECT_EQ(h.video[0].pitch, 2560u);
    // The frame-rate half of the change still goes out.
    EXPECT_EQ(h.commands(), Cmds({17, 32}));
    EXPECT_EQ(h.env.back().av.geometry.base_width, 640u);
    ASSERT_EQ(h.logs.size(), 1u);
    EXPECT_EQ(h.logs[0].text,
              "[KELVANE] Resolution changed 640x480 @ 60.000Hz AR: 1.33333 => 640x480 @ 30.000Hz AR: 1.33333\n");

    av.base_width = 800;
    retro_run();
    EXPECT_EQ(h.video.back().width, 800u);
    EXPECT_EQ(h.commands().back(), 37u);
}

TEST_F(FrameTest, ResizeAllocationFailureAloneReportsNothing)
{
    av.base_height = 300;
    testing::internal::CaptureStdout();
    {
        alloc_hook::FailNth fail(1);  // the surface record
        retro_run();
    }
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tex surface failed");
    EXPECT_EQ(h.commands(), Cmds({17}));
    EXPECT_TRUE(h.logs.empty());
    EXPECT_EQ(h.video.back().height, 480u);
}

// Audio pacing: the batch sizes for a sample rate and frame rate pair.
TEST(Audio, Pacing)
{
    struct Case {
        double rate, fps;
        std::vector<size_t> batches;
    } cases[] = {
        {44100, 60, {735, 735, 735, 735}},
        {100, 8, {12, 13, 12, 13}},
        {48000, 24, {2000, 2000, 2000}},
        {44100, 21, {2048, 2048, 2048}},
        {96000, 5, {2048, 2048}},
        {44100, 59.94, {735, 736, 736}},
    };
    FakeHost &h = fake_host();
    h = FakeHost{};
    h.attach();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fps);
        h.clear_records();
        audio_remain = 0;
        av.sample_rate = c.rate;
        av.fps = c.fps;
        for (size_t i = 0; i < c.batches.size(); ++i)
            audio_step();
        EXPECT_EQ(h.audio, c.batches);
        EXPECT_TRUE(h.audio_silent);
        EXPECT_GE(audio_remain, 0.0);
        EXPECT_LT(audio_remain, 1.0);
    }
    audio_remain = 0;
    av.sample_rate = 44100;
    av.fps = 21;
    audio_step();
    EXPECT_EQ(audio_remain, 0.0);
}

}  // namespace
