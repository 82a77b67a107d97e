// The soak run: a long stretch of frames with random input in every mouse
// mode and random geometry and timing edits made through the window, with
// the frame contract checked after every retro_run and the core reloaded now
// and then. Prints a summary; exits non-zero if any check failed.
//
//   kelvane_soak [--frames N] [--seed S] [--progress N]
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "core/retro_api.h"
#include "core/state.h"
#include "input/pointer.h"
#include "person.h"
#include "render/surface.h"
#include "soak_host.h"
#include "window_map.h"

namespace {

struct Options {
    uint64_t frames = 1000000;
    uint64_t seed = 1;
    uint64_t progress = 100000;  // frames between progress lines on stderr; 0 for none
};

// Reads option and value in pairs; a repeated option keeps its last value. On false the message
// has been printed and main exits with 2.
bool parse_options(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        uint64_t *target = strcmp(arg, "--frames") == 0     ? &o->frames
                           : strcmp(arg, "--seed") == 0     ? &o->seed
                           : strcmp(arg, "--progress") == 0 ? &o->progress
                                                            : nullptr;
        // Catches an unknown option as well as a known one that ends the line without its value.
        if (!target || i + 1 >= argc) {
            fprintf(stderr, "usage: %s [--frames N] [--seed S] [--progress N]\n", argv[0]);
            return false;
        }
        // strtoull leaves end at the first character it can't use, so "12x" is refused at the x.
        char *end = nullptr;
        *target = strtoull(argv[++i], &end, 10);
        if (!end || *end) {
            fprintf(stderr, "%s: not a number: %s\n", arg, argv[i]);
            return false;
        }
    }
    return true;
}

struct Failures {
    uint64_t count = 0;

    // The implicit this counts as argument 1 of a member function, so the format is number 3 and
    // its values start at 4.
    void add(uint64_t frame, const char *fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        // The first few tell what broke; the count tells how often.
        if (++count > 20)
            return;
        // vsnprintf cuts longer messages to fit and still ends them with a null.
        char text[256];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        fprintf(stderr, "frame %llu: %s\n", static_cast<unsigned long long>(frame), text);
    }
};

struct Totals {
    uint64_t frames = 0;
    uint64_t system_av_commands = 0;  // 32
    uint64_t geometry_commands = 0;   // 37
    // Indexed by the mouse mode, which main checks to be 0 to 2 before counting.
    uint64_t frames_in_mode[3] = {};
    uint64_t mode_changes = 0;
    uint64_t reloads = 0;
    uint64_t key_events = 0;
    uint64_t clock_jumps = 0;
    std::set<std::pair<unsigned, unsigned>> sizes;
};

// Compares raw bytes, padding included, which is why main copies av with memcpy. Two NaNs with the
// same bits count as equal here, unlike with ==.
bool same_av(const av_info &a, const av_info &b) { return memcmp(&a, &b, sizeof a) == 0; }

// `before` is av as the frame began: the pointer step clamps to that size,
// and any difference from it must have been reported in this frame.
void check_frame(uint64_t n, const av_info &before, const FrameRecord &f, Failures &fail, Totals &totals)
{
    if (f.variable_update_queries != 1)
        fail.add(n, "%d variable-update queries", f.variable_update_queries);

    // The record's size, pitch and data describe one call, so they are examined only when there
    // was exactly one.
    if (f.video_calls != 1) {
        fail.add(n, "%d video calls", f.video_calls);
    } else {
        if (f.video_width != av.base_width || f.video_height != av.base_height)
            fail.add(n, "video %ux%u, av %ux%u", f.video_width, f.video_height, av.base_width, av.base_height);
        // The surface is tested for null before it is read. The check is on the pointer's
        // identity: the core must hand over the surface's own memory, not a copy.
        if (!retro.surface || f.video_data != retro.surface->pixels || !f.video_data)
            fail.add(n, "video data is not the surface's pixels");
        else if (static_cast<unsigned>(retro.surface->w) != f.video_width ||
                 static_cast<unsigned>(retro.surface->h) != f.video_height)
            fail.add(n, "surface %dx%d, video %ux%u", retro.surface->w, retro.surface->h, f.video_width,
                     f.video_height);
        // Rows must be packed without padding: 640 pixels make a pitch of 2560 bytes.
        if (f.video_pitch != size_t(f.video_width) * 4)
            fail.add(n, "pitch %zu for width %u", f.video_pitch, f.video_width);
        totals.sizes.emplace(f.video_width, f.video_height);
    }

    if (av.base_width < 256 || av.base_width > 2048 || av.base_height < 256 || av.base_height > 2048)
        fail.add(n, "base size %ux%u", av.base_width, av.base_height);
    if (av.max_width != 2048 || av.max_height != 2048)
        fail.add(n, "max size %ux%u", av.max_width, av.max_height);
    // Written as "not inside the range" so that a NaN, for which both comparisons are false, fails
    // too; the sample rate below works the same way.
    if (!(av.fps >= 5.0 && av.fps <= 1000.0))
        fail.add(n, "fps %g", av.fps);
    if (!(av.sample_rate >= 100.0 && av.sample_rate <= 96000.0))
        fail.add(n, "sample rate %g", av.sample_rate);
    if (!(std::isfinite(av.aspect_ratio) && av.aspect_ratio > 0.0f))
        fail.add(n, "aspect ratio %g", static_cast<double>(av.aspect_ratio));
    // A difference left over here would mean a change that the core has not yet taken note of at
    // the end of its frame.
    if (!same_av(av, av_prev))
        fail.add(n, "av and av_prev differ after the frame");

    // The position must be a whole pixel that stays 10 short of the right edge: on 640 x 480, x
    // runs from 0 to 630 and y from 0 to 479. The size from before the frame counts, as an edit
    // may have resized the window after the pointer moved.
    const struct nk_vec2 pos = retro.ctx.input.mouse.pos;
    if (pos.x != std::floor(pos.x) || pos.y != std::floor(pos.y) || pos.x < 0.0f ||
        pos.x > float(before.base_width) - 10.0f || pos.y < 0.0f || pos.y > float(before.base_height) - 1.0f)
        fail.add(n, "pointer (%g, %g) on %ux%u", static_cast<double>(pos.x), static_cast<double>(pos.y),
                 before.base_width, before.base_height);

    if (f.audio_batches != 1)
        fail.add(n, "%d audio batches", f.audio_batches);
    else if (f.audio_frames > 2048)
        fail.add(n, "audio batch of %zu frames", f.audio_frames);
    if (!f.audio_silent)
        fail.add(n, "audio not silent");

    if (f.other_lines != 0)
        fail.add(n, "%d unexpected log lines", f.other_lines);
    // A frame that left av alone must be quiet, with neither a command nor a change line.
    if (same_av(before, av)) {
        if (f.av_commands != 0 || f.change_lines != 0)
            fail.add(n, "nothing changed, yet %d commands and %d log lines", f.av_commands, f.change_lines);
        return;
    }
    // Several edits in one frame still have to be reported together, once. The early return keeps
    // a wrong report out of the totals.
    if (f.av_commands != 1 || f.change_lines != 1) {
        fail.add(n, "a change reported with %d commands and %d log lines", f.av_commands, f.change_lines);
        return;
    }
    // A new maximum size, frame rate or sample rate needs the full command 32; if just the base
    // size or the aspect ratio moved, 37 is enough.
    const bool system = before.max_width != av.max_width || before.max_height != av.max_height ||
                        before.fps != av.fps || before.sample_rate != av.sample_rate;
    const unsigned expected = system ? RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO : RETRO_ENVIRONMENT_SET_GEOMETRY;
    if (f.av_command != expected)
        fail.add(n, "command %u for a change that needs %u", f.av_command, expected);
    // The geometry command carries no timing, so only the leading geometry bytes are compared.
    // This relies on av starting with the same layout as retro_game_geometry.
    const size_t reported = f.av_command == RETRO_ENVIRONMENT_SET_GEOMETRY ? sizeof(retro_game_geometry) : sizeof av;
    if (memcmp(&f.av_reported, &av, reported) != 0)
        fail.add(n, "command %u carried another description than av", f.av_command);
    (f.av_command == RETRO_ENVIRONMENT_SET_GEOMETRY ? totals.geometry_commands : totals.system_av_commands)++;
}

// The host's callbacks have to be attached before retro_init, which may already use them. The same
// host serves again after unload_core.
bool load_core(SoakHost *host)
{
    soak_host_attach(host);
    retro_init();
    return retro_load_game(nullptr);
}

void unload_core()
{
    retro_unload_game();
    retro_deinit();
}

void print_summary(const Options &o, const Totals &t, const PersonStats &p, const Failures &fail, double seconds)
{
    // uint64_t is unsigned long on some platforms, while %llu needs unsigned long long.
    const auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    printf("Kelvane soak run, seed %llu\n", u(o.seed));
    printf("frames:               %llu\n", u(t.frames));
    printf("elapsed seconds:      %.1f\n", seconds);
    printf("frames per second:    %.1f\n", seconds > 0.0 ? double(t.frames) / seconds : 0.0);
    printf("changes reported:     %llu (command 32: %llu, command 37: %llu)\n",
           u(t.system_av_commands + t.geometry_commands), u(t.system_av_commands), u(t.geometry_commands));
    printf("distinct sizes seen:  %zu", t.sizes.size());
    if (!t.sizes.empty()) {
        // The minimums start at the largest unsigned value so the first size replaces them;
        // without the empty check above, that start value would be printed.
        unsigned min_w = ~0u, min_h = ~0u, max_w = 0, max_h = 0;
        for (const auto &s : t.sizes) {
            min_w = s.first < min_w ? s.first : min_w;
            min_h = s.second < min_h ? s.second : min_h;
            max_w = s.first > max_w ? s.first : max_w;
            max_h = s.second > max_h ? s.second : max_h;
        }
        printf(" (width %u..%u, height %u..%u)", min_w, max_w, min_h, max_h);
    }
    printf("\nmodes visited:       ");
    for (int m = 0; m < 3; ++m)
        if (t.frames_in_mode[m])
            printf(" %d", m);
    // Requests are counted when the person plans the clicks, changes when a frame starts in
    // another mode, so the two numbers may differ.
    printf(" (frames per mode %llu / %llu / %llu; %llu mode changes, %llu asked for through the combo)\n",
           u(t.frames_in_mode[0]), u(t.frames_in_mode[1]), u(t.frames_in_mode[2]), u(t.mode_changes),
           u(p.mode_requests));
    printf("reloads:              %llu\n", u(t.reloads));
    printf("gestures:             %llu (%llu aimed, %llu missed, %llu cut short by a mode change, %llu typed values)\n",
           u(p.gestures), u(p.aimed), u(p.missed), u(p.aborted), u(p.typed));
    printf("keyboard events:      %llu\n", u(t.key_events));
    printf("clock jumps:          %llu\n", u(t.clock_jumps));
    printf("invariant failures:   %llu\n", u(fail.count));
}

}  // namespace

// Returns 0 when every check held, 1 when one failed, and 2 when the run could not start: bad
// options, a core that does not load or widgets that were not found.
int main(int argc, char **argv)
{
    Options o;
    if (!parse_options(argc, argv, &o))
        return 2;

    SoakHost host{};
    host.clock = 1000000;
    if (!load_core(&host)) {
        fprintf(stderr, "the core did not load\n");
        return 2;
    }
    WindowMap map;
    std::string why;
    if (!window_map_learn(&map, &why)) {
        fprintf(stderr, "could not find the window's widgets: %s\n", why.c_str());
        return 2;
    }
    // Start from a fresh GUI context, as the map's clicks left their traces in it.
    unload_core();
    if (!load_core(&host)) {
        fprintf(stderr, "the core did not load again\n");
        return 2;
    }

    // Multiplying by a large odd number spreads neighbouring seeds far apart, and seed 0 still
    // gives state 1. The person gets a generator of its own, so the number of draws a gesture
    // takes does not shift the ones made here.
    Rng rng{o.seed * 0x9E3779B97F4A7C15ull + 1};
    Person person;
    person_init(&person, rng.next(), &map);
    Failures fail;
    Totals totals;
    uint64_t next_reload = static_cast<uint64_t>(rng.range(40000, 160000));
    // Kept across reloads, so a reload that puts the core back into another mode counts as a mode
    // change.
    int last_mode = inp_mousemode;
    // Wall time, for the speed figures only; the core is given host.clock, which moves by made-up
    // steps.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    for (uint64_t n = 0; n < o.frames; ++n) {
        // Built from what the last retro_run left behind, so the person reacts to the state before
        // this frame.
        const View view{&retro.ctx,
                        inp_mousemode,
                        static_cast<int>(retro.ctx.input.mouse.pos.x),
                        static_cast<int>(retro.ctx.input.mouse.pos.y),
                        av.base_width,
                        av.base_height,
                        host.clock};
        // The mode indexes an array just below, so a bad one ends the run instead of being
        // counted.
        if (view.mode < 0 || view.mode > 2) {
            fail.add(n, "mouse mode %d", view.mode);
            break;
        }
        ++totals.frames_in_mode[view.mode];
        if (view.mode != last_mode)
            ++totals.mode_changes;
        last_mode = view.mode;

        const FrameInput in = person_next_frame(&person, view);
        host.input = in.port;
        host.noise_seed = rng.next();
        // Keys go in ahead of retro_run, in the order the person listed them. The character
        // argument is 0, leaving the core just the keycode and modifiers.
        for (int k = 0; k < in.key_count; ++k)
            if (host.keyboard) {
                host.keyboard(in.keys[k].down, in.keys[k].keycode, 0, in.keys[k].modifiers);
                ++totals.key_events;
            }

        // Mostly 60 Hz with jitter; now and then two frames at once or a stall.
        retro_time_t dt = rng.chance(100) ? rng.range(0, 1000) : rng.range(16000, 17400);
        // Adds 0.1 to 30 seconds, in about one of 300 frames that permit it. Taps and holds are
        // timed by this clock, so a jump inside one would spoil the gesture.
        if (in.clock_may_jump && rng.chance(300)) {
            dt += rng.range(100000, 30000000);
            ++totals.clock_jumps;
        }
        host.clock += dt;

        // Must be copied before retro_run: check_frame tells from it whether a report was due.
        av_info before;
        memcpy(&before, &av, sizeof av);
        soak_host_begin_frame(&host);
        retro_run();
        check_frame(n, before, host.frame, fail, totals);
        ++totals.frames;

        // Reloads fall between frames, after the checks, so a frame is played and judged in one
        // life of the core.
        if (n + 1 == next_reload) {
            unload_core();
            if (!load_core(&host)) {
                fail.add(n, "the core did not load again");
                break;
            }
            // Planned steps and held buttons were meant for the window that has just gone.
            person_reset(&person);
            ++totals.reloads;
            next_reload += static_cast<uint64_t>(rng.range(40000, 160000));
        }
        // The first test also keeps a progress of 0 from being used as a divisor.
        if (o.progress && (n + 1) % o.progress == 0) {
            const double s = elapsed();
            fprintf(stderr, "soak: %llu frames, %.0f s, %.0f frames/s, %zu sizes, %llu changes, %llu failures\n",
                    static_cast<unsigned long long>(n + 1), s, double(n + 1) / s, totals.sizes.size(),
                    static_cast<unsigned long long>(totals.system_av_commands + totals.geometry_commands),
                    static_cast<unsigned long long>(fail.count));
        }
    }

    // Taken before unloading, so the frame rate covers the loop alone.
    const double seconds = elapsed();
    unload_core();
    print_summary(o, totals, person.stats, fail, seconds);
    return fail.count == 0 ? 0 : 1;
}
