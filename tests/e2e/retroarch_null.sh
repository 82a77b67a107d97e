# Sourced by the headless RetroArch tests: retroarch_null_config WORK writes
# WORK/retroarch.cfg for null drivers, no content and every directory in
# WORK, so the user's own configuration stays out of it.
retroarch_null_config() {
    cat > "$1/retroarch.cfg" <<CFG
video_driver = "null"
audio_driver = "null"
input_driver = "null"
input_joypad_driver = "null"
menu_driver = "null"
audio_enable = "false"
config_save_on_exit = "false"
savefile_directory = "$1"
savestate_directory = "$1"
system_directory = "$1"
core_options_path = "$1/options.cfg"
CFG
}
