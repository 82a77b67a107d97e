# Kodi (kodi.bin, Debian's kodi-bin) with its libretro wrapper
# (kodi-game-libretro) and joystick add-on (kodi-peripheral-joystick), which
# scripts/bootstrap installs: a missing one is a broken set-up, not a reason
# to skip. The tests install the build's add-on folder into a private home.
find_program(KODI_BIN kodi.bin PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/kodi NO_DEFAULT_PATH)
if(NOT KODI_BIN OR NOT EXISTS /usr/share/kodi/addons/game.libretro/addon.xml
   OR NOT EXISTS /usr/share/kodi/addons/peripheral.joystick/addon.xml)
  message(FATAL_ERROR "Kodi not found: install kodi, kodi-game-libretro and kodi-peripheral-joystick (scripts/bootstrap does)")
endif()

# The probe core in Kodi: its answers, the input it reads, its frames on the
# screen, and its report's verdicts, which must be the kept ones.
include(${CMAKE_CURRENT_LIST_DIR}/frontend_probe.cmake)
add_test(NAME kodi_probe
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/kodi_probe.sh ${KODI_BIN} ${KELVANE_KODI_ADDON_DIR}
                 ${KELVANE_FRONTEND_PROBE} $<TARGET_FILE:x_screen> ${CMAKE_CURRENT_BINARY_DIR}/kodi_probe
                 ${PROJECT_SOURCE_DIR}/docs/probe-reports/kodi-20.1.md)
set_tests_properties(kodi_probe PROPERTIES TIMEOUT 300 ENVIRONMENT KELVANE_CRASH_PLACE=$<TARGET_FILE:crash_place>)

# Kelvane itself in Kodi, behind a wrapper that picks its virtual mouse
# (Kodi's pointer cannot): frames, its log lines, the X mouse and keyboard.
# Loaded into Kodi's process, the wrapper is built without the sanitizers.
add_library(kodi_virtual_mouse_libretro SHARED ${CMAKE_CURRENT_LIST_DIR}/kodi_virtual_mouse_core.cpp)
set_target_properties(kodi_virtual_mouse_libretro PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                      COMPILE_OPTIONS "" LINK_OPTIONS "")
target_include_directories(kodi_virtual_mouse_libretro PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(kodi_virtual_mouse_libretro PRIVATE ${KELVANE_WARNINGS})
target_link_libraries(kodi_virtual_mouse_libretro PRIVATE ${CMAKE_DL_LIBS})
add_test(NAME kodi_input_reaches_core
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/kodi_input.sh ${KODI_BIN} ${KELVANE_KODI_ADDON_DIR}
                 $<TARGET_FILE:kodi_virtual_mouse_libretro> ${KELVANE_FOREIGN_CORE} $<TARGET_FILE:x_screen>
                 ${CMAKE_CURRENT_BINARY_DIR}/kodi_input)
set_tests_properties(kodi_input_reaches_core PROPERTIES TIMEOUT 300
                     ENVIRONMENT KELVANE_CRASH_PLACE=$<TARGET_FILE:crash_place>)
