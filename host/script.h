// The session script: a list of commands read from a small line-based text
// format (host/README.md describes it). Parsing is complete before the core
// is touched, so a bad line never leaves a half-run session behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class Op {
    Init,          // retro_set_environment, the other setters, retro_init, retro_get_system_info
    Load,          // retro_load_game(NULL), then retro_get_system_av_info if it succeeded
    Unload,        // retro_unload_game
    Deinit,        // retro_deinit
    Reset,         // retro_reset
    Run,           // count frames; flag: run even without a loaded game
    AvInfo,        // retro_get_system_av_info
    Device,        // retro_set_controller_port_device(port, device)
    Refuse,        // env command `number` answers false; flag: 28 answers true with a null clock
    Allow,         // undoes Refuse for `number`
    Input,         // input table entry
    Once,          // input value for the next frame only
    Key,           // keyboard event; flag: down
    KeyThread,     // how key events reach the core from now on (key_delivery); flag: only wait for the key thread
    ClockSet,      // clock = number
    ClockStep,     // clock += number
    ClockAuto,     // clock += number after every frame
    Png,           // save the most recent frame to path
    TraceQueries,  // flag: trace every input query
    Point,         // pointer index `input.index` onto surface pixel (pixel_x, pixel_y); flag: also pressed
    Lift,          // pointer index `input.index` no longer pressed
    Wait,          // run at most `number` frames, until the core logs a line holding `path`
};

// Which thread calls the core's keyboard callback for a key command, and when.
enum class KeyDelivery {
    Main,     // the script's thread, at once, between frames
    Between,  // the key thread, at once; the script waits for it, so still between frames
    Poll,     // the key thread, inside the core's next input_poll call, which waits for it
    Free,     // the key thread, as soon as it can, while the script goes on running frames
};

struct InputKey {
    unsigned port = 0, device = 0, index = 0, id = 0;
    bool operator<(const InputKey &o) const
    {
        if (port != o.port)
            return port < o.port;
        if (device != o.device)
            return device < o.device;
        if (index != o.index)
            return index < o.index;
        return id < o.id;
    }
};

struct Command {
    Op op = Op::Run;
    int line = 0;
    int64_t number = 0;     // frame count, env command, clock microseconds, port
    bool flag = false;
    InputKey input;         // Input, Once; Device uses port and device
    int16_t value = 0;      // Input, Once
    unsigned keycode = 0;   // Key
    uint32_t character = 0;
    uint16_t modifiers = 0;
    KeyDelivery key_delivery = KeyDelivery::Main;  // KeyThread
    std::string path;       // Png
    unsigned pixel_x = 0, pixel_y = 0;  // Point
};

struct Script {
    std::string name;       // as shown in messages: the path, or <stdin>
    std::vector<Command> commands;
};

// Parses the whole of `in`. On a bad line returns false with
// "NAME:LINE: message" in `error`.
bool parse_script(FILE *in, const std::string &name, Script &script, std::string &error);

// Name of a libretro device number for the trace ("joypad"), or null.
const char *device_name(unsigned device);

// The key delivery that a keythread word (off, between, poll, free) names;
// false for any other word.
bool parse_key_delivery(const std::string &word, KeyDelivery &delivery);
