// Kelvane Probe: a core that measures the frontend it runs in. It runs a
// fixed sequence of checks, each ending in a verdict, and reports them in the
// log, on the screen and in a Markdown file in the save directory.
//
// It shares Kelvane's state record (the surface, the font record and the GUI
// context in `retro`, the host callbacks, `av`), its renderer and its GUI
// set-up; everything of its own lives here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/retro_abi.h"

enum Probe_Check_Id {
    CHECK_NO_GAME,
    CHECK_PIXEL_FORMAT,
    CHECK_LOG,
    CHECK_PERF,
    CHECK_CLOCK,
    CHECK_KEYBOARD,
    CHECK_KEY_THREAD,
    CHECK_CONTROLLER_INFO,
    CHECK_PORT_DEVICE,
    CHECK_DESCRIPTORS,
    CHECK_VARIABLE_UPDATE,
    CHECK_GEOMETRY,
    CHECK_AV_INFO,
    CHECK_PACING,
    CHECK_AUDIO,
    CHECK_POLL,
    CHECK_POINTER,
    CHECK_MOUSE,
    CHECK_JOYPAD_MASK,
    CHECK_ANALOG_REST,
    CHECK_COUNT
};

enum Probe_Verdict { VERDICT_PENDING, VERDICT_OK, VERDICT_DIFFERS, VERDICT_REFUSED, VERDICT_NOT_SEEN, VERDICT_INFO };

struct Probe_Check {
    const char *id;
    const char *expects;  // the contract, for the report file
    Probe_Verdict verdict;
    char seen[192];
};

extern Probe_Check probe_checks[CHECK_COUNT];

// The person-checks, in the order they are asked.
enum Probe_Prompt { PROMPT_NONE, PROMPT_KEYBOARD, PROMPT_POINTER, PROMPT_ROUND };

// What the screen shows besides the list.
struct Probe_View {
    Probe_Prompt prompt;
    int seconds_left;
    bool cursor;         // the pointer as the probe reads it, in frame pixels
    int cursor_x, cursor_y;
    float pixel_aspect;  // the circle's, as 37 announced it
};

// The frame's size, fixed for the whole run; 37 changes only the aspect ratio.
constexpr unsigned PROBE_WIDTH = 800, PROBE_HEIGHT = 600;

// The pointer prompt's box and the circle's centre and height, in frame pixels.
constexpr int PROBE_BOX_X1 = 580, PROBE_BOX_Y1 = 360, PROBE_BOX_X2 = 760, PROBE_BOX_Y2 = 520;
constexpr int PROBE_CIRCLE_X = 670, PROBE_CIRCLE_Y = 440, PROBE_CIRCLE_R = 90;

// ---- report.cpp --------------------------------------------------------------

const char *probe_verdict_name(Probe_Verdict verdict);

// Sets a check's verdict and what was seen (printf-formatted) once, and logs
// its line at once. When it settles the last check, logs the done line and
// writes the report file into `save_dir` (when not null).
void probe_settle(Probe_Check_Id id, Probe_Verdict verdict, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
bool probe_settled(Probe_Check_Id id);
bool probe_all_settled(void);
// Tells the person what to do next, in the log, above the report on the screen.
void probe_log_prompt(Probe_Prompt prompt);
const char *probe_prompt_text(Probe_Prompt prompt);
// The save directory the report file goes to; null for none.
void probe_set_save_dir(const char *dir);

// Builds the report window into retro.ctx.
void probe_build_window(const Probe_View &view);
// Paints what the prompt needs over the drawn window: the box, the circle, the cursor.
void probe_draw_overlay(const Probe_View &view);

// ---- keys.cpp ------------------------------------------------------------------

// Where the retro_run thread is, for a key that comes while it runs.
enum Probe_Place { PLACE_BETWEEN, PLACE_RUN, PLACE_POLL, PLACE_STATE, PLACE_VIDEO, PLACE_AUDIO, PLACE_COUNT };
const char *probe_place_name(int place);

struct Probe_Key {
    bool down;
    unsigned keycode;
    uint32_t character;
    uint16_t modifiers;
    bool on_run_thread;
    int place;
    unsigned frame;  // the frame that was running or last ran
};

// The record handed over with 12.
extern const retro_keyboard_callback probe_keyboard;
// Marks where the retro_run thread is now; retro_run starts with the frame number.
void probe_enter(int place);
void probe_begin_frame(unsigned frame);
// The next key in the order they came, false when none is waiting.
bool probe_next_key(Probe_Key &key);

