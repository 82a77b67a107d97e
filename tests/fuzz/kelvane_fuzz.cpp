// libFuzzer target over the whole host interface. Each input is a script of
// host actions (host_script.h): entry point calls in the orders the libretro
// API allows, keyboard events between frames, the answers to every input
// query and environment command, and the clock. The host checks what it
// receives as a strict frontend would: commands only where the core may send
// them, and every frame, audio batch and description within its ranges.
// Each input ends with the core unloaded and deinitialised, so the leak check
// after each input sees everything the session made released, and starts
// from the core's statics as they are when the library is loaded: the
// settings, the mouse mode and the touchpad outlive a load on purpose, and
// carried from one input to the next they would make a crash depend on the
// inputs run before it.
//
// A saved input runs the same way every time (fuzz_determinism.h): the
// core's own clock is the script's, the word fill is picked from the input,
// the stack is filled with one pattern before each input, and the process
// runs without address-space randomisation.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/retro_api.h"
#include "fuzz_determinism.h"
#include "host_script.h"
#include "render/shapes.h"

// The core's writable statics (state_sections.h).
extern "C" char __start_kelvane_data[], __stop_kelvane_data[], __start_kelvane_bss[], __stop_kelvane_bss[];

using namespace host_script;

namespace {

// Copies through ASan's redzones between the globals, which ordinary code
// may not touch.
__attribute__((no_sanitize("address"))) void copy_bytes(char *to, const char *from, size_t n)
{
    volatile char *t = to;
    for (size_t i = 0; i < n; ++i)
        t[i] = from[i];
}

struct Section {
    char *start;
    char *stop;
    char *saved;

    size_t size() const { return static_cast<size_t>(stop - start); }
    void save()
    {
        saved = static_cast<char *>(malloc(size() ? size() : 1));
        copy_bytes(saved, start, size());
    }
    void restore() const { copy_bytes(start, saved, size()); }
};

Section core_data{__start_kelvane_data, __stop_kelvane_data, nullptr};
Section core_bss{__start_kelvane_bss, __stop_kelvane_bss, nullptr};

// Puts the core's statics back as they were before the first input. Every
// input ends with retro_deinit and the polygon buffer released, so they own
// no memory then.
void reload_core_state(void)
{
    if (!core_data.saved) {
        core_data.save();
        core_bss.save();
        return;
    }
    core_data.restore();
    core_bss.restore();
}

// The core keeps the buffer for good; released here, within the input that
// made it, libFuzzer sees as many frees as allocations and has no leak to
// look for.
void release_polygon_buffer(void)
{
    free(gfx::gfxPrimitivesPolyIntsGlobal);
    gfx::gfxPrimitivesPolyIntsGlobal = nullptr;
    gfx::gfxPrimitivesPolyAllocatedGlobal = 0;
}

#define HOST_CHECK(cond)                                                                            \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            fprintf(stderr, "host check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);          \
            abort();                                                                                \
        }                                                                                           \
    } while (0)

// Frames are the slow part; a script stops running frames after this many.
constexpr unsigned MAX_RUNS = 64;

struct Reader {
    const uint8_t *p;
    size_t n;

    bool empty() const { return n == 0; }
    uint8_t u8()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    uint16_t u16()
    {
        const unsigned lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    int64_t i64()
    {
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u |= static_cast<uint64_t>(u8()) << (8 * i);
        int64_t v;
        memcpy(&v, &u, sizeof v);
        return v;
    }
    int16_t answer()
    {
        const uint8_t c = u8();
        return c < 128 ? INTERESTING[c % 16] : static_cast<int16_t>(u16());
    }
};

// Where the libretro API has the host and the core.
enum class Stage { Fresh, Started, Running, LoadFailed, Unloaded, Ended };

// The entry point the host is inside, for the commands each may send.
enum class Inside { Nothing, SetEnvironment, Init, Load, Run };

struct Host {
    Reader in;
    Stage stage;
    Inside inside;
    uint16_t refusals;
    retro_time_t clock;
    retro_keyboard_event_t keyboard;
    unsigned runs;

    // This frame's answers to the input queries.
    int16_t listed[15];
    unsigned listed_count;
    unsigned queries;
    unsigned polls;
    Fill fill;

    unsigned video_calls;
    unsigned audio_calls;
    unsigned video_width;
    unsigned video_height;
};

Host host;

// KELVANE_FUZZ_TRACE=1 prints what a script does, to read a crashing input.
bool tracing;

#define TRACE(...)                                                                                  \
    do {                                                                                            \
        if (tracing)                                                                                \
            fprintf(stderr, __VA_ARGS__);                                                           \
    } while (0)

bool refused(unsigned cmd)
{
    for (unsigned i = 0; i < 10; ++i)
        if (ENV_COMMANDS[i] == cmd)
            return (host.refusals >> i) & 1;
    HOST_CHECK(!"a command the core does not send");
    return true;
}

void check_geometry(const retro_game_geometry &g)
{
    HOST_CHECK(g.base_width >= 256 && g.base_width <= 2048);
    HOST_CHECK(g.base_height >= 256 && g.base_height <= 2048);
    HOST_CHECK(g.max_width == 2048 && g.max_height == 2048);
    HOST_CHECK(std::isfinite(g.aspect_ratio) && g.aspect_ratio > 0.0f);
}

void check_av(const retro_system_av_info &av)
{
    check_geometry(av.geometry);
    HOST_CHECK(av.timing.fps >= 5.0 && av.timing.fps <= 1000.0);
    HOST_CHECK(av.timing.sample_rate >= 100.0 && av.timing.sample_rate <= 96000.0);
}

void host_log(enum retro_log_level level, const char *fmt, ...)
{
    HOST_CHECK(level == RETRO_LOG_INFO || level == RETRO_LOG_ERROR);
    char line[512];
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    HOST_CHECK(n > 0 && line[n < 511 ? n - 1 : 510] == '\n');
}

retro_time_t host_clock(void)
{
    HOST_CHECK(host.inside == Inside::Run);
    return host.clock;
}

bool host_environment(unsigned cmd, void *data)
{
    HOST_CHECK(data != nullptr);
    const bool refuse = refused(cmd);
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        HOST_CHECK(host.inside == Inside::SetEnvironment);
        HOST_CHECK(*static_cast<const bool *>(data));
        break;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        HOST_CHECK(host.inside == Inside::Init);
        if (!refuse)
            static_cast<retro_log_callback *>(data)->log = (host.refusals & LOG_WITHOUT_FUNCTION) ? nullptr : host_log;
        break;
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE:
        HOST_CHECK(host.inside == Inside::Init);
        if (!refuse) {
            auto *perf = static_cast<retro_perf_callback *>(data);
            memset(perf, 0, sizeof *perf);
            perf->get_time_usec = (host.refusals & PERF_WITHOUT_CLOCK) ? nullptr : host_clock;
        }
        break;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        HOST_CHECK(host.inside == Inside::Init);
        HOST_CHECK(static_cast<const retro_keyboard_callback *>(data)->callback != nullptr);
        host.keyboard = refuse ? nullptr : static_cast<const retro_keyboard_callback *>(data)->callback;
        break;
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: {
        HOST_CHECK(host.inside == Inside::Init);
        const auto *ports = static_cast<const retro_controller_info *>(data);
        unsigned p = 0;
        for (; ports[p].types || ports[p].num_types; ++p) {
            HOST_CHECK(p < 8);
            for (unsigned t = 0; t < ports[p].num_types; ++t)
                HOST_CHECK(strlen(ports[p].types[t].desc) > 0);
        }
        break;
    }
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS: {
        // The table may live only for this call, so it is read here.
        HOST_CHECK(host.inside == Inside::Init);
        const auto *rows = static_cast<const retro_input_descriptor *>(data);
        unsigned r = 0;
        for (; rows[r].description; ++r) {
            HOST_CHECK(r < 64);
            HOST_CHECK(rows[r].port == 0 && rows[r].device <= 6 && strlen(rows[r].description) > 0);
        }
        break;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        HOST_CHECK(host.inside == Inside::Load);
        HOST_CHECK(*static_cast<const unsigned *>(data) == RETRO_PIXEL_FORMAT_XRGB8888);
        break;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        HOST_CHECK(host.inside == Inside::Run);
        if (!refuse)
            *static_cast<bool *>(data) = true;
        break;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
        HOST_CHECK(host.inside == Inside::Run);
        check_av(*static_cast<const retro_system_av_info *>(data));
        break;
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        HOST_CHECK(host.inside == Inside::Run);
        check_geometry(*static_cast<const retro_game_geometry *>(data));
        break;
    }
    return !refuse;
}

void host_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    HOST_CHECK(host.inside == Inside::Run);
    HOST_CHECK(data != nullptr);
    HOST_CHECK(width >= 256 && width <= 2048 && height >= 256 && height <= 2048);
    HOST_CHECK(pitch == static_cast<size_t>(width) * 4);
    // The first and the last pixel: ASan objects if the block is smaller.
    const auto *pixels = static_cast<const volatile uint32_t *>(data);
    (void)pixels[0];
    (void)pixels[static_cast<size_t>(width) * height - 1];
    ++host.video_calls;
    host.video_width = width;
    host.video_height = height;
}

size_t host_audio(const int16_t *data, size_t frames)
{
    HOST_CHECK(host.inside == Inside::Run);
    HOST_CHECK(frames <= 2048);
    for (size_t i = 0; i < frames * 2; ++i)
        HOST_CHECK(data[i] == 0);
    ++host.audio_calls;
    return frames;
}

void host_audio_sample(int16_t, int16_t) { HOST_CHECK(!"the core sends audio in batches"); }
// One poll per frame, before the first query: strict hosts refresh input only there.
void host_poll(void)
{
    HOST_CHECK(host.inside == Inside::Run);
    HOST_CHECK(host.queries == 0);
    ++host.polls;
}

int16_t host_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    HOST_CHECK(host.inside == Inside::Run);
    HOST_CHECK(port < 4 && device >= RETRO_DEVICE_JOYPAD && device <= RETRO_DEVICE_POINTER && index < 10);
    HOST_CHECK(id < 512);
    HOST_CHECK(host.polls == 1);
    const unsigned q = host.queries++;
    if (q < host.listed_count)
        return host.listed[q];
    switch (host.fill) {
    case FILL_REPEAT:
        return host.listed_count ? host.listed[q % host.listed_count] : 0;
    case FILL_ONE:
        return 1;
    case FILL_STREAM:
        return host.in.answer();
    default:
        return 0;
    }
}

void set_callbacks(void)
{
    host.inside = Inside::SetEnvironment;
    retro_set_environment(host_environment);
    host.inside = Inside::Nothing;
    retro_set_video_refresh(host_video);
    retro_set_audio_sample(host_audio_sample);
    retro_set_audio_sample_batch(host_audio);
    retro_set_input_poll(host_poll);
    retro_set_input_state(host_input);
}

bool started() { return host.stage != Stage::Fresh && host.stage != Stage::Ended; }

void run_frame(void)
{
    const uint8_t flags = host.in.u8();
    switch (flags >> 6) {
    case CLOCK_ZERO:
        host.clock = 0;
        break;
    case CLOCK_STEP:
        // Steps wrap at the ends of the range, like the clock they stand for.
        host.clock = static_cast<retro_time_t>(static_cast<uint64_t>(host.clock) +
                                               static_cast<uint64_t>(static_cast<int16_t>(host.in.u16()) * 1000));
        break;
    case CLOCK_SET:
        host.clock = host.in.i64();
        break;
    }
    host.listed_count = flags & 15;
    for (unsigned i = 0; i < host.listed_count; ++i)
        host.listed[i] = host.in.answer();
    host.fill = static_cast<Fill>((flags >> 4) & 3);

    if (host.stage != Stage::Running || host.runs >= MAX_RUNS)
        return;
    ++host.runs;
    host.queries = 0;
    host.polls = 0;
    host.video_calls = 0;
    host.audio_calls = 0;
    host.inside = Inside::Run;
    retro_run();
    host.inside = Inside::Nothing;
    // Every frame is handed over, at the size the core describes.
    HOST_CHECK(host.video_calls == 1 && host.audio_calls == 1 && host.polls == 1);
    retro_system_av_info av;
    retro_get_system_av_info(&av);
    check_av(av);
    HOST_CHECK(av.geometry.base_width == host.video_width && av.geometry.base_height == host.video_height);
    TRACE("run %u: %ux%u @ %.3f Hz, %.0f Hz, AR %.5f, %u queries\n", host.runs, host.video_width, host.video_height,
          av.timing.fps, av.timing.sample_rate, static_cast<double>(av.geometry.aspect_ratio), host.queries);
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
    host.inside = Inside::Load;
    const bool loaded = retro_load_game(with_game ? &game : nullptr);
    host.inside = Inside::Nothing;
    host.stage = loaded ? Stage::Running : Stage::LoadFailed;
    TRACE("load: %s\n", loaded ? "true" : "false");
    // Only a refused pixel format can fail a load that has its memory.
    HOST_CHECK(loaded == !refused(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT));
    if (loaded) {
        retro_system_av_info av;
        retro_get_system_av_info(&av);
        check_av(av);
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
                check_av(av);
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
            host.inside = Inside::Init;
            retro_init();
            host.inside = Inside::Nothing;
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
retro_time_t cpu_features_get_time_usec(void) { return host.clock; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) { return fuzz_determinism::start(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tracing = getenv("KELVANE_FUZZ_TRACE") != nullptr;
    reload_core_state();
    fuzz_determinism::pick_fill_path(size);
    fuzz_determinism::scrub_stack();
    host = Host{};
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
    release_polygon_buffer();
    return 0;
}
