/*
 * Plays a parsed script against a libretro core and traces the calls, answers, frames and input on
 * the way. run_session hands commands one at a time to execute, which moves the core through the
 * stages Closed, Started and Loaded, while the core calls back into the host_ functions. The two
 * sides meet in one Session: commands set inputs, clock and refusals, and callbacks read these and
 * store the picture, frame size and log lines that later commands use. `active` must be set before
 * the core is called, as check_api_version and run_session both do. Pending keys are delivered
 * before an unload or deinit, since their callback belongs to the core.
 */
#include "host/session.h"

#include <cstdarg>
#include <cstring>

#include "host/platform.h"
#include "host/png_writer.h"

namespace {

// libretro callbacks carry no user pointer, so they reach the session here.
Session *active = nullptr;

constexpr unsigned joypad_mask_id = 256;           // all joypad buttons as one bit field
constexpr size_t list_limit = 4096;                 // rows read from a core's list before giving up
// A marker value, not an address: host_video has to test for it before it reads any pixels.
const void *const hw_frame = reinterpret_cast<const void *>(-1);  // frame rendered by the GPU

const char *bool_word(bool value) { return value ? "true" : "false"; }

// The trace prints the number next to this name, so a command that falls to the default can still
// be told apart. A new case in host_environment needs its name here as well.
const char *env_name(unsigned cmd)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: return "SET_PIXEL_FORMAT";
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS: return "SET_INPUT_DESCRIPTORS";
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK: return "SET_KEYBOARD_CALLBACK";
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE: return "GET_VARIABLE_UPDATE";
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME: return "SET_SUPPORT_NO_GAME";
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE: return "GET_LOG_INTERFACE";
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE: return "GET_PERF_INTERFACE";
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY: return "GET_SAVE_DIRECTORY";
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS: return "GET_INPUT_BITMASKS";
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO: return "SET_SYSTEM_AV_INFO";
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: return "SET_CONTROLLER_INFO";
    case RETRO_ENVIRONMENT_SET_GEOMETRY: return "SET_GEOMETRY";
    default: return "UNKNOWN";
    }
}

const char *pixel_format_name(unsigned format)
{
    switch (format) {
    case RETRO_PIXEL_FORMAT_0RGB1555: return "0RGB1555";
    case RETRO_PIXEL_FORMAT_XRGB8888: return "XRGB8888";
    case RETRO_PIXEL_FORMAT_RGB565: return "RGB565";
    default: return "unknown";
    }
}

std::string geometry_text(const retro_game_geometry &g)
{
    return "base=" + std::to_string(g.base_width) + "x" + std::to_string(g.base_height) +
           " max=" + std::to_string(g.max_width) + "x" + std::to_string(g.max_height) +
           " aspect=" + float_text(g.aspect_ratio);
}

// Shared by the answer to SET_SYSTEM_AV_INFO and by trace_av_info, so both print the same fields
// in the same form and can be compared in a trace.
std::string av_text(const retro_system_av_info &av)
{
    return geometry_text(av.geometry) + " fps=" + double_text(av.timing.fps) +
           " sample_rate=" + double_text(av.timing.sample_rate);
}

// ---- the clock and the rest of the performance interface -------------------

retro_time_t host_time_usec(void)
{
    Session &s = *active;
    // Counted before the value is chosen, so a read answered with the ClockZero zero still shows
    // up in run_frame's "clock reads" line.
    ++s.clock_reads;
    if (has_fault(s, Fault::ClockZero))
        return 0;
    // The scripted clock moves through the clock commands and by clock_auto after a frame, so
    // without realtime two reads within one retro_run give the same time.
    return s.realtime ? platform_now_usec() : s.clock;
}

// Takes s.clock directly, so a call here neither adds to clock_reads nor passes through the
// ClockZero and realtime choices of host_time_usec.
retro_perf_tick_t host_perf_counter(void) { return static_cast<retro_perf_tick_t>(active->clock); }
uint64_t host_cpu_features(void) { return 0; }
void host_perf_log(void) {}
void host_perf_register(retro_perf_counter *counter)
{
    if (counter)
        counter->registered = true;
}
void host_perf_start(retro_perf_counter *counter)
{
    if (counter) {
        counter->call_cnt++;
        counter->start = host_perf_counter();
    }
}
// Adds the ticks since the last start to the total. As the ticks are the scripted clock, a start
// and stop inside one frame add 0, while a start in one frame and a stop in the next add
// clock_auto, say 16667.
void host_perf_stop(retro_perf_counter *counter)
{
    if (counter)
        counter->total += host_perf_counter() - counter->start;
}

// ---- log ------------------------------------------------------------------

void host_log(enum retro_log_level level, const char *fmt, ...)
{
    // A null format has no text to keep, so it is traced but cannot end a wait.
    if (!fmt) {
        trace_line(active->trace, "log %d null", static_cast<int>(level));
        return;
    }
    std::string text;
    va_list args;
    va_start(args, fmt);
    format_text(text, fmt, args);
    va_end(args);
    // These stored lines are what Op::Wait searches. The cap bounds memory when a script never
    // waits: from 10000 stored lines on, new ones are traced but not kept until a wait has removed
    // some.
    if (active->log_since_wait.size() < 10000)
        active->log_since_wait.push_back(text);
    trace_line(active->trace, "log %d %s", static_cast<int>(level), quoted(text.c_str()).c_str());
}

// ---- environment ------------------------------------------------------------

bool refuse(unsigned cmd, const std::string &payload)
{
    trace_line(active->trace, "env %u %s%s -> false refused", cmd, env_name(cmd), payload.c_str());
    return false;
}

// Traces the answer and returns it, so a case can do both in one return statement. `note` follows
// the result and is used before the call ends, so it may point into a temporary string.
bool answer(unsigned cmd, const std::string &payload, bool result, const char *note = "")
{
    trace_line(active->trace, "env %u %s%s -> %s%s", cmd, env_name(cmd), payload.c_str(), bool_word(result), note);
    return result;
}

void trace_controllers(const retro_controller_info *ports, size_t count)
{
    for (size_t p = 0; p < count; ++p) {
        const retro_controller_info &port = ports[p];
        if (port.num_types == 0)
            trace_line(active->trace, "  controller port=%zu types=0", p);
        // The test of port.types keeps a row with a count but no table from being read through
        // null.
        for (unsigned t = 0; t < port.num_types && port.types; ++t) {
            const retro_controller_description &d = port.types[t];
            // A device id holds its base device in the low 8 bits and, for a subclass, the
            // subclass number plus one above them. Id 513 (0x201) gives base 1 and sub 2, traced
            // as subclass=1; id 1 gives sub 0 and is a plain device.
            const unsigned base = d.id & ((1u << RETRO_DEVICE_TYPE_SHIFT) - 1);
            const unsigned sub = d.id >> RETRO_DEVICE_TYPE_SHIFT;
            if (sub)
                trace_line(active->trace, "  controller port=%zu type=%u desc=%s id=%u device=%u subclass=%u", p, t,
                           quoted(d.desc).c_str(), d.id, base, sub - 1);
            else
                trace_line(active->trace, "  controller port=%zu type=%u desc=%s id=%u device=%u", p, t,
                           quoted(d.desc).c_str(), d.id, base);
        }
    }
}

// The core's requests to the host. Cases that need `data` test it for null first, so null is
// traced as such even for a refused command. A refused command leaves the session unchanged, but
// its payload is still traced, so the trace shows what the core asked for.
bool host_environment(unsigned cmd, void *data)
{
    Session &s = *active;
    const bool refused = s.refused.count(cmd) != 0;

    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME: {
        if (!data)
            return answer(cmd, " data=null", false);
        const std::string payload = std::string(" value=") + (*static_cast<const bool *>(data) ? "1" : "0");
        return refused ? refuse(cmd, payload) : answer(cmd, payload, true);
    }
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE: {
        if (!data)
            return answer(cmd, " data=null", false);
        if (refused)
            return refuse(cmd, "");
        static_cast<retro_log_callback *>(data)->log = host_log;
        return answer(cmd, "", true);
    }
    case RETRO_ENVIRONMENT_GET_PERF_INTERFACE: {
        if (!data)
            return answer(cmd, " data=null", false);
        // perf_null is set by a Refuse command with its flag, together with the entry in
        // `refused`. It turns the refusal into a true answer whose get_time_usec is null, which
        // lets a script test a core that uses the clock without checking the pointer.
        if (refused && !s.perf_null)
            return refuse(cmd, "");
        retro_perf_callback &perf = *static_cast<retro_perf_callback *>(data);
        perf.get_time_usec = s.perf_null ? nullptr : host_time_usec;
        perf.get_cpu_features = host_cpu_features;
        perf.get_perf_counter = host_perf_counter;
        perf.perf_register = host_perf_register;
        perf.perf_start = host_perf_start;
        perf.perf_stop = host_perf_stop;
        perf.perf_log = host_perf_log;
        return answer(cmd, "", true, s.perf_null ? " get_time_usec=null" : " get_time_usec=host");
    }
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK: {
        if (!data)
            return answer(cmd, " data=null", false);
        const retro_keyboard_event_t fn = static_cast<const retro_keyboard_callback *>(data)->callback;
        const std::string payload = fn ? " callback=set" : " callback=null";
        if (refused)
            return refuse(cmd, payload);
        // Stored for later Key commands. Null is accepted and traced as true; keys made while it
        // is null are dropped by execute. Keys already waiting carry their own copy of the old
        // pointer.
        s.keyboard = fn;
        return answer(cmd, payload, true);
    }
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: {
        if (!data)
            return answer(cmd, " data=null", false);
        const auto *ports = static_cast<const retro_controller_info *>(data);
        size_t count = 0;
        // The list has no length: a row with null `types` ends it. The limit stops the scan if
        // that row never comes, and the warning below then says so.
        while (count < list_limit && ports[count].types)
            ++count;
        // Answered before the rows are traced so that the indented rows follow their env line. The
        // rows are listed for a refused command too.
        const bool ok = refused ? refuse(cmd, " ports=" + std::to_string(count))
                                : answer(cmd, " ports=" + std::to_string(count), true);
        trace_controllers(ports, count);
        if (count == list_limit)
            trace_line(s.trace, "warn env 35: no end of list after %zu ports", list_limit);
        return ok;
    }
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS: {
        if (!data)
            return answer(cmd, " data=null", false);
        const auto *rows = static_cast<const retro_input_descriptor *>(data);
        size_t count = 0;
        // Here a null description marks the end of the list, again with the limit as a stop.
        while (count < list_limit && rows[count].description)
            ++count;
        const bool ok = refused ? refuse(cmd, " rows=" + std::to_string(count))
                                : answer(cmd, " rows=" + std::to_string(count), true);
        for (size_t i = 0; i < count; ++i)
            trace_line(s.trace, "  descriptor port=%u device=%u index=%u id=%u desc=%s", rows[i].port,
                       rows[i].device, rows[i].index, rows[i].id, quoted(rows[i].description).c_str());
        if (count == list_limit)
            trace_line(s.trace, "warn env 11: no end of list after %zu rows", list_limit);
        return ok;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: {
        if (!data)
            return answer(cmd, " data=null", false);
        const unsigned format = *static_cast<const unsigned *>(data);
        const std::string payload = " format=" + std::to_string(format) + " " + pixel_format_name(format);
        if (refused)
            return refuse(cmd, payload);
        // Just XRGB8888 is taken, the format save_png can write. For another one the core gets
        // false and s.pixel_format keeps its value, so host_video goes on measuring rows by the
        // earlier format.
        if (format != RETRO_PIXEL_FORMAT_XRGB8888)
            return answer(cmd, payload, false, " unsupported");
        s.pixel_format = format;
        return answer(cmd, payload, true);
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE: {
        if (!data)
            return answer(cmd, " data=null", false);
        if (refused)
            return refuse(cmd, "");
        // The host offers no core options, so the normal answer is true with "nothing changed".
        // UpdatedAlways reports a change at each query, which makes a core read its options again
        // and again.
        const bool updated = has_fault(s, Fault::UpdatedAlways);
        *static_cast<bool *>(data) = updated;
        return answer(cmd, "", true, updated ? " updated=1" : " updated=0");
    }
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO: {
        if (!data)
            return answer(cmd, " data=null", false);
        const auto &av = *static_cast<const retro_system_av_info *>(data);
        const std::string payload = " " + av_text(av);
        if (refused)
            return refuse(cmd, payload);
        // Replaces size limits and timing together: host_video checks later frames against the new
        // maximum and pace_frame uses the new fps from the next frame on. The size that Point
        // works with changes when the next frame arrives.
        s.av = av;
        s.have_av = true;
        return answer(cmd, payload, true);
    }
    case RETRO_ENVIRONMENT_SET_GEOMETRY: {
        if (!data)
            return answer(cmd, " data=null", false);
        const auto &g = *static_cast<const retro_game_geometry *>(data);
        const std::string payload = " " + geometry_text(g);
        // The RefuseGeometry fault is traced just like a refusal from the script, and s.av stays
        // as it was.
        if (refused || has_fault(s, Fault::RefuseGeometry))
            return refuse(cmd, payload);
        // The maximum size is fixed by the last 32 or load; only these change.
        s.av.geometry.base_width = g.base_width;
        s.av.geometry.base_height = g.base_height;
        s.av.geometry.aspect_ratio = g.aspect_ratio;
        return answer(cmd, payload, true);
    }
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        // Joypad id 256 is always the mask here (host_input_state).
        if (refused)
            return refuse(cmd, "");
        // Null data is accepted here, unlike in the other named cases: the return value alone
        // tells the core that masks work.
        if (data)
            *static_cast<bool *>(data) = true;
        return answer(cmd, "", true);
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY: {
        if (!data)
            return answer(cmd, " data=null", false);
        // Without a configured directory the command counts as refused. Otherwise the core
        // receives a pointer into s.save_dir, so that string must not be changed while the core
        // may still use it.
        if (refused || s.save_dir.empty())
            return refuse(cmd, "");
        *static_cast<const char **>(data) = s.save_dir.c_str();
        return answer(cmd, "", true, (" dir=" + quoted(s.save_dir.c_str())).c_str());
    }
    // The layout behind `data` is not known for these commands, so it is neither read nor written.
    default:
        return refused ? refuse(cmd, "") : answer(cmd, "", false);
    }
}

// ---- video, audio, input ------------------------------------------------------

void host_video(const void *data, unsigned width, unsigned height, size_t pitch)
{
    Session &s = *active;
    s.frame_width = width;
    s.frame_height = height;
    // Null means the core repeats the previous frame. s.last is left alone, so a PNG saved now
    // shows the earlier picture and is traced with that picture's frame number.
    if (!data) {
        trace_line(s.trace, "video dup %ux%u pitch=%zu", width, height, pitch);
        return;
    }
    if (data == hw_frame) {
        trace_line(s.trace, "video hw %ux%u pitch=%zu", width, height, pitch);
        return;
    }
    // Any format but XRGB8888 is taken as 16 bits per pixel, which fits the other two libretro
    // formats.
    const size_t bytes_per_pixel = s.pixel_format == RETRO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
    size_t row_bytes = static_cast<size_t>(width) * bytes_per_pixel;
    // Pitch is the distance between rows in bytes. A frame 320 wide in XRGB8888 needs 1280; with
    // pitch 1000 the rows would overlap, so the hash takes just 1000 bytes of each, and the test
    // further down keeps the frame out of s.last.
    if (pitch < row_bytes) {
        trace_line(s.trace, "warn video pitch=%zu is less than width*%zu=%zu", pitch, bytes_per_pixel, row_bytes);
        row_bytes = pitch;
    }
    trace_line(s.trace, "video %ux%u pitch=%zu hash=%016llx", width, height, pitch,
               static_cast<unsigned long long>(fnv1a_rows(data, row_bytes, height, pitch)));
    if (s.have_av && (width > s.av.geometry.max_width || height > s.av.geometry.max_height))
        trace_line(s.trace, "warn video %ux%u exceeds max %ux%u", width, height, s.av.geometry.max_width,
                   s.av.geometry.max_height);

    // s.last holds complete XRGB8888 rows and nothing else, since save_png passes it on as such.
    // Other frames leave the previous picture in place.
    if (s.pixel_format != RETRO_PIXEL_FORMAT_XRGB8888 || row_bytes != static_cast<size_t>(width) * 4)
        return;
    s.last.width = width;
    s.last.height = height;
    s.last.frame = s.frame;
    // Rows are packed without padding: 320 pixels with pitch 2048 are stored as 1280 bytes each.
    // save_png relies on this when it gives width * 4 as the pitch.
    s.last.pixels.resize(row_bytes * height);
    const uint8_t *src = static_cast<const uint8_t *>(data);
    for (unsigned y = 0; y < height; ++y)
        memcpy(s.last.pixels.data() + y * row_bytes, src + y * pitch, row_bytes);
}

// Traces the batch and returns how many frames were taken, normally all of them. With the
// HalfAudio fault half are taken, so 735 gives 367, which tests whether a core copes with a
// partial write.
size_t host_audio_batch(const int16_t *data, size_t frames)
{
    if (!data) {
        trace_line(active->trace, "audio frames=%zu data=null", frames);
        return 0;
    }
    bool silent = true;
    // A frame is one left and one right sample, hence frames * 2. The scan ends at the first
    // sample that is not zero.
    for (size_t i = 0; i < frames * 2 && silent; ++i)
        silent = data[i] == 0;
    if (has_fault(*active, Fault::HalfAudio)) {
        trace_line(active->trace, "audio frames=%zu silent=%d -> %zu", frames, silent ? 1 : 0, frames / 2);
        return frames / 2;
    }
    trace_line(active->trace, "audio frames=%zu silent=%d", frames, silent ? 1 : 0);
    return frames;
}

void host_audio_sample(int16_t left, int16_t right)
{
    trace_line(active->trace, "audio sample left=%d right=%d", left, right);
}

// An input the script never set reads as 0, that is, released or centred.
int16_t lookup(const std::map<InputKey, int16_t> &table, const InputKey &key)
{
    const auto it = table.find(key);
    return it != table.end() ? it->second : 0;
}

// What the script sets for this frame: `once` wins over `input`.
int16_t scripted_value(const Session &s, const InputKey &key)
{
    const auto it = s.once.find(key);
    return it != s.once.end() ? it->second : lookup(s.inputs, key);
}

// ---- keys -----------------------------------------------------------------------

void trace_key(Session &s, const KeyEvent &e, const char *suffix)
{
    trace_line(s.trace, "key %s keycode=%u character=%u modifiers=%u%s", e.down ? "down" : "up", e.keycode,
               e.character, e.modifiers, suffix);
}

// On the key thread: the only host code that runs there, with the log
// interface if the core's callback logs.
void deliver_on_key_thread(const KeyEvent &e)
{
    trace_key(*active, e, " thread=key");
    // The callback comes from the event, not from s.keyboard, so the key reaches the function that
    // was registered when the Key command ran.
    e.callback(e.down, e.keycode, e.character, e.modifiers);
}

// Hands the keys waiting for a poll to the key thread.
void hand_poll_keys(Session &s)
{
    for (const KeyEvent &e : s.keys_for_poll)
        key_thread_hand(s.key_thread, e);
    s.keys_for_poll.clear();
}

// Every key made so far delivered, those waiting for a poll now: before the
// core's callback may go away, and whenever the script asks.
void settle_keys(Session &s)
{
    hand_poll_keys(s);
    // Also waits for keys handed over earlier in Free mode. With delivery set to Main throughout,
    // this call is reached although no key thread was started here.
    key_thread_wait(s.key_thread);
}

// Sends one key in the current delivery mode. The caller has checked that e.callback is not null,
// as neither this function nor deliver_on_key_thread tests it again.
void send_key(Session &s, const KeyEvent &e)
{
    switch (s.key_delivery) {
    case KeyDelivery::Main:
        trace_key(s, e, "");
        e.callback(e.down, e.keycode, e.character, e.modifiers);
        return;
    case KeyDelivery::Between:
        key_thread_hand(s.key_thread, e);
        key_thread_wait(s.key_thread);
        return;
    case KeyDelivery::Poll:
        // Stays queued until the next host_input_poll, or until settle_keys is called for an
        // unload, a deinit or a KeyThread command. Several keys keep their order.
        s.keys_for_poll.push_back(e);
        return;
    case KeyDelivery::Free:
        key_thread_hand(s.key_thread, e);
        return;
    }
}

// Starts a new input snapshot. The core sees script changes from here on, not when a command makes
// them, and the snapshot stays in force until the next poll, even across frames.
void host_input_poll(void)
{
    Session &s = *active;
    ++s.polls;
    trace_line(s.trace, "input poll");
    // Waits until the key thread has run the core's callback, so in Poll mode the keys arrive
    // while retro_run is inside this call.
    if (!s.keys_for_poll.empty())
        settle_keys(s);
    // The lasting values are copied first and the one-frame values laid over them; in the other
    // order a lasting value would hide a Once value for the same input.
    s.latched = s.inputs;
    for (const auto &[key, value] : s.once)
        s.latched[key] = value;
}

int16_t input_value(Session &s, const InputKey &key)
{
    // Lenient input skips the snapshot and reads the script's tables directly, so a core that
    // never polls still gets values, without the warning.
    if (s.lenient_input)
        return scripted_value(s, key);
    if (s.polls == 0 && !s.unpolled_read_traced) {
        s.unpolled_read_traced = true;
        trace_line(s.trace, "warn input read before input_poll in frame %lld: answers are from the last poll",
                   static_cast<long long>(s.frame));
    }
    return lookup(s.latched, key);
}

// Answers one input query from the core, then applies the faults. The query line shows the device
// as the core passed it, with subclass bits, and the value after the faults.
int16_t host_input_state(unsigned port, unsigned device, unsigned index, unsigned id)
{
    Session &s = *active;
    ++s.queries;
    // A subclassed device reads as its base device.
    const InputKey key{port, device & 0xff, index, id};
    int16_t value = 0;
    // Builds the mask from the 16 single buttons, so both ways of reading agree. Ids 0 and 8 held
    // give 1 + 256 = 257; id 15 sets the sign bit of the int16_t, so the traced value is negative.
    // The whole mask counts as one query.
    if (key.device == RETRO_DEVICE_JOYPAD && id == joypad_mask_id) {
        unsigned bits = 0;
        for (unsigned b = 0; b < 16; ++b)
            if (input_value(s, InputKey{port, key.device, index, b}))
                bits |= 1u << b;
        value = static_cast<int16_t>(bits);
    } else {
        value = input_value(s, key);
    }
    if (key.device == RETRO_DEVICE_POINTER && has_fault(s, Fault::NoPointer))
        value = 0;
    // Imitates a stick that rests slightly off centre: just the x and y axes of the two sticks
    // change, and just when they would read 0.
    if (key.device == RETRO_DEVICE_ANALOG && index < 2 && id < 2 && value == 0 && has_fault(s, Fault::AnalogMinusOne))
        value = -1;
    if (s.trace_queries)
        trace_line(s.trace, "query port=%u device=%u index=%u id=%u -> %d", port, device, index, id, value);
    return value;
}

// ---- lifecycle ------------------------------------------------------------------

void call(Session &s, const char *name) { trace_line(s.trace, "call %s", name); }
// Closes the line pair opened by call(). Whatever the core triggers on this thread in between is
// traced between the two lines.
void done(Session &s, const char *name) { trace_line(s.trace, "return %s", name); }

// Brings a core from Closed to Started. The environment callback is set first because cores may
// ask for interfaces as soon as they have it, and all setters come before retro_init. Refusals
// therefore have to be in place before this runs.
void start_core(Session &s)
{
    const CoreLibrary &c = s.core;
    call(s, "retro_set_environment");
    c.set_environment(host_environment);
    done(s, "retro_set_environment");
    call(s, "retro_set_video_refresh");
    c.set_video_refresh(host_video);
    done(s, "retro_set_video_refresh");
    call(s, "retro_set_audio_sample");
    c.set_audio_sample(host_audio_sample);
    done(s, "retro_set_audio_sample");
    call(s, "retro_set_audio_sample_batch");
    c.set_audio_sample_batch(host_audio_batch);
    done(s, "retro_set_audio_sample_batch");
    call(s, "retro_set_input_poll");
    c.set_input_poll(host_input_poll);
    done(s, "retro_set_input_poll");
    call(s, "retro_set_input_state");
    c.set_input_state(host_input_state);
    done(s, "retro_set_input_state");

    call(s, "retro_init");
    c.init();
    done(s, "retro_init");
    s.stage = Stage::Started;
    // Stays set after a deinit, so the automatic start happens at most once per session.
    s.started_once = true;

    retro_system_info info{};
    call(s, "retro_get_system_info");
    c.get_system_info(&info);
    trace_line(s.trace,
               "return retro_get_system_info library_name=%s library_version=%s valid_extensions=%s "
               "need_fullpath=%d block_extract=%d",
               quoted(info.library_name).c_str(), quoted(info.library_version).c_str(),
               quoted(info.valid_extensions).c_str(), info.need_fullpath ? 1 : 0, info.block_extract ? 1 : 0);
}

void trace_av_info(Session &s)
{
    // Starts zeroed, so a field the core leaves unset reads as 0 instead of an earlier value. An
    // fps of 0 makes pace_frame fall back to 60.
    retro_system_av_info av{};
    call(s, "retro_get_system_av_info");
    s.core.get_system_av_info(&av);
    trace_line(s.trace, "return retro_get_system_av_info %s", av_text(av).c_str());
    s.av = av;
    s.have_av = true;
}

void load_game(Session &s)
{
    call(s, "retro_load_game game=null");
    const bool ok = s.core.load_game(nullptr);
    trace_line(s.trace, "return retro_load_game %s", bool_word(ok));
    // A failed load leaves the core started: libretro frontends deinit it
    // without unloading.
    s.stage = ok ? Stage::Loaded : Stage::Started;
    if (ok) {
        // Asked for after a successful load, when libretro defines the answer. The base size then
        // serves as frame size until the first frame arrives, so a script can point before it runs
        // anything.
        trace_av_info(s);
        s.frame_width = s.av.geometry.base_width;
        s.frame_height = s.av.geometry.base_height;
    }
}

void unload_game(Session &s)
{
    // Must come before the unload: a key still queued or running on the key thread would otherwise
    // call into a core whose game is going away.
    settle_keys(s);
    call(s, "retro_unload_game");
    s.core.unload_game();
    done(s, "retro_unload_game");
    s.stage = Stage::Started;
}

void deinit_core(Session &s)
{
    settle_keys(s);
    call(s, "retro_deinit");
    s.core.deinit();
    done(s, "retro_deinit");
    s.stage = Stage::Closed;
    // The callback and the AV info belong to the core that just ended. Inputs, refusals, clock and
    // frame number stay, so a later Init goes on with them.
    s.keyboard = nullptr;
    s.have_av = false;
}

// The host's pointer runs from -32767 to 32767 across the frame, and a core
// maps it onto n pixels as (n * (v + 32767) + n / 2 - 1) / 65534 in unsigned
// arithmetic. The smallest v that lands on pixel p, or false if none does.
bool pointer_coordinate(unsigned p, unsigned n, int16_t &value)
{
    // p == n is allowed because the core's formula reaches n at the far end. The limit on n also
    // keeps the product in the check below within 32 bits.
    if (n == 0 || n > 65534 || p > n)
        return false;
    // Solves the core's formula for v, with u = v + 32767 rounded up. For p = 160 and n = 320:
    // need = 10485440 - 159 = 10485281, divided by 320 and rounded up gives u = 32767, so v = 0.
    // Pixel 0 gives v = -32767 and pixel 320 gives 32767.
    const int64_t need = static_cast<int64_t>(p) * 65534 - (n / 2 - 1);
    const int64_t u = need <= 0 ? 0 : (need + n - 1) / n;
    // Runs the core's formula forward, with the same unsigned wrap, to prove the result. With n =
    // 1 the term n / 2 - 1 wraps to 4294967295, no coordinate passes, and the function returns
    // false.
    if (u > 65534 || (n * static_cast<uint32_t>(u) + (n / 2 - 1)) / 65534u != p)
        return false;
    value = static_cast<int16_t>(u - 32767);
    return true;
}

// Turns a frame pixel into pointer coordinates and stores them as lasting inputs. Both axes are
// worked out before anything is stored, so a pixel outside the frame leaves the pointer where it
// was.
bool point(Session &s, const Command &c, std::string &why)
{
    const char *name = c.op == Op::Point && c.flag ? "touch" : "point";
    if (s.stage != Stage::Loaded) {
        why = std::string(name) + ": no frame size: no game is loaded";
        return false;
    }
    int16_t x = 0, y = 0;
    if (!pointer_coordinate(c.pixel_x, s.frame_width, x) || !pointer_coordinate(c.pixel_y, s.frame_height, y)) {
        why = std::string(name) + ": pixel (" + std::to_string(c.pixel_x) + ", " + std::to_string(c.pixel_y) +
              ") is outside the " + std::to_string(s.frame_width) + "x" + std::to_string(s.frame_height) +
              " frame (0.." + std::to_string(s.frame_width) + ", 0.." + std::to_string(s.frame_height) + ")";
        return false;
    }
    const unsigned index = c.input.index;
    s.inputs[InputKey{0, RETRO_DEVICE_POINTER, index, RETRO_DEVICE_ID_POINTER_X}] = x;
    s.inputs[InputKey{0, RETRO_DEVICE_POINTER, index, RETRO_DEVICE_ID_POINTER_Y}] = y;
    // Without the flag the pressed state is kept, so moving a touched pointer drags it until Lift.
    if (c.flag)
        s.inputs[InputKey{0, RETRO_DEVICE_POINTER, index, RETRO_DEVICE_ID_POINTER_PRESSED}] = 1;
    return true;
}

bool save_png(Session &s, const std::string &path, std::string &error)
{
    // Empty until host_video has kept a picture; repeated frames, GPU frames and frames in other
    // formats do not fill it.
    if (s.last.pixels.empty()) {
        error = "no frame has been drawn";
        return false;
    }
    if (!write_png_xrgb8888(path, s.last.pixels.data(), s.last.width, s.last.height,
                            static_cast<size_t>(s.last.width) * 4, error))
        return false;
    trace_line(s.trace, "png file=%s frame=%lld %ux%u", path.c_str(), static_cast<long long>(s.last.frame),
               s.last.width, s.last.height);
    return true;
}

// --realtime: waits until this frame's time has come. Frames keep to one
// schedule, so after a frame that came late (a busy machine) the next ones
// catch up and the rate holds; only a host a quarter second behind starts
// the schedule afresh.
void pace_frame(Session &s)
{
    // A missing or unusable rate counts as 60, and Fixed60 forces that for a core with another
    // rate.
    const double fps = has_fault(s, Fault::Fixed60) || !s.have_av || s.av.timing.fps <= 0 ? 60.0 : s.av.timing.fps;
    // Rounded to whole microseconds: 60 fps gives 16667 and 50 fps gives 20000.
    const int64_t period = static_cast<int64_t>(1e6 / fps + 0.5);
    const int64_t now = platform_now_usec();
    // Zero means no frame has been scheduled yet. With a frame due at 1000000 and the time now
    // 1100000, the schedule holds and the next one is due at 1016667; at 1300000 it restarts from
    // now.
    if (s.next_frame_at == 0 || now > s.next_frame_at + 250000)
        s.next_frame_at = now;
    platform_sleep_until_usec(s.next_frame_at);
    s.next_frame_at += period;
}

// Runs one frame and the bookkeeping around it. The counters are reset before retro_run because
// the callbacks fill them during it. Returns false just when the PNG wanted for this frame could
// not be saved.
bool run_frame(Session &s, std::string &error)
{
    if (s.realtime)
        pace_frame(s);
    ++s.frame;
    s.queries = 0;
    s.clock_reads = 0;
    s.polls = 0;
    s.unpolled_read_traced = false;
    trace_line(s.trace, "frame %lld", static_cast<long long>(s.frame));
    s.core.run();
    trace_line(s.trace, "input queries=%u", s.queries);
    if (s.clock_reads)
        trace_line(s.trace, "clock reads=%u", s.clock_reads);
    // Cleared after the run whether or not the core polled, so a Once value never waits for a
    // later frame. The snapshot may still hold it until the next poll.
    s.once.clear();
    s.clock += s.clock_auto;
    // Saved right after its frame, before a later one can replace s.last. A png_frame of 0 never
    // matches, as numbering starts at 1, and is handled at the end of run_session.
    if (!s.png_path.empty() && s.png_frame == s.frame) {
        std::string why;
        if (!save_png(s, s.png_path, why)) {
            error = s.png_path + ": " + why;
            return false;
        }
    }
    return true;
}

// The thread is started before a key can be sent to it, since send_key hands keys over without
// looking whether it runs.
void set_key_delivery(Session &s, KeyDelivery delivery)
{
    s.key_delivery = delivery;
    if (delivery != KeyDelivery::Main)
        key_thread_start(s.key_thread, deliver_on_key_thread);
}

// Tells which commands start the core by themselves in a script without Init. Refuse, Input and
// the clock commands are left out, so they take effect before the core starts; Load, Unload and
// Deinit are too, so as a first command they fail and ask for init.
bool calls_core(Op op)
{
    switch (op) {
    case Op::Run:
    case Op::Key:
    case Op::AvInfo:
    case Op::Reset:
    case Op::Device:
    case Op::Point:
    case Op::Wait: return true;  // it needs the frame size of a loaded core
    default: return false;
    }
}

// Carries out one command. False stops the script with the reason in `why`, to which run_session
// adds the script name and line.
bool execute(Session &s, const Command &c, std::string &why)
{
    // With "refuse, run 5" the refusal is stored first, then Run starts the core, loads and goes
    // on to its 5 frames. If that load fails, the command still runs and meets the Started stage.
    if (s.auto_start && !s.started_once && calls_core(c.op)) {
        start_core(s);
        load_game(s);
    }
    auto need_started = [&](const char *name) {
        if (s.stage != Stage::Closed)
            return true;
        why = std::string(name) + ": the core is not initialised (init starts it)";
        return false;
    };

    switch (c.op) {
    case Op::Init:
        if (s.stage != Stage::Closed) {
            why = "init: the core is already initialised";
            return false;
        }
        start_core(s);
        return true;
    case Op::Load:
        if (!need_started("load"))
            return false;
        load_game(s);
        return true;
    case Op::Unload:
        if (!need_started("unload"))
            return false;
        unload_game(s);
        return true;
    case Op::Deinit:
        if (!need_started("deinit"))
            return false;
        deinit_core(s);
        return true;
    case Op::Reset:
        if (!need_started("reset"))
            return false;
        call(s, "retro_reset");
        s.core.reset();
        done(s, "retro_reset");
        return true;
    case Op::AvInfo:
        if (!need_started("avinfo"))
            return false;
        trace_av_info(s);
        return true;
    case Op::Device:
        if (!need_started("device"))
            return false;
        trace_line(s.trace, "call retro_set_controller_port_device port=%u device=%u", c.input.port,
                   c.input.device);
        s.core.set_controller_port_device(c.input.port, c.input.device);
        done(s, "retro_set_controller_port_device");
        return true;
    case Op::Run: {
        // The flag allows frames without a game, but not without an initialised core. A Run that
        // cannot go ahead is traced and skipped rather than failed, so the script carries on after
        // a refused load.
        const bool can_run = s.stage == Stage::Loaded || (c.flag && s.stage == Stage::Started);
        if (!can_run) {
            trace_line(s.trace, "skip %lld frames: %s", static_cast<long long>(c.number),
                       s.stage == Stage::Closed ? "the core is not initialised" : "no game is loaded");
            return true;
        }
        for (int64_t i = 0; i < c.number; ++i)
            if (!run_frame(s, why))
                return false;
        return true;
    }
    case Op::Key: {
        if (!need_started("key"))
            return false;
        // Copies the current callback into the event, so a later change of s.keyboard does not
        // affect a key that is still waiting.
        const KeyEvent e{s.keyboard, c.flag, c.keycode, c.character, c.modifiers};
        if (!e.callback)
            trace_key(s, e, " -> dropped: no keyboard callback");
        else
            send_key(s, e);
        return true;
    }
    case Op::KeyThread:
        // Comes before the mode changes, so keys made under the old mode cannot arrive after those
        // made under the new one. With the flag this wait is the whole command.
        settle_keys(s);
        if (!c.flag)
            set_key_delivery(s, c.key_delivery);
        return true;
    case Op::Refuse:
        s.refused.insert(static_cast<unsigned>(c.number));
        // Assigned, not just set, so a later Refuse without the flag turns the null clock back
        // into a plain refusal.
        if (c.number == RETRO_ENVIRONMENT_GET_PERF_INTERFACE)
            s.perf_null = c.flag;
        return true;
    case Op::Allow:
        s.refused.erase(static_cast<unsigned>(c.number));
        if (c.number == RETRO_ENVIRONMENT_GET_PERF_INTERFACE)
            s.perf_null = false;
        return true;
    case Op::Input:
        s.inputs[c.input] = c.value;
        return true;
    case Op::Once:
        s.once[c.input] = c.value;
        return true;
    case Op::ClockSet:
        s.clock = c.number;
        return true;
    case Op::ClockStep:
        s.clock += c.number;
        return true;
    case Op::ClockAuto:
        s.clock_auto = c.number;
        return true;
    case Op::Png: {
        std::string reason;
        if (!save_png(s, c.path, reason)) {
            why = "png: " + c.path + ": " + reason;
            return false;
        }
        return true;
    }
    case Op::TraceQueries:
        s.trace_queries = c.flag;
        return true;
    case Op::Point:
        return point(s, c, why);
    case Op::Lift:
        // The position stays, so the core still sees where the pointer was let go.
        s.inputs[InputKey{0, RETRO_DEVICE_POINTER, c.input.index, RETRO_DEVICE_ID_POINTER_PRESSED}] = 0;
        return true;
    case Op::Wait: {
        if (s.stage != Stage::Loaded) {
            why = "wait: no game is loaded";
            return false;
        }
        // The lines up to the one that ends the wait are used up; those after
        // it are left for the next wait.
        auto match = [&] {
            for (size_t at = 0; at < s.log_since_wait.size(); ++at)
                if (s.log_since_wait[at].find(c.path) != std::string::npos)
                    return at + 1;
            return size_t{0};
        };
        // Tested before each frame, so a line logged since the last wait ends this one after 0
        // frames. If the text comes in frame 3 of at most 10, i ends at 3.
        int64_t i = 0;
        for (; i < c.number && !match(); ++i)
            if (!run_frame(s, why))
                return false;
        // Searched again because the loop may end on its count while the last frame logged the
        // line. Giving up is traced, not an error, and uses up the stored lines.
        const size_t used = match();
        trace_line(s.trace, "wait %s after %lld frames: %s", used ? "over" : "gave up", static_cast<long long>(i),
                   quoted(c.path.c_str()).c_str());
        s.log_since_wait.erase(s.log_since_wait.begin(),
                               used ? s.log_since_wait.begin() + static_cast<long>(used) : s.log_since_wait.end());
        return true;
    }
    }
    return true;
}

// Two separate tests in this order: unload_game leaves the stage at Started, so a loaded core
// passes through both. For a closed core nothing is called.
void close_core(Session &s)
{
    if (s.stage == Stage::Loaded)
        unload_game(s);
    if (s.stage == Stage::Started)
        deinit_core(s);
}

}  // namespace

// Looks up a fault by its word. For an unknown word it returns false and leaves `fault` untouched.
bool parse_fault(const std::string &word, Fault &fault)
{
    static const struct {
        const char *name;
        Fault fault;
    } names[] = {
        {"refuse-geometry", Fault::RefuseGeometry}, {"clock-zero", Fault::ClockZero},
        {"updated-always", Fault::UpdatedAlways},   {"fixed-60", Fault::Fixed60},
        {"analog-minus-one", Fault::AnalogMinusOne}, {"no-pointer", Fault::NoPointer},
        {"half-audio", Fault::HalfAudio},
    };
    for (const auto &n : names)
        if (word == n.name) {
            fault = n.fault;
            return true;
        }
    return false;
}

// Asks the core for its API version before anything else is called. The stage stays Closed, so
// after a mismatch there is nothing to unload or deinit.
bool check_api_version(Session &session, std::string &error)
{
    active = &session;
    call(session, "retro_api_version");
    const unsigned version = session.core.api_version();
    trace_line(session.trace, "return retro_api_version %u", version);
    if (version != RETRO_API_VERSION) {
        error = "the core speaks libretro API version " + std::to_string(version) + ", not " +
                std::to_string(RETRO_API_VERSION);
        return false;
    }
    return true;
}

bool run_session(Session &s, const Script &script, std::string &error)
{
    active = &s;
    s.auto_start = true;
    // One Init anywhere in the script, even as its last command, turns the automatic start off for
    // the whole session.
    for (const Command &c : script.commands)
        if (c.op == Op::Init)
            s.auto_start = false;

    // Goes through the setter although the value stays the same, because a mode other than Main
    // needs its thread running before the first key.
    set_key_delivery(s, s.key_delivery);
    bool ok = true;
    for (const Command &c : script.commands) {
        std::string why;
        if (!execute(s, c, why)) {
            error = script.name + ":" + std::to_string(c.line) + ": " + why;
            ok = false;
            break;
        }
    }
    // The default session and a script of setup commands alone still start,
    // load and run nothing: a frontend developer sees the whole lifecycle.
    if (ok && s.auto_start && !s.started_once) {
        start_core(s);
        load_game(s);
    }
    // With png_frame 0 the last kept picture is saved now, before the core closes. Otherwise
    // run_frame has saved it already, unless the session was too short: png_frame 100 after 60
    // frames is an error.
    if (ok && !s.png_path.empty()) {
        std::string why;
        if (s.png_frame == 0) {
            if (!save_png(s, s.png_path, why)) {
                error = s.png_path + ": " + why;
                ok = false;
            }
        } else if (s.frame < s.png_frame) {
            error = s.png_path + ": frame " + std::to_string(s.png_frame) + " was never run";
            ok = false;
        }
    }
    // Runs after a failed command too, so the core still gets its unload and deinit. The key
    // thread is stopped afterwards because both of these may hand it the last waiting keys.
    close_core(s);
    key_thread_stop(s.key_thread);
    fflush(s.trace.out);
    return ok;
}
