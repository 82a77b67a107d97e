// An in-process host for unit tests of the entry points: records every
// environment command, log line, video call and audio batch, and answers
// from settings the test chooses.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/retro_abi.h"

struct FakeHost {
    struct Env {
        unsigned cmd;
        retro_system_av_info av;  // commands 32 and 37
    };
    struct Video {
        const void *data;
        unsigned width, height;
        size_t pitch;
        uint32_t first_pixel;
    };
    struct Log {
        int level;
        std::string text;
    };

    std::set<unsigned> refused;       // commands answered false
    bool null_time_usec = false;      // answer 28 true with no clock
    retro_time_t clock = 0;
    std::vector<Env> env;
    std::vector<Log> logs;
    std::vector<Video> video;
    std::vector<size_t> audio;
    bool audio_silent = true;
    retro_keyboard_event_t keyboard = nullptr;
    const retro_input_descriptor *descriptors = nullptr;
    int16_t (*input)(unsigned port, unsigned device, unsigned index, unsigned id) = nullptr;
    bool offers_poll = true;          // false: retro_set_input_poll(nullptr)
    struct Poll {
        size_t env_before;            // environment commands sent before it
        size_t queries_before;        // input queries made before it
    };
    std::vector<Poll> polls;
    size_t queries = 0;

    // Installs this host's callbacks into the core (retro_set_environment and
    // the other setters) and makes it the current host.
    void attach();
    std::vector<unsigned> commands() const;
    void clear_records();
};

FakeHost &fake_host();
