// Kelvane Probe's entry points and its fixed sequence of checks.
//
// The sequence, one phase after the other: the rate at 60 fps with the
// clock and the analog axes at rest; a 32 to 30 fps and the rate there; a 32
// back to 60 and the rate again; then the person's checks, each a prompt
// that waits up to 20 s: a key, the pointer into the box with a click, and
// after a 37 whether the circle looks round. Every duration is measured with
// the core's own monotonic clock, never with the frontend's.
//
// With KELVANE_PROBE_TRACE=1 in its environment the probe also logs what it
// sees, raw, for the end-to-end tests: every environment answer
// (`env 28 -> 1`), the input of every frame, every key with its thread, and
// the calls of retro_set_environment and retro_set_controller_port_device.
// It then also sends 37 and 32 in frames 3 to 7, the tests' fixed points to
// see what a frontend makes of them: 37 with a base of its own and aspect
// 2.0, 37 with aspect 0, and 32 with the first description, twice; and it
// marks each frame at its centre with a green of the frame's number.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/retro_api.h"
#include "core/services.h"
#include "core/state.h"
#include "gui/context.h"
#include "probe/probe.h"
#include "render/nk_render.h"
#include "render/surface.h"

namespace {

// Also left out at the start of the first rate phase, where no 32 came before: rate_frame measures
// from phase_start in all three steps.
constexpr int64_t SETTLE_US = 250000;     // a rate phase's frames left out after a 32
constexpr int64_t MEASURE_US = 1000000;   // a rate phase's and the clock's span at least
constexpr int64_t PROMPT_US = 20000000;   // a person's time to answer
constexpr int64_t GRACE_US = 5000000;     // the pointer's time after the mouse answered, or the other way
constexpr unsigned MEASURE_FRAMES = 10;   // a rate phase's frames at least
// Relative and on both sides: 60 fps passes between 58.2 and 61.8, 30 fps between 29.1 and 30.9.
constexpr double RATE_TOLERANCE = 0.03;
// The frontend's clock may advance between 0.98 and 1.02 times as far as the core's over the same
// span.
constexpr double CLOCK_TOLERANCE = 0.02;
constexpr float ROUND_ASPECT = 2.0f;       // 37's aspect ratio for the circle
constexpr unsigned JOYPAD_MASK_ID = 256;
// The host's key codes for letters are their lower-case ASCII codes.
constexpr unsigned RETROK_N = 'n', RETROK_Y = 'y';

// In the order they run. PHASE_LOADED must stay first, since the zeroed run starts in it. The
// keyboard phase is skipped when 12 is refused and the round phase when 37 is; PHASE_DONE is never
// left.
enum Phase { PHASE_LOADED, PHASE_RATE, PHASE_KEYBOARD, PHASE_POINTER, PHASE_ROUND, PHASE_DONE };

// Least squares of frame times against frame numbers: the period is its slope,
// so a late frame or two at either end hardly moves it.
struct Rate_Fit {
    // Running sums over x (frames since frame0) and y (seconds since t0). n is a whole count kept
    // as a double for the division, and n == 0 marks a fit that has not started.
    double n, sx, sy, sxx, sxy;
    int64_t t0;
    unsigned frame0;
};

// The first call sets the origin, so x and y start at 0 and the sums stay small; absolute
// microsecond readings would cost the squares and products precision. Assigning Rate_Fit{} starts
// a new fit.
void fit_add(Rate_Fit &f, unsigned frame, int64_t now)
{
    if (f.n == 0) {
        f.t0 = now;
        f.frame0 = frame;
    }
    const double x = frame - f.frame0, y = static_cast<double>(now - f.t0) * 1e-6;
    f.n += 1;
    f.sx += x;
    f.sy += y;
    f.sxx += x * x;
    f.sxy += x * y;
}

// The slope is (n*sxy - sx*sy) / (n*sxx - sx*sx) seconds a frame, and its inverse the rate: frames
// 0, 1, 2 at 0, 0.02 and 0.04 s give 0.12 / 6 = 0.02, so 50 fps. A single frame gives 0/0, which
// fails the comparison and returns 0; rate_frame asks only after MEASURE_FRAMES frames.
double fit_rate(const Rate_Fit &f)
{
    const double period = (f.n * f.sxy - f.sx * f.sy) / (f.n * f.sxx - f.sx * f.sx);
    return period > 0 ? 1.0 / period : 0.0;
}

// One frame's input, all of port 0 that the checks look at.
struct Reading {
    // Keep all members int16_t: pointer_frame compares two readings with memcmp, and padding
    // between members of different sizes could make equal readings look changed.
    int16_t buttons[16];
    int16_t mask;
    int16_t analog[4];   // left x, y, right x, y
    int16_t pointer[3];  // x, y, pressed
    int16_t mouse[3];    // x, y, left
    int16_t key_y, key_n;
};

// All state of the sequence. Being a global it starts zeroed, and the code builds on that:
// PHASE_LOADED, an empty fit, no frame counted and no key seen.
struct Probe_Run {
    // The frontend's answers before the first frame.
    char no_game_answers[16];
    // True once one of the calls of retro_set_environment had 18 accepted, even if another was
    // refused.
    bool no_game_true;
    // Null when 28 was refused or gave no function; then the clock check is refused and the trace
    // prints -1 for the time.
    retro_perf_get_time_usec_t frontend_clock;
    bool keyboard_accepted;
    bool mask_offered;  // 51 answered true: joypad id 256 is the mask
    unsigned port_device_calls, first_port, first_device;

    Phase phase;
    // When the current phase began, or in the rate phase the current step; settling time, prompts
    // and the countdown are measured from it.
    int64_t phase_start;
    // The number of the running frame, from 1. Zero means retro_run has not been called yet, which
    // retro_set_controller_port_device tests.
    unsigned frame;

    // The three rate phases: 60, 30 after a 32, 60 again.
    int rate_step;
    Rate_Fit fit;
    double rate_seen[3], rate_expected[3];
    // Changes only when a 32 is accepted, so after a refusal the next step expects the old rate.
    double fps;  // the rate the frontend took last
    // Both clocks at the first measured frame of the first rate step; the clock check compares how
    // far each got from there.
    int64_t clock_own0, clock_frontend0;

    // Checked in every frame.
    unsigned updated_frames, first_updated_frame, variable_refusals;
    unsigned batches, short_batches;
    // Sizes of the first short batch only; short_batches counts the later ones.
    size_t short_given, short_taken;
    // The fraction of a sample frame owed from earlier video frames, so that rates which do not
    // divide evenly still average out.
    double audio_carry;
    unsigned mask_held_frames;
    unsigned analog_frames;
    bool analog_off;
    int16_t analog_first_off[4];

    // The reading of the frame before, for finding changes and fresh presses. retro_run replaces
    // it only after the phase's function has run.
    Reading prev;
    // Keys: the prompt's press and its release, and where all keys came.
    unsigned keys, key_places[2][PLACE_COUNT];
    // key_up_orphan notes a release with no press before it in this prompt, such as that of a key
    // already held when the prompt began. It does not end the prompt and counts only if the time
    // runs out with no press.
    bool key_down_seen, key_up_orphan;
    unsigned key_down_code;
    // The pointer prompt.
    bool pointer_moved, pointer_pressed, pointer_inside;
    // Motion summed over the whole prompt, so the move and the click may come in different frames.
    int pointer_px, pointer_py;
    int mouse_dx, mouse_dy;
    bool mouse_pressed;
    // When the first of the pointer and mouse checks was settled; 0 while neither is.
    int64_t grace_start;
    // A change is counted by whether its frame polled. The polled ones show that there was input
    // to see at all, without which no change in the unpolled frames proves nothing.
    unsigned unpolled_frames, unpolled_changes, polled_changes;
    // The round prompt.
    float pixel_aspect;
};

// Written from the libretro entry points; the keyboard events reach it only through
// probe_next_key, called within retro_run.
Probe_Run run;
// 2048 stereo frames of silence, the most send_audio hands over at once; its cap and this size
// must change together.
int16_t audio_silence[2048 * 2];

// ---- the raw trace -----------------------------------------------------------------

bool tracing;
// Until this is set, trace must not touch log_cb and keeps its lines in trace_pending.
bool log_chosen;  // retro_init has chosen log_cb
unsigned set_environment_calls;
// Lines from before retro_init knows the log (retro_set_environment comes
// first), each ending in a newline, until they can go out.
char trace_pending[1024];
// Where the next waiting line starts. It moves on only past lines that fitted whole.
size_t trace_pending_used;

// Declared apart from its body because GCC does not take this attribute on a definition. It makes
// the compiler check the arguments against the format.
void trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *fmt, ...)
{
    if (!tracing)
        return;
    // A longer line is cut at 319 characters.
    char line[320];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (log_chosen) {
        log_cb(RETRO_LOG_INFO, "%s\n", line);
        return;
    }
    // A line that does not fit is dropped: used stays put, so the next one is written over it. Its
    // cut remains never carry the newline, as that is the last character, so trace_flush cannot
    // take them for a line.
    const int n = snprintf(trace_pending + trace_pending_used, sizeof trace_pending - trace_pending_used, "%s\n", line);
    if (n > 0 && trace_pending_used + n < sizeof trace_pending)
        trace_pending_used += n;
}

// Once the log is chosen: the waiting lines, one call a line as each would have come.
void trace_flush(void)
{
    // Each line is printed by length up to its newline, which is left out because the format adds
    // its own. Text without a newline ends the loop.
    for (char *line = trace_pending, *end; (end = strchr(line, '\n')); line = end + 1)
        log_cb(RETRO_LOG_INFO, "%.*s\n", static_cast<int>(end - line), line);
    trace_pending_used = 0;
    trace_pending[0] = 0;
}

// Makes an environment call and traces its answer; extra is appended to that line to tell calls
// with the same number apart.
bool env(unsigned cmd, void *data, const char *extra = "")
{
    const bool ok = environ_cb(cmd, data);
    // 17 is asked in every frame and would flood the trace; retro_run logs its first answer
    // itself.
    if (cmd != RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE)
        trace("env %u -> %d%s", cmd, ok ? 1 : 0, extra);
    return ok;
}

// Marks the time inside the frontend's callback, so that a key arriving meanwhile is reported as
// having come during an input read. The place has to go back to PLACE_RUN afterwards, or later
// keys would be put down to this call.
int16_t read_input(unsigned device, unsigned index, unsigned id)
{
    probe_enter(PLACE_STATE);
    const int16_t value = input_state_cb(0, device, index, id);
    probe_enter(PLACE_RUN);
    return value;
}

// One pass at the start of the frame, so the checks all judge the same values. The mask is read
// even where the frontend offered none; check_every_frame then leaves it alone.
Reading read_all(void)
{
    Reading r{};
    for (unsigned b = 0; b < 16; ++b)
        r.buttons[b] = read_input(RETRO_DEVICE_JOYPAD, 0, b);
    r.mask = read_input(RETRO_DEVICE_JOYPAD, 0, JOYPAD_MASK_ID);
    // i / 2 picks the stick and i % 2 the axis: i = 0 is left x, i = 3 is right y.
    for (unsigned i = 0; i < 4; ++i)
        r.analog[i] = read_input(RETRO_DEVICE_ANALOG, i / 2, i % 2);
    // Ids 0, 1 and 2 are x, y and pressed, the order in which Reading keeps them.
    for (unsigned id = 0; id < 3; ++id)
        r.pointer[id] = read_input(RETRO_DEVICE_POINTER, 0, id);
    r.mouse[0] = read_input(RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X);
    r.mouse[1] = read_input(RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_Y);
    r.mouse[2] = read_input(RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT);
    r.key_y = read_input(RETRO_DEVICE_KEYBOARD, 0, RETROK_Y);
    r.key_n = read_input(RETRO_DEVICE_KEYBOARD, 0, RETROK_N);
    return r;
}

// The pointer's -32767..32767 across the frame, as a pixel.
int pointer_pixel(int16_t v, unsigned n) { return static_cast<int>((static_cast<int64_t>(v) + 32767) * n / 65535); }

// Fills the shared av only; the caller still has to send it. The base size equals the maximum and
// stays the same in all calls, so a 32 sent from it changes nothing but the rate.
void announce_av(double fps)
{
    av.base_width = PROBE_WIDTH;
    av.base_height = PROBE_HEIGHT;
    av.max_width = PROBE_WIDTH;
    av.max_height = PROBE_HEIGHT;
    av.aspect_ratio = 4.0f / 3.0f;
    av.fps = fps;
    av.sample_rate = 44100.0;
}

// av takes the new aspect only when the frontend accepted it, so a later 32 does not bring in a
// refused one.
bool send_geometry(float aspect)
{
    retro_game_geometry g = {PROBE_WIDTH, PROBE_HEIGHT, PROBE_WIDTH, PROBE_HEIGHT, aspect};
    const bool ok = env(RETRO_ENVIRONMENT_SET_GEOMETRY, &g, aspect == ROUND_ASPECT ? " aspect=2.0" : " aspect=4:3");
    if (ok)
        av.aspect_ratio = aspect;
    return ok;
}

// Restarts the phase's clock and logs the prompt if the phase has one. Clearing grace_start keeps
// an old grace period from cutting the new phase short.
void start_phase(Phase phase, int64_t now)
{
    run.phase = phase;
    run.phase_start = now;
    run.grace_start = 0;
    if (phase == PHASE_KEYBOARD)
        probe_log_prompt(PROMPT_KEYBOARD);
    else if (phase == PHASE_POINTER)
        probe_log_prompt(PROMPT_POINTER);
    else if (phase == PHASE_ROUND)
        probe_log_prompt(PROMPT_ROUND);
}

// ---- the checks of every frame ---------------------------------------------------

void check_every_frame(const Reading &r)
{
    // Builds from the single buttons what id 256 should read: buttons 0 and 3 held give 0x0009.
    unsigned bits = 0;
    for (unsigned b = 0; b < 16; ++b)
        if (r.buttons[b])
            bits |= 1u << b;
    // With nothing held both sides are 0 and a match proves little, so finish passes the mask only
    // if this count is above zero.
    if (bits)
        ++run.mask_held_frames;
    // The cast matters for button 15: it makes the int16_t mask negative, and sign extension would
    // then set the upper bits, which bits never has.
    if (run.mask_offered && static_cast<uint16_t>(r.mask) != bits)
        probe_settle(CHECK_JOYPAD_MASK, VERDICT_DIFFERS, "frame %u: id 256 read 0x%04x, the buttons one by one 0x%04x",
                     run.frame, static_cast<unsigned>(static_cast<uint16_t>(r.mask)), bits);
}

// Sends the silence that belongs to one video frame: 44100 / 60 gives 735 sample frames, 44100 /
// 30 gives 1470.
void send_audio(void)
{
    run.audio_carry += av.sample_rate / av.fps;
    const size_t n = run.audio_carry > 2048.0 ? 2048 : static_cast<size_t>(run.audio_carry);
    // The whole part goes even when the batch was capped at 2048, so the excess is dropped and
    // does not pile up; only the fraction is carried over.
    run.audio_carry -= static_cast<double>(static_cast<uint64_t>(run.audio_carry));
    probe_enter(PLACE_AUDIO);
    const size_t taken = audio_batch_cb(audio_silence, n);
    ++run.batches;
    if (taken != n && !run.short_batches++) {
        run.short_given = n;
        run.short_taken = taken;
    }
}

// ---- keys ---------------------------------------------------------------------------

void settle_key_thread(void)
{
    // Called once the keyboard phase is over, or at once when the keyboard callback was refused.
    // It reports where keys came without judging it, hence VERDICT_INFO.
    if (!run.keys) {
        probe_settle(CHECK_KEY_THREAD, VERDICT_NOT_SEEN, "no key came");
        return;
    }
    char text[192] = "";
    size_t used = 0;
    // The retro_run thread comes first in the text, then the others; places without a key are
    // skipped.
    for (int thread = 1; thread >= 0; --thread)
        for (int place = 0; place < PLACE_COUNT; ++place) {
            const unsigned n = run.key_places[thread][place];
            if (!n)
                continue;
            const int w = snprintf(text + used, sizeof text - used, "%s%u on %s thread %s%s",
                                   used ? "; " : "", n, thread ? "the retro_run" : "another",
                                   place == PLACE_BETWEEN ? "between frames" : "during retro_run, in ",
                                   place == PLACE_BETWEEN ? "" : probe_place_name(place));
            // A piece that does not fit leaves used where it was, so the text stays terminated and
            // within its 192 bytes.
            if (w > 0 && used + w < sizeof text)
                used += w;
        }
    probe_settle(CHECK_KEY_THREAD, VERDICT_INFO, "%u key events: %s", run.keys, text);
}

// Empties the key queue in every frame and phase, so keys outside the prompts are counted and
// traced too. yes and no are only ever raised here, and only by presses during the round phase.
void take_keys(bool *yes, bool *no)
{
    Probe_Key key;
    while (probe_next_key(key)) {
        ++run.keys;
        ++run.key_places[key.on_run_thread][key.place];
        trace("key frame=%u down=%d code=%u char=%u mods=%u thread=%s at=%s", key.frame, key.down ? 1 : 0,
              key.keycode, static_cast<unsigned>(key.character), static_cast<unsigned>(key.modifiers),
              key.on_run_thread ? "run" : "other", probe_place_name(key.place));
        if (run.phase == PHASE_KEYBOARD) {
            // The first press fixes the key to wait for. Repeats of it and presses of other keys
            // are passed over, and only the release of that same key settles the check.
            if (key.down && !run.key_down_seen) {
                run.key_down_seen = true;
                run.key_down_code = key.keycode;
            } else if (!key.down && run.key_down_seen && key.keycode == run.key_down_code) {
                probe_settle(CHECK_KEYBOARD, VERDICT_OK, "key %u pressed and released", key.keycode);
            } else if (!key.down && !run.key_down_seen) {
                run.key_up_orphan = true;
            }
        } else if (run.phase == PHASE_ROUND && key.down) {
            *yes |= key.keycode == RETROK_Y;
            *no |= key.keycode == RETROK_N;
        }
    }
}

// ---- the phases -----------------------------------------------------------------------

void finish_rates(int64_t now)
{
    // Named after what was asked for; the middle one is replaced in the text when the first 32 was
    // refused and 60 went on being expected.
    const char *const step_names[] = {"60", "30 after a 32", "60 again"};
    bool ok = true;
    char text[192] = "";
    size_t used = 0;
    for (int i = 0; i < 3; ++i) {
        const double want = run.rate_expected[i], got = run.rate_seen[i];
        // One rate out of bounds fails the pacing check, but the loop goes on so that the report
        // shows all three.
        ok &= got > want * (1 - RATE_TOLERANCE) && got < want * (1 + RATE_TOLERANCE);
        const int w = snprintf(text + used, sizeof text - used, "%s%.2f fps at %s", i ? ", " : "", got,
                               i == 1 && want != 30.0 ? "60 (the 32 was refused)" : step_names[i]);
        if (w > 0 && used + w < sizeof text)
            used += w;
    }
    probe_settle(CHECK_PACING, ok ? VERDICT_OK : VERDICT_DIFFERS, "%s", text);

    if (run.short_batches)
        probe_settle(CHECK_AUDIO, VERDICT_DIFFERS, "%u of %u batches short, the first took %u of %u frames",
                     run.short_batches, run.batches, static_cast<unsigned>(run.short_taken),
                     static_cast<unsigned>(run.short_given));
    else
        probe_settle(CHECK_AUDIO, VERDICT_OK, "every batch of %u taken whole", run.batches);

    // The probe declares no variables, so an update is never due. Refusing 17 in every frame
    // passes as well, and since frames count from 1 the refusals then equal the frame number.
    if (run.updated_frames)
        probe_settle(CHECK_VARIABLE_UPDATE, VERDICT_DIFFERS, "updated=true in %u of %u frames, the first in frame %u",
                     run.updated_frames, run.frame, run.first_updated_frame);
    else if (run.variable_refusals == run.frame)
        probe_settle(CHECK_VARIABLE_UPDATE, VERDICT_OK, "17 answered false in all %u frames (no variables)", run.frame);
    else
        probe_settle(CHECK_VARIABLE_UPDATE, VERDICT_OK, "updated=false in all %u frames", run.frame);

    // Without a keyboard callback no key can be queued, so the prompt would only wait out its 20
    // s.
    if (run.keyboard_accepted) {
        start_phase(PHASE_KEYBOARD, now);
    } else {
        probe_settle(CHECK_KEYBOARD, VERDICT_REFUSED, "12 answered false");
        settle_key_thread();
        start_phase(PHASE_POINTER, now);
    }
}

// Closes one rate step and starts the next. The clock and the resting axes are judged after the
// first step only; the third step ends the phase.
void finish_rate_step(int64_t now)
{
    run.rate_seen[run.rate_step] = fit_rate(run.fit);
    if (run.rate_step == 0) {
        if (!run.frontend_clock) {
            probe_settle(CHECK_CLOCK, VERDICT_REFUSED, "no get_time_usec to read");
        } else {
            // Both spans start at the first measured frame and end now. Only the differences are
            // compared, as the two clocks may count from different origins.
            const int64_t frontend = run.frontend_clock() - run.clock_frontend0;
            const double own = static_cast<double>(now - run.clock_own0);
            const double ratio = static_cast<double>(frontend) / own;
            const bool ok = ratio > 1 - CLOCK_TOLERANCE && ratio < 1 + CLOCK_TOLERANCE;
            probe_settle(CHECK_CLOCK, ok ? VERDICT_OK : VERDICT_DIFFERS, "advanced %.6f s in %.6f s of the core's clock",
                         static_cast<double>(frontend) * 1e-6, own * 1e-6);
        }
        if (run.analog_off)
            probe_settle(CHECK_ANALOG_REST, VERDICT_DIFFERS, "left %d,%d right %d,%d with nothing touched",
                         run.analog_first_off[0], run.analog_first_off[1], run.analog_first_off[2],
                         run.analog_first_off[3]);
        else
            probe_settle(CHECK_ANALOG_REST, VERDICT_OK, "all four read 0 in %u frames", run.analog_frames);
    }
    if (run.rate_step == 2) {
        finish_rates(now);
        return;
    }
    // 32 to 30 fps, then back to 60; the frames of each follow the new rate.
    const double next = run.rate_step == 0 ? 30.0 : 60.0;
    // av has to hold the new rate before the call, which passes it to the frontend.
    announce_av(next);
    const bool taken = env(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av, next == 30.0 ? " fps=30" : " fps=60");
    if (taken)
        run.fps = next;
    if (run.rate_step == 0)
        probe_settle(CHECK_AV_INFO, taken ? VERDICT_OK : VERDICT_REFUSED, taken ? "32 answered true" : "32 answered false");
    ++run.rate_step;
    // The rate the frontend last accepted, not the one asked for: after a refused 30 the second
    // step is held against 60.
    run.rate_expected[run.rate_step] = run.fps;
    // The fit and the phase's clock start over together, so the settling time runs again and no
    // frame of the old rate gets into the new slope.
    run.fit = Rate_Fit{};
    run.phase_start = now;
}

void rate_frame(int64_t now, const Reading &r)
{
    // The sticks are watched only here, before the first prompt asks the person to do anything,
    // and from the first frame on, settling time included.
    if (run.rate_step == 0) {
        ++run.analog_frames;
        if (!run.analog_off && (r.analog[0] || r.analog[1] || r.analog[2] || r.analog[3])) {
            run.analog_off = true;
            memcpy(run.analog_first_off, r.analog, sizeof r.analog);
        }
    }
    if (now - run.phase_start < SETTLE_US)
        return;
    // Taken in the same frame in which fit_add sets its origin, so the clock check covers the span
    // of the first rate measurement.
    if (run.fit.n == 0 && run.rate_step == 0) {
        run.clock_own0 = now;
        if (run.frontend_clock)
            run.clock_frontend0 = run.frontend_clock();
    }
    fit_add(run.fit, run.frame, now);
    // Both limits must hold. At 60 fps the second decides; at 5 fps the tenth frame comes only
    // after 1.8 s, so the frame count does.
    if (now - run.fit.t0 >= MEASURE_US && run.fit.n >= MEASURE_FRAMES)
        finish_rate_step(now);
}

void keyboard_frame(int64_t now)
{
    // take_keys ran earlier in this frame, so a release in the prompt's last frame still counts
    // before the time limit is looked at.
    if (probe_settled(CHECK_KEYBOARD)) {
        settle_key_thread();
        start_phase(PHASE_POINTER, now);
        return;
    }
    if (now - run.phase_start < PROMPT_US)
        return;
    // A press without its release and a release without its press are failures of the frontend.
    // Silence may only mean that nobody was there, so it is not judged.
    if (run.key_down_seen)
        probe_settle(CHECK_KEYBOARD, VERDICT_DIFFERS, "key %u pressed, its release never came", run.key_down_code);
    else if (run.key_up_orphan)
        probe_settle(CHECK_KEYBOARD, VERDICT_DIFFERS, "a release came without its press");
    else
        probe_settle(CHECK_KEYBOARD, VERDICT_NOT_SEEN, "no key came in 20 s");
    settle_key_thread();
    start_phase(PHASE_POINTER, now);
}

// What the pointer did short of a press inside the box; a failure only
// when the mouse shows the person did click.
void settle_pointer_and_mouse(const Reading &r)
{
    // From the least to the most that was seen. pointer_inside and pointer_pressed are kept over
    // the whole prompt, so both may be true although they never held in the same frame.
    const char *what = !run.pointer_moved && !run.pointer_pressed ? "never moved or pressed"
                       : !run.pointer_pressed                     ? "never pressed"
                       : run.pointer_inside                       ? "pressed, but not while inside the box"
                                                                  : "pressed, but never inside the box";
    probe_settle(CHECK_POINTER, run.mouse_pressed ? VERDICT_DIFFERS : VERDICT_NOT_SEEN,
                 "%s%s; last read %d,%d pressed=%d", what, run.mouse_pressed ? " while the mouse clicked" : "",
                 r.pointer[0], r.pointer[1], r.pointer[2]);
    const char *missing = run.mouse_dx || run.mouse_dy ? "no left button" : run.mouse_pressed ? "no motion" : "no motion, no button";
    // The pointer has to be settled first, as its verdict is read here: only a good click in the
    // box shows that someone was clicking, which makes a missing mouse a failure.
    if (probe_checks[CHECK_POINTER].verdict == VERDICT_OK)
        probe_settle(CHECK_MOUSE, VERDICT_DIFFERS, "%s while the pointer clicked in the box", missing);
    else
        probe_settle(CHECK_MOUSE, VERDICT_NOT_SEEN, "%s", missing);
}

// One change in an unpolled frame is enough to show that input moves without a poll, so it is
// tested before the polled changes.
void settle_poll(void)
{
    if (run.unpolled_changes)
        probe_settle(CHECK_POLL, VERDICT_INFO, "input changed in %u of %u frames without a poll", run.unpolled_changes,
                     run.unpolled_frames);
    else if (run.polled_changes)
        probe_settle(CHECK_POLL, VERDICT_INFO, "input held at the last poll in all %u frames without one",
                     run.unpolled_frames);
    else
        probe_settle(CHECK_POLL, VERDICT_NOT_SEEN, "no input changed while the probe skipped every other poll");
}

void pointer_frame(int64_t now, const Reading &r, bool polled)
{
    // Compared with the frame before. As polls alternate in this phase, an unpolled frame that
    // differs has input that changed since the last poll.
    const bool changed = memcmp(&r, &run.prev, sizeof r) != 0;
    if (polled)
        run.polled_changes += changed;
    else {
        ++run.unpolled_frames;
        run.unpolled_changes += changed;
    }

    const int px = pointer_pixel(r.pointer[0], PROBE_WIDTH), py = pointer_pixel(r.pointer[1], PROBE_HEIGHT);
    run.pointer_moved |= r.pointer[0] != run.prev.pointer[0] || r.pointer[1] != run.prev.pointer[1];
    run.pointer_px = px;
    run.pointer_py = py;
    const bool inside = px >= PROBE_BOX_X1 && px <= PROBE_BOX_X2 && py >= PROBE_BOX_Y1 && py <= PROBE_BOX_Y2;
    run.pointer_inside |= inside;
    run.pointer_pressed |= r.pointer[2] != 0;
    // Needs the press and the position in the same frame, unlike the flags above, which only feed
    // the explanation of a failure.
    if (inside && r.pointer[2])
        probe_settle(CHECK_POINTER, VERDICT_OK, "pressed at %d,%d (pixel %d,%d), inside the box", r.pointer[0],
                     r.pointer[1], px, py);
    run.mouse_dx += r.mouse[0];
    run.mouse_dy += r.mouse[1];
    run.mouse_pressed |= r.mouse[2] != 0;
    if ((run.mouse_dx || run.mouse_dy) && run.mouse_pressed)
        probe_settle(CHECK_MOUSE, VERDICT_OK, "moved %d,%d and pressed the left button", run.mouse_dx, run.mouse_dy);

    const bool pointer_done = probe_settled(CHECK_POINTER), mouse_done = probe_settled(CHECK_MOUSE);
    // The first of the two to succeed starts the other's 5 s. Settled at 8 s, the prompt ends by
    // 13 s; settled at 17 s, the 20 s limit comes first.
    if ((pointer_done || mouse_done) && !run.grace_start)
        run.grace_start = now;
    const bool out_of_time =
        now - run.phase_start >= PROMPT_US || (run.grace_start && now - run.grace_start >= GRACE_US);
    if (!(pointer_done && mouse_done) && !out_of_time)
        return;
    settle_pointer_and_mouse(r);
    settle_poll();
    if (send_geometry(ROUND_ASPECT)) {
        // How wide a pixel is shown relative to its height, for drawing a circle that looks round:
        // a 4:3 frame at aspect 2.0 gives 1.5. The float comes first, so the integers are not
        // divided by each other.
        run.pixel_aspect = ROUND_ASPECT * PROBE_HEIGHT / PROBE_WIDTH;
        start_phase(PHASE_ROUND, now);
    } else {
        // Without the new aspect there is no circle to judge, so the sequence ends here.
        probe_settle(CHECK_GEOMETRY, VERDICT_REFUSED, "37 answered false");
        start_phase(PHASE_DONE, now);
    }
}

void round_frame(int64_t now, const Reading &r, bool yes, bool no)
{
    // Only a fresh press counts: a key or button still held from before the prompt is no answer.
    // The polled state works beside the key events, so an answer is possible without the keyboard
    // callback. If both answers come in one frame, yes wins.
    yes |= (r.key_y && !run.prev.key_y) || (r.buttons[RETRO_DEVICE_ID_JOYPAD_Y] && !run.prev.buttons[RETRO_DEVICE_ID_JOYPAD_Y]);
    no |= (r.key_n && !run.prev.key_n) || (r.buttons[RETRO_DEVICE_ID_JOYPAD_B] && !run.prev.buttons[RETRO_DEVICE_ID_JOYPAD_B]);
    if (yes)
        probe_settle(CHECK_GEOMETRY, VERDICT_OK, "37 answered true; the circle looked round at aspect %.1f", ROUND_ASPECT);
    else if (no)
        probe_settle(CHECK_GEOMETRY, VERDICT_DIFFERS,
                     "37 answered true, but the circle was not round: the frame is not shown at aspect %.1f", ROUND_ASPECT);
    else if (now - run.phase_start >= PROMPT_US)
        probe_settle(CHECK_GEOMETRY, VERDICT_NOT_SEEN, "37 answered true; no answer to the circle in 20 s");
    else
        return;
    // The aspect goes back to 4:3 whatever the answer was, and the pixel aspect with it, so the
    // frames after this are drawn and shown square again.
    send_geometry(4.0f / 3.0f);
    run.pixel_aspect = 1.0f;
    start_phase(PHASE_DONE, now);
}

// Settles the mask, which is compared in every frame and so has to wait for the end. It runs again
// in each frame of PHASE_DONE, also after a refusal or a mismatch, and so counts on the verdict
// given first.
void finish(void)
{
    if (run.mask_held_frames)
        probe_settle(CHECK_JOYPAD_MASK, VERDICT_OK, "id 256 matched the buttons in all %u frames, %u with a button held",
                     run.frame, run.mask_held_frames);
    else
        probe_settle(CHECK_JOYPAD_MASK, VERDICT_NOT_SEEN, "no joypad button was held (id 256 matched in all %u frames)",
                     run.frame);
}

// The raw trace's frame: the fixed commands of frames 3 to 7 and one line of
// input, with what the checks do not read (pointer index 1, the pointer
// count, mouse index 1 and port 1, and port 0's mouse read again last: does
// a read change what the next one gets?).
void trace_frame(const Reading &r, bool updated, bool polled)
{
    // Sent with env and not send_geometry, so av keeps its own aspect whatever is answered.
    if (run.frame == 3 || run.frame == 4) {
        retro_game_geometry g = {256, 160, PROBE_WIDTH, PROBE_HEIGHT, run.frame == 3 ? 2.0f : 0.0f};
        env(RETRO_ENVIRONMENT_SET_GEOMETRY, &g, run.frame == 3 ? " aspect=2.0" : " aspect=0");
    } else if (run.frame == 5 || run.frame == 7) {
        // The first rate step needs at least ten measured frames, so in frames 5 and 7 av is still
        // what retro_load_game announced.
        env(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av);
    }
    int p1[3], m[3][3];
    for (unsigned id = 0; id < 3; ++id)
        p1[id] = read_input(RETRO_DEVICE_POINTER, 1, id);
    const int count = read_input(RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_COUNT);
    const unsigned mouse_at[3][2] = {{0, 1}, {1, 0}, {0, 0}};  // port, index
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned id = 0; id < 3; ++id) {
            // read_input asks port 0 only, so the place is marked by hand here.
            probe_enter(PLACE_STATE);
            m[i][id] = input_state_cb(mouse_at[i][0], RETRO_DEVICE_MOUSE, mouse_at[i][1], id);
            probe_enter(PLACE_RUN);
        }
    // As a double, so that -1 can stand for a frontend without a clock; whole microseconds stay
    // exact up to 2^53.
    const double t = run.frontend_clock ? static_cast<double>(run.frontend_clock()) : -1.0;
    trace("in frame=%u y=%d mask=%d p0=%d,%d,%d p1=%d,%d,%d count=%d m00=%d,%d,%d m01=%d,%d,%d m10=%d,%d,%d "
          "m00b=%d,%d,%d a=%d,%d,%d,%d t=%.0f upd=%d poll=%d",
          run.frame, r.buttons[RETRO_DEVICE_ID_JOYPAD_Y], r.mask, r.pointer[0], r.pointer[1], r.pointer[2], p1[0],
          p1[1], p1[2], count, r.mouse[0], r.mouse[1], r.mouse[2], m[0][0], m[0][1], m[0][2], m[1][0], m[1][1],
          m[1][2], m[2][0], m[2][1], m[2][2], r.analog[0], r.analog[1], r.analog[2], r.analog[3], t, updated ? 1 : 0,
          polled ? 1 : 0);
}

// Turns the sequence's state into what the window and the overlay show in this frame.
Probe_View view_of(int64_t now)
{
    Probe_View view{};
    view.pixel_aspect = run.pixel_aspect;
    switch (run.phase) {
    case PHASE_KEYBOARD: view.prompt = PROMPT_KEYBOARD; break;
    case PHASE_POINTER: view.prompt = PROMPT_POINTER; break;
    case PHASE_ROUND: view.prompt = PROMPT_ROUND; break;
    default: view.prompt = PROMPT_NONE; break;
    }
    if (view.prompt != PROMPT_NONE) {
        const int64_t left = PROMPT_US - (now - run.phase_start);
        // Rounded up, so the countdown shows 1 until the last microsecond is gone: 19000001 us
        // left show as 20, 1 us as 1, nothing left as 0.
        view.seconds_left = left > 0 ? static_cast<int>((left + 999999) / 1000000) : 0;
    }
    // No cursor before the first motion, as the position is just the resting value until then.
    if (run.phase == PHASE_POINTER && run.pointer_moved) {
        view.cursor = true;
        view.cursor_x = run.pointer_px;
        view.cursor_y = run.pointer_py;
    }
    return view;
}

const retro_controller_description port0_types[] = {
    {"Joypad", RETRO_DEVICE_JOYPAD},
    {"Mouse", RETRO_DEVICE_MOUSE},
};
// The empty entry ends the list, so only port 0 is described; the 2 is the length of port0_types.
const retro_controller_info ports[] = {{port0_types, 2}, {nullptr, 0}};

// The labels belong to the buttons round_frame takes as answers and must change with them. The
// entry with a null text ends the list.
const retro_input_descriptor descriptors[] = {
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Yes, the circle is round"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "No, it is not"},
    {0, 0, 0, 0, nullptr},
};

const char *device_word(unsigned device)
{
    // The low byte is the base type and the bits above it a subclass: 257, a joypad's first
    // subclass, still reads as joypad.
    switch (device & 0xff) {
    case RETRO_DEVICE_NONE: return "none";
    case RETRO_DEVICE_JOYPAD: return "joypad";
    case RETRO_DEVICE_MOUSE: return "mouse";
    case RETRO_DEVICE_KEYBOARD: return "keyboard";
    case RETRO_DEVICE_LIGHTGUN: return "lightgun";
    case RETRO_DEVICE_ANALOG: return "analog";
    case RETRO_DEVICE_POINTER: return "pointer";
    default: return "other";
    }
}

}  // namespace

void retro_set_environment(retro_environment_t cb)
{
    environ_cb = cb;
    const char *trace_setting = getenv("KELVANE_PROBE_TRACE");
    // Has to come before the first trace and after nothing that should be traced, as lines are
    // discarded while this is false.
    tracing = trace_setting && strcmp(trace_setting, "1") == 0;
    trace("set_environment call %u", ++set_environment_calls);
    bool yes = true;
    const bool ok = env(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
    // The frontend may call this function more than once. One acceptance is enough for the check,
    // and the single answers are collected for its text as far as they fit.
    run.no_game_true |= ok;
    const size_t used = strlen(run.no_game_answers);
    if (used + 3 < sizeof run.no_game_answers)
        snprintf(run.no_game_answers + used, sizeof run.no_game_answers - used, "%s%s", used ? " " : "",
                 ok ? "true" : "false");
}

void retro_get_system_info(struct retro_system_info *info)
{
    memset(info, 0, sizeof(*info));
    info->library_name = "Kelvane Probe";
    info->library_version = KELVANE_VERSION;
    info->valid_extensions = nullptr;
    info->need_fullpath = false;
    info->block_extract = true;
}

// Asks for the frontend's services and settles what their answers alone decide. The log comes
// first, so that the waiting trace lines go out and later ones follow directly.
void retro_init(void)
{
    retro_log_callback logging{};
    const bool log_ok = env(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging);
    // Zeroed beforehand, so a frontend that answers true without filling it in leaves a null
    // function, which gets the fallback as well.
    log_cb = log_ok && logging.log ? logging.log : fallback_log;
    // Only after log_cb is set, as trace calls it from here on. The line about 27 itself was still
    // queued and goes out with the flush.
    log_chosen = true;
    trace_flush();
    if (!log_ok)
        probe_settle(CHECK_LOG, VERDICT_REFUSED, "27 answered false; the lines go to stderr");
    else if (!logging.log)
        probe_settle(CHECK_LOG, VERDICT_DIFFERS, "27 answered true with a null function");
    else
        probe_settle(CHECK_LOG, VERDICT_OK, "27 gave a log function");

    retro_perf_callback perf{};
    const bool perf_ok = env(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, &perf);
    run.frontend_clock = perf_ok ? perf.get_time_usec : nullptr;
    if (!perf_ok)
        probe_settle(CHECK_PERF, VERDICT_REFUSED, "28 answered false");
    else if (!perf.get_time_usec)
        probe_settle(CHECK_PERF, VERDICT_DIFFERS, "28 answered true with a null get_time_usec");
    else
        probe_settle(CHECK_PERF, VERDICT_OK, "28 gave get_time_usec");

    run.keyboard_accepted = env(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, const_cast<retro_keyboard_callback *>(&probe_keyboard));
    const bool ports_ok = env(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info *>(ports));
    probe_settle(CHECK_CONTROLLER_INFO, ports_ok ? VERDICT_OK : VERDICT_REFUSED, "35 answered %s",
                 ports_ok ? "true" : "false");
    const bool descriptors_ok = env(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor *>(descriptors));
    probe_settle(CHECK_DESCRIPTORS, descriptors_ok ? VERDICT_OK : VERDICT_REFUSED, "11 answered %s",
                 descriptors_ok ? "true" : "false");
    // Id 256 means the mask only where the frontend says it has one.
    bool masks = false;
    // Only the answer counts; what the frontend writes into masks is not looked at.
    run.mask_offered = env(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, &masks);
    if (!run.mask_offered)
        probe_settle(CHECK_JOYPAD_MASK, VERDICT_REFUSED, "51 answered false: no mask to read");
}

bool retro_load_game(const struct retro_game_info *game)
{
    // A null info and an info with a null path both count as no content.
    const bool no_content = !game || !game->path;
    probe_settle(CHECK_NO_GAME, run.no_game_true && no_content ? VERDICT_OK : VERDICT_DIFFERS,
                 "18 answered %s; retro_load_game got %s", run.no_game_answers,
                 !game ? "a null info" : !game->path ? "an info with a null path" : "a path");

    unsigned format = RETRO_PIXEL_FORMAT_XRGB8888;
    const bool format_ok = env(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
    // Refused, the frames still go out as XRGB8888: the picture is wrong,
    // but the report goes on in the log.
    probe_settle(CHECK_PIXEL_FORMAT, format_ok ? VERDICT_OK : VERDICT_REFUSED, "10 with XRGB8888 answered %s",
                 format_ok ? "true" : "false");

    const char *dir = nullptr;
    if (env(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &dir))
        probe_set_save_dir(dir);

    announce_av(60.0);
    // Both copies start equal, so the first announced values do not look like a change.
    memcpy(&av_prev, &av, sizeof(av));
    run.fps = 60.0;
    run.pixel_aspect = 1.0f;
    // What an earlier load left is released before new things are made; the context goes before
    // the font it refers to.
    gui_release_context();
    gui_release_font();
    if (retro.surface) {
        Retro_FreeSurface(retro.surface);
        // Cleared before the new surface is made, so no pointer to the freed one is left.
        retro.surface = nullptr;
    }
    retro.surface = Retro_CreateRGBSurface32(PROBE_WIDTH, PROBE_HEIGHT);
    if (!retro.surface)
        return false;
    return gui_create();
}

void retro_run(void)
{
    // Read once at the start: the measurements and time limits of this frame all use this moment,
    // however long its callbacks take.
    const int64_t now = cpu_features_get_time_usec();
    ++run.frame;
    probe_begin_frame(run.frame);
    if (run.phase == PHASE_LOADED) {
        if (run.port_device_calls)
            probe_settle(CHECK_PORT_DEVICE, VERDICT_INFO, "%u call%s before the first frame, the first for port %u, device %u (%s)",
                         run.port_device_calls, run.port_device_calls == 1 ? "" : "s", run.first_port, run.first_device,
                         device_word(run.first_device));
        else
            probe_settle(CHECK_PORT_DEVICE, VERDICT_INFO, "not called before the first frame");
        // Set here and not by finish_rate_step, which sets the expected rate only for the two
        // later steps.
        run.rate_expected[0] = run.fps;
        start_phase(PHASE_RATE, now);
    }

    bool updated = false;
    const bool variables = env(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated);
    if (!variables)
        ++run.variable_refusals;
    if (run.frame == 1)
        trace("env %u -> %d updated=%d", RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, variables ? 1 : 0, updated ? 1 : 0);
    // The count goes up in each updated frame, but only the first one is remembered by number.
    if (updated && !run.updated_frames++)
        run.first_updated_frame = run.frame;

    // During the pointer prompt every other frame goes without a poll, to
    // see whether input still changes then.
    const bool polled = !(run.phase == PHASE_POINTER && (run.frame & 1));
    if (polled && input_poll_cb) {
        probe_enter(PLACE_POLL);
        input_poll_cb();
        probe_enter(PLACE_RUN);
    }
    // Before trace_frame, whose extra mouse reads might otherwise change what the checks get.
    const Reading r = read_all();
    if (tracing)
        trace_frame(r, updated, polled);
    bool yes = false, no = false;
    // Before the phases, as keyboard_frame looks for the verdict a release gives and round_frame
    // takes the yes and no found here.
    take_keys(&yes, &no);
    check_every_frame(r);

    // Chosen once, so a phase started in this frame gets its first call in the next one.
    switch (run.phase) {
    case PHASE_RATE: rate_frame(now, r); break;
    case PHASE_KEYBOARD: keyboard_frame(now); break;
    case PHASE_POINTER: pointer_frame(now, r, polled); break;
    case PHASE_ROUND: round_frame(now, r, yes, no); break;
    default: break;
    }
    // Tested after the switch, so the frame that ends the sequence also settles the mask.
    if (run.phase == PHASE_DONE)
        finish();
    run.prev = r;

    // Without a surface or a font the frame goes out with no picture, but input, checks and audio
    // carry on.
    if (retro.surface && retro.font) {
        const Probe_View view = view_of(now);
        probe_build_window(view);
        nk_retro_draw_frame(retro.surface, &retro.ctx, 0x1E1E1EFFu);
        // Only after drawing: it drops the GUI's commands, which nk_retro_draw_frame has just
        // used, and readies the context for the next window.
        nk_clear(&retro.ctx);
        probe_draw_overlay(view);
        if (tracing) {
            // Which frame a picture on the screen is: its green, at the centre.
            const uint32_t mark = 0xff000000u | (run.frame & 0xff) << 8;
            for (unsigned y = PROBE_HEIGHT / 2 - 2; y < PROBE_HEIGHT / 2 + 2; ++y)
                for (unsigned x = PROBE_WIDTH / 2 - 2; x < PROBE_WIDTH / 2 + 2; ++x)
                    static_cast<uint32_t *>(retro.surface->pixels)[y * PROBE_WIDTH + x] = mark;
        }
        probe_enter(PLACE_VIDEO);
        video_cb(retro.surface->pixels, PROBE_WIDTH, PROBE_HEIGHT, static_cast<size_t>(PROBE_WIDTH) * 4);
    }
    send_audio();
    // From here to the next retro_run, keys count as having come between frames.
    probe_enter(PLACE_BETWEEN);
}

void retro_set_controller_port_device(unsigned port, unsigned device)
{
    trace("set_controller_port_device port=%u device=%u", port, device);
    // Calls after the first frame has begun are traced but not counted, as the check is about what
    // the frontend sets up beforehand. It is settled in frame 1 from these fields.
    if (run.frame != 0)
        return;
    if (!run.port_device_calls++) {
        run.first_port = port;
        run.first_device = device;
    }
}

// Size 0 tells the frontend that there are no save states.
size_t retro_serialize_size(void)
{
    trace("serialize_size");
    return 0;
}
