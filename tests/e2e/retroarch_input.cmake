# RetroArch under Xvfb, gl video and x input drivers, its window's arrows
# clicked by an X pointer; once in each of its input poll modes
# (input_poll_type_behavior 0 early, 1 normal, 2 late). The walk to
# 2048x2048 is the same script with --walk, run by hand.
foreach(mode 0 1 2)
  add_test(NAME retroarch_input_poll_mode_${mode}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_input.sh ${KELVANE_FOREIGN_CORE}
                   $<TARGET_FILE:kelvane-host> $<TARGET_FILE:png_diff>
                   ${CMAKE_CURRENT_BINARY_DIR}/retroarch_input/poll${mode} ${mode})
  set_tests_properties(retroarch_input_poll_mode_${mode} PROPERTIES TIMEOUT 120)
endforeach()

# The sdl2 video and input drivers, which place the window elsewhere and read
# the pointer through SDL, in the strict poll mode.
add_test(NAME retroarch_input_sdl2_poll_mode_1
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_input.sh --drivers sdl2 ${KELVANE_FOREIGN_CORE}
                 $<TARGET_FILE:kelvane-host> $<TARGET_FILE:png_diff>
                 ${CMAKE_CURRENT_BINARY_DIR}/retroarch_input/sdl2-poll1 1)
set_tests_properties(retroarch_input_sdl2_poll_mode_1 PROPERTIES TIMEOUT 120)

# Widths typed into the Width field with X keys while RetroArch's video
# thread hands the keys over (video_threaded), in its default poll mode
# (2, late): the core must log exactly kelvane-host's changes.
add_test(NAME retroarch_input_keys_threaded
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_input.sh --script ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_keys.kvs
                 --threaded ${KELVANE_FOREIGN_CORE} $<TARGET_FILE:kelvane-host> $<TARGET_FILE:png_diff>
                 ${CMAKE_CURRENT_BINARY_DIR}/retroarch_input/keys-threaded 2)
set_tests_properties(retroarch_input_keys_threaded PROPERTIES TIMEOUT 120)

# png_diff's --ignore, which the screenshots above rely on.
add_test(NAME png_diff_ignores_a_rectangle
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_input_ignore.sh ${KELVANE_FOREIGN_CORE}
                 $<TARGET_FILE:kelvane-host> $<TARGET_FILE:png_diff> ${CMAKE_CURRENT_BINARY_DIR}/png_diff_ignore)

# The probe core in RetroArch (gl, x): its answers, its calls of
# retro_set_environment, and what the pointer, mouse, joypad and keyboard
# callback hand it.
include(${CMAKE_CURRENT_SOURCE_DIR}/frontend_probe.cmake)
add_test(NAME retroarch_probe
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_probe.sh ${KELVANE_FRONTEND_PROBE}
                 ${CMAKE_CURRENT_BINARY_DIR}/retroarch_probe)
set_tests_properties(retroarch_probe PROPERTIES TIMEOUT 120)
# Its whole sequence as a person runs it, the prompts answered with X input:
# the report's verdicts must be the kept ones. Its pacing is measured, so it
# counts as two jobs: the frontend and its X server each keep a CPU busy,
# and one starved of its CPU misses frames.
add_test(NAME retroarch_probe_report
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_probe.sh --report ${PROJECT_SOURCE_DIR}/docs/probe-reports/retroarch-1.14.md
                 $<TARGET_FILE:x_screen> ${KELVANE_FRONTEND_PROBE} ${CMAKE_CURRENT_BINARY_DIR}/retroarch_probe_report)
set_tests_properties(retroarch_probe_report PROPERTIES TIMEOUT 180 PROCESSORS 2)

# Which thread of RetroArch calls the keyboard callback, and where the thread
# that runs retro_run is at that moment, for its video and input drivers
# (probe core, digits typed on the window). Poll mode 2 (late) is
# RetroArch's default. NAME|DRIVERS THREADED POLL_MODE WANT
set(RETROARCH_KEY_THREADS
  "gl_x_threaded|gl-x true 2 other:during"
  "gl_x|gl-x false 2 run:between"
  "gl_sdl2_threaded|gl-sdl2 true 2 other:during"
  "sdl2|sdl2 false 2 run:state"
  "sdl2_threaded|sdl2 true 2 run:state"
  "sdl2_poll_mode_1|sdl2 false 1 run:poll")
foreach(row IN LISTS RETROARCH_KEY_THREADS)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 args)
  separate_arguments(args)
  add_test(NAME retroarch_probe_keys_${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retroarch_probe_keys.sh ${KELVANE_FRONTEND_PROBE}
                   ${CMAKE_CURRENT_BINARY_DIR}/retroarch_probe_keys/${name} ${args})
  set_tests_properties(retroarch_probe_keys_${name} PROPERTIES TIMEOUT 120)
endforeach()
