// Keys typed from other threads while frames run, as RetroArch's threaded
// video delivers them: its video thread calls the keyboard callback, mostly
// while retro_run runs on the main thread. Each trial clicks the "Audio
// Sample Rate:" value, which starts its edit with the text selected, has a
// key thread type four digits and Return, and checks that the core reports
// exactly that rate, once. A lost digit, a digit applied twice or a lost
// Return shows as a wrong or a missing report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "core/retro_api.h"
#include "core/state.h"
#include "fake_host.h"
#include "input/retro_keys.h"

namespace {

// The value of "Audio Sample Rate:" in the default 640 x 480 window.
constexpr int FIELD_X = 460;
constexpr int FIELD_Y = 319;

int16_t mouse_left;  // written and read only on the frame thread

int16_t pointer_at(unsigned pixel, unsigned size)
{
    // The core maps -32767..32767 onto the frame; aim at the pixel's middle.
    return static_cast<int16_t>((static_cast<int>(pixel) * 2 + 1) * 32767 / static_cast<int>(size) - 32767);
}

int16_t race_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0 || index != 0)
        return 0;
    if (device == RETRO_DEVICE_POINTER && id == RETRO_DEVICE_ID_POINTER_X)
        return pointer_at(FIELD_X, 640);
    if (device == RETRO_DEVICE_POINTER && id == RETRO_DEVICE_ID_POINTER_Y)
        return pointer_at(FIELD_Y, 480);
    if (device == RETRO_DEVICE_MOUSE && id == RETRO_DEVICE_ID_MOUSE_LEFT)
        return mouse_left;
    return 0;
}

// What a key thread types in one trial, and how it spaces the events.
struct Typing {
    unsigned digits[4];
    unsigned start_delay_us;  // after the field is ready: hits every stage of a frame
    bool gaps;                // a few microseconds between events, or none
};

void spin_for(std::chrono::microseconds d)
{
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// One thread per key deliverer. Trial t goes to thread t % threads; a thread
// without the trial sends Shift presses and releases at the same time,
// which neither the digits nor Return care about but which compete for the
// same queues.
struct KeyThreads {
    retro_keyboard_event_t keyboard = nullptr;
    std::vector<Typing> plan;
    std::atomic<int> ready{-1};  // the trial whose field is being edited
    std::atomic<int> typed{-1};  // the last trial whose keys were all delivered
    static constexpr int STOP = -2;

    void run(unsigned self, unsigned threads)
    {
        int done = -1;
        for (;;) {
            ready.wait(done, std::memory_order_acquire);
            const int t = ready.load(std::memory_order_acquire);
            if (t == STOP)
                return;
            done = t;
            const Typing &p = plan[static_cast<size_t>(t)];
            const bool mine = static_cast<unsigned>(t) % threads == self;
            spin_for(std::chrono::microseconds(p.start_delay_us));
            for (unsigned i = 0; i < 5; ++i) {
                const unsigned key = !mine ? RETROK_LSHIFT : i < 4 ? RETROK_0 + p.digits[i] : RETROK_RETURN;
                const uint16_t mods = !mine ? RETROKMOD_SHIFT : RETROKMOD_NONE;
                keyboard(true, key, key, mods);
                if (p.gaps)
                    spin_for(std::chrono::microseconds(i + 1));
                keyboard(false, key, key, RETROKMOD_NONE);
            }
            if (mine)
                typed.store(t, std::memory_order_release);
        }
    }
};

struct Outcome {
    int right = 0, wrong = 0, unreported = 0;
};

Outcome run_trials(unsigned trials, unsigned threads, uint32_t seed)
{
    FakeHost &h = fake_host();
    h = FakeHost{};
    h.input = race_input;
    h.attach();
    retro_init();
    Outcome out;
    if (!retro_load_game(nullptr) || h.keyboard == nullptr) {
        ADD_FAILURE() << "the core did not load or gave no keyboard callback";
        return out;
    }

    KeyThreads keys;
    keys.keyboard = h.keyboard;
    std::mt19937 rng(seed);
    for (unsigned t = 0; t < trials; ++t) {
        Typing p{};
        p.digits[0] = 1 + rng() % 9;
        for (unsigned i = 1; i < 4; ++i)
            p.digits[i] = rng() % 10;
        p.start_delay_us = rng() % 1500;
        p.gaps = rng() % 2;
        keys.plan.push_back(p);
    }
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back([&keys, i, threads] { keys.run(i, threads); });

    auto frame = [&h](int16_t left) {
        mouse_left = left;
        retro_run();
        h.video.clear();
        h.audio.clear();
    };
    frame(0);
    for (unsigned t = 0; t < trials; ++t) {
        const Typing &p = keys.plan[t];
        const double rate = p.digits[0] * 1000 + p.digits[1] * 100 + p.digits[2] * 10 + p.digits[3];
        if (rate == av.sample_rate) {
            keys.typed.store(static_cast<int>(t), std::memory_order_relaxed);
            ++out.right;  // nothing would be reported; the plan is random, skip it
            continue;
        }
        frame(1);
        frame(0);
        h.env.clear();
        keys.ready.store(static_cast<int>(t), std::memory_order_release);
        keys.ready.notify_all();
        // Frames run while the keys arrive, then one more, which takes what
        // came in during the last one.
        while (keys.typed.load(std::memory_order_acquire) != static_cast<int>(t))
            frame(0);
        frame(0);
        frame(0);

        std::vector<double> reported;
        for (const FakeHost::Env &e : h.env)
            if (e.cmd == RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO || e.cmd == RETRO_ENVIRONMENT_SET_GEOMETRY)
                reported.push_back(e.cmd == RETRO_ENVIRONMENT_SET_GEOMETRY ? -1.0 : e.av.timing.sample_rate);
        if (reported.size() == 1 && reported[0] == rate) {
            ++out.right;
            continue;
        }
        if (reported.empty()) {
            ++out.unreported;
            // The edit is still open: close it from this thread between frames.
            h.keyboard(true, RETROK_RETURN, 13, RETROKMOD_NONE);
            h.keyboard(false, RETROK_RETURN, 13, RETROKMOD_NONE);
            frame(0);
            frame(0);
        } else {
            ++out.wrong;
        }
        if (out.wrong + out.unreported <= 5)
            ADD_FAILURE() << "trial " << t << ": typed " << rate << ", reported "
                          << (reported.empty() ? std::string("nothing")
                                               : std::to_string(reported[0]) + (reported.size() > 1 ? " and more" : ""));
    }
    keys.ready.store(KeyThreads::STOP, std::memory_order_release);
    keys.ready.notify_all();
    for (std::thread &th : pool)
        th.join();
    retro_deinit();
    return out;
}

unsigned trials_from_env(unsigned fallback)
{
    const char *v = std::getenv("KELVANE_RACE_TRIALS");
    return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST(KeyboardRace, ValuesTypedFromOtherThreadsArriveWholeAndOnce)
{
    const unsigned trials = trials_from_env(2000);
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << threads << " key thread(s)");
        const auto start = std::chrono::steady_clock::now();
        const Outcome o = run_trials(trials, threads, 2026 + threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%u key thread(s): %u trials in %.1f s: %d right, %d wrong, %d not reported\n", threads, trials,
                    seconds, o.right, o.wrong, o.unreported);
        EXPECT_EQ(o.right, static_cast<int>(trials));
    }
}

}  // namespace
