# retro-gtk (the libretro library of GNOME's games app) runs the release core
# headless in its retro-runner process, driven through a controller object by
# the same script that kelvane-host runs. scripts/bootstrap installs it, so a
# missing package is a broken set-up, not a reason to skip.
find_package(PkgConfig REQUIRED)
pkg_check_modules(RETRO_GTK IMPORTED_TARGET retro-gtk-1 gtk+-3.0)
if(NOT RETRO_GTK_FOUND)
  message(FATAL_ERROR "retro-gtk-1 not found: install libretro-gtk-1-dev and retro-runner (scripts/bootstrap does)")
endif()
find_program(RETRO_RUNNER retro-runner PATHS /usr/libexec /usr/lib/retro-gtk NO_DEFAULT_PATH)
if(NOT RETRO_RUNNER)
  message(FATAL_ERROR "retro-runner not found: install retro-runner (scripts/bootstrap does)")
endif()

add_executable(retrogtk_run retrogtk_run.c)
target_link_libraries(retrogtk_run PRIVATE PkgConfig::RETRO_GTK)
target_compile_options(retrogtk_run PRIVATE ${KELVANE_WARNINGS})

add_test(NAME retrogtk_input_reaches_core
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_input.sh $<TARGET_FILE:retrogtk_run>
                 ${KELVANE_FOREIGN_CORE} $<TARGET_FILE:kelvane-host> $<TARGET_FILE:png_diff>
                 ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_click.kvs ${CMAKE_CURRENT_BINARY_DIR}/retrogtk)
set_tests_properties(retrogtk_input_reaches_core PROPERTIES TIMEOUT 120)

# The probe core in retro-gtk: its answers, 37 and the input it reads.
include(${CMAKE_CURRENT_SOURCE_DIR}/frontend_probe.cmake)
add_test(NAME retrogtk_probe
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_probe.sh $<TARGET_FILE:retrogtk_run>
                 ${KELVANE_FRONTEND_PROBE} ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_probe.kvs
                 ${CMAKE_CURRENT_BINARY_DIR}/retrogtk_probe)
set_tests_properties(retrogtk_probe PROPERTIES TIMEOUT 120)
# Its keyboard callback, which only a GTK widget feeds: under Xvfb.
add_test(NAME retrogtk_probe_keyboard
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_probe.sh --keyboard $<TARGET_FILE:retrogtk_run>
                 ${KELVANE_FRONTEND_PROBE} ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_probe_keyboard.kvs
                 ${CMAKE_CURRENT_BINARY_DIR}/retrogtk_probe_keyboard)
set_tests_properties(retrogtk_probe_keyboard PROPERTIES TIMEOUT 120)
# Its whole sequence in a window of retro-gtk's core view under Xvfb, the
# prompts answered with X input: the report's verdicts must be the kept ones.
# Two jobs, as retroarch_probe_report: its pacing is measured.
add_test(NAME retrogtk_probe_report
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/retrogtk_probe.sh --report ${PROJECT_SOURCE_DIR}/docs/probe-reports/retrogtk-1.0.2.md
                 $<TARGET_FILE:x_screen> $<TARGET_FILE:retrogtk_run> ${KELVANE_FRONTEND_PROBE}
                 ${CMAKE_CURRENT_BINARY_DIR}/retrogtk_probe_report)
set_tests_properties(retrogtk_probe_report PROPERTIES TIMEOUT 180 PROCESSORS 2)
