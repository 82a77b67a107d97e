/*
 * Checks that a path names a regular file, loads it through the platform layer and looks up the
 * entry points of a libretro core by name. The pointers gather in a local CoreLibrary that is
 * copied to the caller's only once every lookup has succeeded, so a failed open leaves the
 * caller's `core` as it was. Each failure ends the attempt with a single reason in `error`, to
 * which main adds the path.
 */
#include "host/core_library.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/platform.h"

namespace {

// Fn is deduced from the slot, so the address is cast to the very type the field declares. When
// the symbol is missing the slot keeps its value and `error` names the symbol.
template <typename Fn> bool resolve(void *handle, const char *name, Fn &slot, std::string &error)
{
    void *symbol = platform_library_symbol(handle, name);
    if (!symbol) {
        error = std::string("not a libretro core: it has no ") + name;
        return false;
    }
    slot = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

bool open_core(const std::string &path, CoreLibrary &core, std::string &error)
{
    // The loader's own messages, for a missing file, read like a search
    // failure; say plainly what is wrong with the file.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::string("cannot open core: ") + strerror(errno);
        return false;
    }
    // stat follows symbolic links, so a link to a core passes, while a directory or a FIFO stops
    // here and never reaches the loader.
    if (!S_ISREG(st.st_mode)) {
        error = "cannot open core: not a regular file";
        return false;
    }

    std::string why;
    void *handle = platform_open_library(path, why);
    if (!handle) {
        error = "cannot load core: " + why;
        return false;
    }

    CoreLibrary c;
    c.handle = handle;
    // The chain stops at the first missing name, so no later lookup overwrites `error`: a library
    // that lacks both retro_init and retro_run is reported for retro_init.
    const bool ok = resolve(handle, "retro_api_version", c.api_version, error) &&
                    resolve(handle, "retro_set_environment", c.set_environment, error) &&
                    resolve(handle, "retro_set_video_refresh", c.set_video_refresh, error) &&
                    resolve(handle, "retro_set_audio_sample", c.set_audio_sample, error) &&
                    resolve(handle, "retro_set_audio_sample_batch", c.set_audio_sample_batch, error) &&
                    resolve(handle, "retro_set_input_poll", c.set_input_poll, error) &&
                    resolve(handle, "retro_set_input_state", c.set_input_state, error) &&
                    resolve(handle, "retro_init", c.init, error) &&
                    resolve(handle, "retro_deinit", c.deinit, error) &&
                    resolve(handle, "retro_get_system_info", c.get_system_info, error) &&
                    resolve(handle, "retro_get_system_av_info", c.get_system_av_info, error) &&
                    resolve(handle, "retro_set_controller_port_device", c.set_controller_port_device, error) &&
                    resolve(handle, "retro_reset", c.reset, error) &&
                    resolve(handle, "retro_run", c.run, error) &&
                    resolve(handle, "retro_serialize_size", c.serialize_size, error) &&
                    resolve(handle, "retro_serialize", c.serialize, error) &&
                    resolve(handle, "retro_unserialize", c.unserialize, error) &&
                    resolve(handle, "retro_cheat_reset", c.cheat_reset, error) &&
                    resolve(handle, "retro_cheat_set", c.cheat_set, error) &&
                    resolve(handle, "retro_load_game", c.load_game, error) &&
                    resolve(handle, "retro_load_game_special", c.load_game_special, error) &&
                    resolve(handle, "retro_unload_game", c.unload_game, error) &&
                    resolve(handle, "retro_get_region", c.get_region, error) &&
                    resolve(handle, "retro_get_memory_data", c.get_memory_data, error) &&
                    resolve(handle, "retro_get_memory_size", c.get_memory_size, error);
    // No entry point has been called yet and `core` is untouched, so the handle can be given back
    // at once; the pointers already in `c` go out of use with it.
    if (!ok) {
        platform_close_library(handle);
        return false;
    }
    // The library stays mapped until the process exits, so that a leak
    // report at exit can still name the core's functions.
    core = c;
    return true;
}
