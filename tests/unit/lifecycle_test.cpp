// The entry points as a host sees them: the commands and their order, the
// defaults, the refusals, and lifetimes across repeated loads.
#include <gtest/gtest.h>

#include <cstdio>

#include "alloc_hook.h"
#include "core/retro_api.h"
#include "core/services.h"
#include "core/state.h"
#include "fake_host.h"

namespace {

using Cmds = std::vector<unsigned>;

FakeHost &start_host()
{
    FakeHost &h = fake_host();
    h = FakeHost{};
    h.attach();
    return h;
}

TEST(Lifecycle, CommandOrderAndDefaults)
{
    FakeHost &h = start_host();
    EXPECT_EQ(h.commands(), Cmds({RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME}));
    retro_init();
    EXPECT_EQ(h.commands(), Cmds({18, 27, 28, 12, 35, 11}));
    h.clear_records();
    ASSERT_TRUE(retro_load_game(nullptr));
    EXPECT_EQ(h.commands(), Cmds({RETRO_ENVIRONMENT_SET_PIXEL_FORMAT}));

    retro_system_av_info info;
    retro_get_system_av_info(&info);
    EXPECT_EQ(info.geometry.base_width, 640u);
    EXPECT_EQ(info.geometry.base_height, 480u);
    EXPECT_EQ(info.geometry.max_width, 2048u);
    EXPECT_EQ(info.geometry.max_height, 2048u);
    EXPECT_EQ(info.geometry.aspect_ratio, 1.3333334f);
    EXPECT_EQ(info.timing.fps, 60.0);
    EXPECT_EQ(info.timing.sample_rate, 44100.0);
    retro_deinit();
}

TEST(Lifecycle, SetEnvironmentAgainRepeatsNoGame)
{
    FakeHost &h = start_host();
    h.attach();
    EXPECT_EQ(h.commands(), Cmds({18, 18}));
}

TEST(Lifecycle, StaticAnswers)
{
    start_host();
    retro_system_info si;
    retro_get_system_info(&si);
    EXPECT_STREQ(si.library_name, "Kelvane");
    EXPECT_STREQ(si.library_version, "0.1");
    EXPECT_EQ(si.valid_extensions, nullptr);
    EXPECT_FALSE(si.need_fullpath);
    EXPECT_TRUE(si.block_extract);

    char buf[4] = {};
    EXPECT_EQ(retro_api_version(), 1u);
    EXPECT_EQ(retro_get_region(), 0u);
    EXPECT_EQ(retro_serialize_size(), 0u);
    EXPECT_FALSE(retro_serialize(buf, sizeof buf));
    EXPECT_FALSE(retro_unserialize(buf, sizeof buf));
    EXPECT_EQ(retro_get_memory_data(0), nullptr);
    EXPECT_EQ(retro_get_memory_size(0), 0u);
    EXPECT_FALSE(retro_load_game_special(1, nullptr, 0));
}

TEST(Lifecycle, RefusedPixelFormatFailsLoadAndDeinitIsSafe)
{
    FakeHost &h = start_host();
    h.refused = {RETRO_ENVIRONMENT_SET_PIXEL_FORMAT};
    retro_init();
    EXPECT_FALSE(retro_load_game(nullptr));
    ASSERT_EQ(h.logs.size(), 1u);
    EXPECT_EQ(h.logs[0].level, RETRO_LOG_ERROR);
    EXPECT_EQ(h.logs[0].text, "XRGB8888 is not supported.\n");
    EXPECT_EQ(retro.surface, nullptr);
    EXPECT_EQ(retro.font, nullptr);
    retro_deinit();
    retro_deinit();
}

// Without a host log the text reaches standard error exactly, with no level.
TEST(Lifecycle, RefusedLogInterfaceWritesToStandardError)
{
    FakeHost &h = start_host();
    h.refused = {RETRO_ENVIRONMENT_GET_LOG_INTERFACE, RETRO_ENVIRONMENT_SET_PIXEL_FORMAT};
    retro_init();
    EXPECT_EQ(log_cb, fallback_log);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(retro_load_game(nullptr));
    fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "XRGB8888 is not supported.\n");
    retro_deinit();
}

TEST(Lifecycle, ClockChoice)
{
    struct Case {
        const char *name;
        bool refuse;
        bool null_clock;
        bool host_clock;
    } cases[] = {
        {"host clock", false, false, true},
        {"refused", true, false, false},
        {"null get_time_usec", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost &h = start_host();
        time_cb = cpu_features_get_time_usec;
        if (c.refuse)
            h.refused = {RETRO_ENVIRONMENT_GET_PERF_INTERFACE};
        h.null_time_usec = c.null_clock;
        h.clock = 123456789;
        retro_init();
        if (c.host_clock) {
            EXPECT_EQ(time_cb(), 123456789);
        } else {
            EXPECT_EQ(time_cb, cpu_features_get_time_usec);
        }
        retro_deinit();
    }
}

TEST(Lifecycle, OwnClockIsMonotonicMicroseconds)
{
    const retro_time_t a = cpu_features_get_time_usec();
    const retro_time_t b = cpu_features_get_time_usec();
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);
}

TEST(Lifecycle, NullGameLoadsAndUnloadKeepsEverything)
{
    start_host();
    retro_init();
    ASSERT_TRUE(retro_load_game(nullptr));
    Retro_Surface *surface = retro.surface;
    retro_unload_game();
    EXPECT_EQ(retro.surface, surface);
    EXPECT_NE(retro.font, nullptr);
    retro_deinit();
    EXPECT_EQ(retro.surface, nullptr);
    EXPECT_EQ(retro.font, nullptr);
}

// A host may deinit and start again in the same process, refuse a load in
// between, or load again after unloading. Every release must free exactly
// what exists; ASan reports a double free or a leak.
TEST(Lifecycle, RepeatedLoadsReleaseExactlyOnce)
{
    FakeHost &h = start_host();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        retro_init();
        h.refused.clear();
        if (round % 3 == 2) {
            h.refused = {RETRO_ENVIRONMENT_SET_PIXEL_FORMAT};
            EXPECT_FALSE(retro_load_game(nullptr));
            retro_deinit();
            continue;
        }
        ASSERT_TRUE(retro_load_game(nullptr));
        for (int f = 0; f < 3; ++f)
            retro_run();
        retro_unload_game();
        if (round % 2) {
            ASSERT_TRUE(retro_load_game(nullptr));  // load again without deinit
            retro_run();
            retro_unload_game();
        }
        retro_deinit();
        retro_deinit();
    }
}

// Every allocation of a load fails in turn. A failed load returns false with
// only the surface layer's message; deinit frees what was made; the next
// load works.
TEST(Lifecycle, AllocationFailureDuringLoad)
{
    FakeHost &h = start_host();
    // The load's allocations in order: the surface's four blocks (4 is its
    // unused colour table), the font record, Nuklear's initial command block
    // (given back at once), the reserved command room, the first pool page.
    const bool fails_load[] = {true, true, true, false, true, true, false, true, true};
    for (long n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        retro_init();
        bool ok;
        {
            alloc_hook::FailNth fail(n);
            ok = retro_load_game(nullptr);
        }
        EXPECT_EQ(ok, !fails_load[n - 1]);
        h.clear_records();
        if (ok)
            retro_run();
        retro_deinit();
        retro_init();
        ASSERT_TRUE(retro_load_game(nullptr));
        retro_run();
        ASSERT_EQ(h.video.size(), ok ? 2u : 1u);
        EXPECT_EQ(h.video.back().width, 640u);
        retro_deinit();
    }
}

TEST(Lifecycle, RunAfterFailedLoadHandsNoFrame)
{
    FakeHost &h = start_host();
    retro_init();
    {
        alloc_hook::FailNth fail(1);
        EXPECT_FALSE(retro_load_game(nullptr));
    }
    h.clear_records();
    retro_run();
    EXPECT_TRUE(h.video.empty());
    retro_deinit();
}

// Strict hosts refresh input only inside the poll, so every frame polls once,
// right after command 17 and before its first query: after a failed load too.
TEST(Lifecycle, EveryRunPollsOnceBeforeReadingInput)
{
    struct Case {
        const char *name;
        bool load_fails;
    };
    for (const Case c : {Case{"loaded", false}, Case{"after a failed load", true}}) {
        SCOPED_TRACE(c.name);
        FakeHost &h = start_host();
        if (c.load_fails)
            h.refused.insert(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT);
        retro_init();
        EXPECT_EQ(retro_load_game(nullptr), !c.load_fails);
        for (int frame = 0; frame < 3; ++frame) {
            h.clear_records();
            retro_run();
            ASSERT_EQ(h.polls.size(), 1u);
            ASSERT_EQ(h.polls[0].env_before, 1u);
            EXPECT_EQ(h.env[0].cmd, RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE);
            EXPECT_EQ(h.polls[0].queries_before, 0u);
            EXPECT_EQ(h.queries > 0, !c.load_fails);
        }
        retro_deinit();
    }
}

TEST(Lifecycle, HostWithoutPollCallbackStillGetsFrames)
{
    FakeHost &h = fake_host();
    h = FakeHost{};
    h.offers_poll = false;
    h.attach();
    retro_init();
    ASSERT_TRUE(retro_load_game(nullptr));
    h.clear_records();
    retro_run();
    retro_run();
    EXPECT_TRUE(h.polls.empty());
    EXPECT_EQ(h.video.size(), 2u);
    retro_deinit();
}

}  // namespace
