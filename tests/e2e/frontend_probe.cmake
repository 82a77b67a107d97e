# The probe core that the frontends' probe tests load. Frontends load it into
# their own process, which cannot take the sanitizer runtime: it is built
# without the sanitizers whatever the build.
include_guard(GLOBAL)
add_library(frontend_probe_libretro SHARED ${CMAKE_CURRENT_LIST_DIR}/frontend_probe_core.cpp)
set_target_properties(frontend_probe_libretro PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                      COMPILE_OPTIONS "-ffp-contract=off" LINK_OPTIONS "")
target_include_directories(frontend_probe_libretro PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(frontend_probe_libretro PRIVATE ${KELVANE_WARNINGS})
