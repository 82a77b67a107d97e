// A libretro core opened as a shared library: every entry point of API version 1,
// resolved up front so that a library missing any of them is refused before
// the first call.
#pragma once

#include <string>

#include "core/retro_abi.h"

struct CoreLibrary {
    void *handle = nullptr;

    void (*set_environment)(retro_environment_t) = nullptr;
    void (*set_video_refresh)(retro_video_refresh_t) = nullptr;
    void (*set_audio_sample)(retro_audio_sample_t) = nullptr;
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
    void (*set_input_poll)(retro_input_poll_t) = nullptr;
    void (*set_input_state)(retro_input_state_t) = nullptr;
    void (*init)(void) = nullptr;
    void (*deinit)(void) = nullptr;
    unsigned (*api_version)(void) = nullptr;
    void (*get_system_info)(struct retro_system_info *) = nullptr;
    void (*get_system_av_info)(struct retro_system_av_info *) = nullptr;
    void (*set_controller_port_device)(unsigned, unsigned) = nullptr;
    void (*reset)(void) = nullptr;
    void (*run)(void) = nullptr;
    size_t (*serialize_size)(void) = nullptr;
    bool (*serialize)(void *, size_t) = nullptr;
    bool (*unserialize)(const void *, size_t) = nullptr;
    void (*cheat_reset)(void) = nullptr;
    void (*cheat_set)(unsigned, bool, const char *) = nullptr;
    bool (*load_game)(const struct retro_game_info *) = nullptr;
    bool (*load_game_special)(unsigned, const struct retro_game_info *, size_t) = nullptr;
    void (*unload_game)(void) = nullptr;
    unsigned (*get_region)(void) = nullptr;
    void *(*get_memory_data)(unsigned) = nullptr;
    size_t (*get_memory_size)(unsigned) = nullptr;
};

// Opens the library at `path` and resolves its entry points. On failure
// returns false with a one-line reason in `error` (without the path).
bool open_core(const std::string &path, CoreLibrary &core, std::string &error);
