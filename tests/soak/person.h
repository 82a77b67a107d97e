// The person at the window: picks gestures at random (bursts of raw noise
// on every device, clicks anywhere in the window, clicks on the property
// arrows, options, button, tabs and mode list, drags and typed values) and
// plays them a frame at a time with the devices of the current mouse mode.
#pragma once

#include <cstdint>
#include <vector>

#include "core/retro_abi.h"
#include "soak_host.h"
#include "window_map.h"

struct Rng {
    uint64_t state;
    uint64_t next();
    // Uniform in lo..hi, both included.
    int range(int lo, int hi);
    bool chance(int one_in);
};

// What the run knows between frames.
struct View {
    struct nk_context *ctx;
    int mode;  // the mouse mode the coming frame uses
    int x, y;  // the GUI pointer
    unsigned width, height;
    retro_time_t clock;
};

struct KeyEvent {
    bool down;
    unsigned keycode;
    uint16_t modifiers;
};

struct FrameInput {
    PortInput port;
    KeyEvent keys[4];
    int key_count;
    bool clock_may_jump;  // only in noise, so timed gestures keep their timing
};

enum StepKind { STEP_WAIT, STEP_NOISE, STEP_AIM, STEP_PRESS, STEP_RELEASE, STEP_MOVE, STEP_TAP, STEP_HOLD,
                STEP_WHEEL, STEP_KEY };

struct Step {
    StepKind kind;
    int frames;         // WAIT, NOISE, WHEEL, MOVE: how many
    const Spot *spot;   // AIM at a widget, or at (x, y) when null
    int x, y;
    int dx, dy;         // MOVE: total motion; WHEEL: dy is the direction
    KeyEvent key;
};

struct PersonStats {
    uint64_t gestures, aimed, missed, aborted, mode_requests, typed;
};

struct Person {
    Rng rng;
    const WindowMap *map;
    PortInput held;  // device state carried from frame to frame
    std::vector<Step> steps;
    size_t at;
    int step_frame;  // frames spent in the current step
    int gesture_mode;
    bool opened_tab;  // the gesture has already expanded a tab it needed
    int touch_phase;  // touchpad aiming and holding, within one step
    retro_time_t touch_time;
    PersonStats stats;
};

void person_init(Person *p, uint64_t seed, const WindowMap *map);
// Forgets the gesture under way, as after the core was reloaded.
void person_reset(Person *p);
FrameInput person_next_frame(Person *p, const View &view);
