// One traced session: the host's side of every libretro callback, the input
// table, the clock and the refusals the script sets, and the core's lifecycle.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/retro_abi.h"
#include "host/core_library.h"
#include "host/key_thread.h"
#include "host/script.h"
#include "host/trace.h"

enum class Stage { Closed, Started, Loaded };

// The ways --fault makes the host break the contract, one check each, as
// real frontends were measured to.
enum class Fault : unsigned {
    RefuseGeometry,  // 37 answers false
    ClockZero,       // get_time_usec reads 0
    UpdatedAlways,   // 17 says updated in every frame
    Fixed60,         // frames stay paced at 60 fps whatever a 32 says
    AnalogMinusOne,  // the analog axes rest at -1
    NoPointer,       // the pointer reads 0
    HalfAudio,       // the batch callback takes half the frames
};

// The fault a --fault word names; false for any other word.
bool parse_fault(const std::string &word, Fault &fault);

// The most recent frame the core handed over, copied out of the core's buffer.
struct SavedFrame {
    std::vector<uint8_t> pixels;  // rows of width * 4 bytes, no gap
    unsigned width = 0, height = 0;
    int64_t frame = 0;            // the frame that drew it
};

struct Session {
    CoreLibrary core;
    Trace trace;

    Stage stage = Stage::Closed;
    bool auto_start = true;       // the script has no init: the host starts and loads the core itself
    bool started_once = false;

    std::set<unsigned> refused;   // env commands answered false
    bool perf_null = false;       // 28 answers true with a null get_time_usec

    std::map<InputKey, int16_t> inputs;  // until changed
    std::map<InputKey, int16_t> once;    // the next frame only
    bool trace_queries = false;

    // A strict frontend reads its devices only when the core polls, and
    // answers queries from what that poll saw. --lenient-input answers from
    // the script's inputs as they are now, polled or not.
    bool lenient_input = false;
    std::map<InputKey, int16_t> latched; // the inputs as the core's last poll found them
    unsigned polls = 0;                  // input_poll calls in this frame
    bool unpolled_read_traced = false;   // this frame's read-before-poll line is out

    int64_t clock = 0;
    int64_t clock_auto = 0;       // added after every frame

    retro_keyboard_event_t keyboard = nullptr;
    KeyDelivery key_delivery = KeyDelivery::Main;  // keythread, or --key-thread before the script
    std::vector<KeyEvent> keys_for_poll;           // keythread poll: what the next input_poll delivers
    KeyThread key_thread;
    unsigned pixel_format = RETRO_PIXEL_FORMAT_0RGB1555;  // libretro's default until 10 is accepted
    retro_system_av_info av{};    // what the core last reported
    bool have_av = false;

    unsigned frame_width = 0, frame_height = 0;  // of the last frame handed over, or the load's av info
    int64_t frame = 0;            // frames run so far
    unsigned queries = 0;         // input queries in this frame
    unsigned clock_reads = 0;     // clock reads in this frame
    SavedFrame last;

    // --realtime: each frame starts 1 / fps after the one before (fps as the
    // core last announced it), and get_time_usec reads the real clock.
    bool realtime = false;
    int64_t next_frame_at = 0;
    unsigned faults = 0;          // 1 << Fault
    std::string save_dir;         // what 31 answers; empty: refused

    // The script's wait: the core's log lines after the one that ended the
    // last wait, so a line that came in the frames before a wait still counts.
    std::vector<std::string> log_since_wait;

    std::string png_path;         // --png
    int64_t png_frame = 0;        // --png-frame; 0 = the last frame
};

inline bool has_fault(const Session &s, Fault f) { return (s.faults >> static_cast<unsigned>(f)) & 1; }

// Runs the script on the session, then closes the core (unload, deinit) as
// far as it was opened, whatever happened. Returns false with a one-line
// message in `error` when a command could not be carried out.
bool run_session(Session &session, const Script &script, std::string &error);

// Traces retro_api_version and checks it; false with a message otherwise.
bool check_api_version(Session &session, std::string &error);
