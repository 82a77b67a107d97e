// libFuzzer target over the whole host interface. Each input is a script of
// host actions (host_script.h): entry point calls in the orders the libretro
// API allows, keyboard events between frames, the answers to every input
// query and environment command, and the clock. The host checks what it
// receives as a strict frontend would: commands only where the core may send
// them, and every frame, audio batch and description within its ranges.
// Each input ends with the core unloaded and deinitialised, so the leak check
// after each input sees everything the session made released, and starts
// from the core's statics as they are when the library is loaded
// (core_statics.h).
//
// A saved input runs the same way every time (fuzz_determinism.h): the
// core's own clock is the script's, the word fill is picked from the input,
// the stack is filled with one pattern before each input, and the process
// runs without address-space randomisation.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/retro_api.h"
#include "core_statics.h"
#include "frame_contract.h"
#include "fuzz_determinism.h"
#include "host_script.h"

using namespace host_script;
using frame_contract::Inside;
using frame_contract::session;

namespace {

// Frames are the slow part; a script stops running frames after this many.
constexpr unsigned MAX_RUNS = 64;

using script_bytes::Reader;

int16_t answer(Reader &in)
{
    const uint8_t c = in.u8();
    return c < 128 ? INTERESTING[c % 16] : static_cast<int16_t>(in.u16());
}

// Where the libretro API has the host and the core.
enum class Stage { Fresh, Started, Running, LoadFailed, Unloaded, Ended };

struct Host {
    Reader in;
    Stage stage;
    uint16_t refusals;
    retro_keyboard_event_t keyboard;
    unsigned runs;

    // This frame's answers to the input queries.
    int16_t listed[15];
    unsigned listed_count;
    Fill fill;
};

Host host;

bool refused(unsigned cmd)
{
    for (unsigned i = 0; i < 10; ++i)
        if (ENV_COMMANDS[i] == cmd)
            return (host.refusals >> i) & 1;
    HOST_CHECK(!"a command the core does not send");
    return true;
}

bool host_environment(unsigned cmd, void *data)
{
    frame_contract::check_command(cmd, data);
    const bool refuse = refused(cmd);
    if (refuse) {
        if (cmd == RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK)
            host.keyboard = nullptr;
        return false;
    }
    const frame_contract::Answers answers = {
        (host.refusals & LOG_WITHOUT_FUNCTION) ? nullptr : frame_contract::host_log,
        (host.refusals & PERF_WITHOUT_CLOCK) ? nullptr : frame_contract::clock,
        true,
        &host.keyboard,
    };
    frame_contract::answer_command(cmd, data, answers);
    return true;
}

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    const unsigned q = frame_contract::query(port, device, index, id);
    if (q < host.listed_count)
        return host.listed[q];
    switch (host.fill) {
    case FILL_REPEAT:
        return host.listed_count ? host.listed[q % host.listed_count] : 0;
    case FILL_ONE:
        return 1;
    case FILL_STREAM:
        return answer(host.in);
    default:
        return 0;
    }
}

void set_callbacks(void) { frame_contract::set_callbacks(host_environment, host_input); }

bool started() { return host.stage != Stage::Fresh && host.stage != Stage::Ended; }

void run_frame(void)
{
    const uint8_t flags = host.in.u8();
    switch (flags >> 6) {
    case CLOCK_ZERO:
        session.clock = 0;
        break;
    case CLOCK_STEP:
        // Steps wrap at the ends of the range, like the clock they stand for.
        session.clock = static_cast<retro_time_t>(static_cast<uint64_t>(session.clock) +
                                               static_cast<uint64_t>(static_cast<int16_t>(host.in.u16()) * 1000));
        break;
    case CLOCK_SET:
        session.clock = host.in.i64();
        break;
    }
    host.listed_count = flags & 15;
    for (unsigned i = 0; i < host.listed_count; ++i)
        host.listed[i] = answer(host.in);
    host.fill = static_cast<Fill>((flags >> 4) & 3);

    if (host.stage != Stage::Running || host.runs >= MAX_RUNS)
        return;
    ++host.runs;
    const retro_system_av_info av = frame_contract::run();
    TRACE("run %u: %ux%u @ %.3f Hz, %.0f Hz, AR %.5f, %u queries\n", host.runs, session.frame.video_width,
          session.frame.video_height, av.timing.fps, av.timing.sample_rate, static_cast<double>(av.geometry.aspect_ratio),
          session.frame.queries);
}

void key_event(void)
{
    const uint8_t flags = host.in.u8();
    const unsigned code = (flags & 2) ? host.in.u16() : KEYS[host.in.u8() % 32];
    const uint32_t character = host.in.u8();
    const uint16_t modifiers = host.in.u8();
    if (started() && host.keyboard) {
        TRACE("key %s %u\n", (flags & 1) ? "down" : "up", code);
        host.keyboard((flags & 1) != 0, code, character, modifiers);
    }
}

void constant_calls(void)
{
    const uint8_t which = host.in.u8();
    const uint8_t a = host.in.u8();
    const uint8_t b = host.in.u8();
    char state[16] = {};
    switch (which % 10) {
    case 0: {
        retro_system_info info;
        retro_get_system_info(&info);
        HOST_CHECK(strcmp(info.library_name, "Kelvane") == 0 && strcmp(info.library_version, "0.1") == 0);
        HOST_CHECK(!info.valid_extensions && !info.need_fullpath && info.block_extract);
        break;
    }
    case 1:
        HOST_CHECK(retro_api_version() == RETRO_API_VERSION && retro_get_region() == RETRO_REGION_NTSC);
        break;
    case 2:
        HOST_CHECK(retro_serialize_size() == 0);
        HOST_CHECK(!retro_serialize(state, a % sizeof state));
        HOST_CHECK(!retro_unserialize(state, b % sizeof state));
        break;
    case 3:
        HOST_CHECK(retro_get_memory_data(a) == nullptr && retro_get_memory_size(a) == 0);
        break;
    case 4:
        retro_cheat_reset();
        retro_cheat_set(a, b & 1, "00000000");
        break;
    case 5:
        if (host.stage == Stage::Running)
            retro_reset();
        break;
    case 6:
        if (started())
            retro_set_controller_port_device(a % 4, b);
        break;
    case 7:
        if (host.stage == Stage::Started || host.stage == Stage::Unloaded) {
            retro_game_info game{"content.bin", state, sizeof state, nullptr};
            HOST_CHECK(!retro_load_game_special(a, &game, 1));
        }
        break;
    default:
        break;
    }
}

void load_game(void)
{
    const bool with_game = host.in.u8() & 1;
    if (host.stage != Stage::Started && host.stage != Stage::LoadFailed && host.stage != Stage::Unloaded)
        return;
    static const char content[4] = {'K', 'V', 'N', 0};
    retro_game_info game{"/nonexistent/content.bin", content, sizeof content, nullptr};
    session.inside = Inside::Load;
    const bool loaded = retro_load_game(with_game ? &game : nullptr);
    session.inside = Inside::Nothing;
    host.stage = loaded ? Stage::Running : Stage::LoadFailed;
    TRACE("load: %s\n", loaded ? "true" : "false");
    // Only a refused pixel format can fail a load that has its memory.
    HOST_CHECK(loaded == !refused(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT));
    if (loaded) {
        retro_system_av_info av;
        retro_get_system_av_info(&av);
        frame_contract::check_av(av);
        HOST_CHECK(av.geometry.base_width == 640 && av.geometry.base_height == 480);
    }
}

void deinit(void)
{
    TRACE("deinit\n");
    retro_deinit();
    host.keyboard = nullptr;
    host.stage = Stage::Ended;
}

void step(void)
{
    switch (host.in.u8() % OP_COUNT) {
    case OP_RUN:
        run_frame();
        break;
    case OP_KEY:
        key_event();
        break;
    case OP_ANSWERS:
        host.refusals = host.in.u16();
        break;
    case OP_AV_INFO:
        if (host.stage == Stage::Running || host.stage == Stage::Unloaded) {
            retro_system_av_info av;
            retro_get_system_av_info(&av);
            if (host.stage == Stage::Running)
                frame_contract::check_av(av);
        }
        break;
    case OP_CALLS:
        constant_calls();
        break;
    case OP_UNLOAD:
        if (host.stage == Stage::Running) {
            TRACE("unload\n");
            retro_unload_game();
            host.stage = Stage::Unloaded;
        }
        break;
    case OP_LOAD:
        load_game();
        break;
    case OP_DEINIT:
        if (host.stage == Stage::Started || host.stage == Stage::LoadFailed || host.stage == Stage::Unloaded)
            deinit();
        break;
    case OP_INIT:
        if (host.stage == Stage::Fresh || host.stage == Stage::Ended) {
            TRACE("init, refusing %#x\n", host.refusals);
            session.inside = Inside::Init;
            retro_init();
            session.inside = Inside::Nothing;
            host.stage = Stage::Started;
        }
        break;
    case OP_SET_ENVIRONMENT:
        if (host.stage == Stage::Fresh || host.stage == Stage::Ended)
            set_callbacks();
        break;
    }
}

}  // namespace

// Without a frontend clock the core reads this one: the script's, so the
// touchpad's timers do not follow the machine's.
retro_time_t cpu_features_get_time_usec(void) { return session.clock; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) { return fuzz_determinism::start(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    frame_contract::tracing = getenv("KELVANE_FUZZ_TRACE") != nullptr;
    fuzz_determinism::start_input(size);
    host = Host{};
    session = frame_contract::Session{};
    host.in = Reader{data, size};
    host.stage = Stage::Fresh;
    set_callbacks();
    while (!host.in.empty())
        step();
    if (host.stage == Stage::Running) {
        retro_unload_game();
        host.stage = Stage::Unloaded;
    }
    if (started())
        deinit();
    core_statics::release_polygon_buffer();
    return 0;
}
