# The Windows x86-64 build checked under wine (windows.sh): its DLL exports
# only retro_*, its unit tests pass, and the host scripts give this build's
# traces and frames.
# Where MinGW-w64 and wine are installed (scripts/bootstrap installs them for
# CI), this build cross-builds the Windows one into KELVANE_WINDOWS_BUILD and
# the test runs; a failure there fails the suite. Elsewhere the test is left
# out, so a plain `make test` needs no cross toolchain.
find_program(KELVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(KELVANE_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(KELVANE_WINE_PROGRAM NAMES wine wine64)
find_program(KELVANE_WINESERVER wineserver)
set(KELVANE_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows CACHE PATH "Where the tests cross-build the Windows core and host")

if(KELVANE_MINGW_CXX AND KELVANE_MINGW_OBJDUMP AND KELVANE_WINE_PROGRAM AND KELVANE_WINESERVER)
  include(ExternalProject)
  # `make windows`'s configuration with the unit tests; rebuilt with every
  # build of this tree so the test never runs a stale DLL.
  ExternalProject_Add(kelvane_windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${KELVANE_WINDOWS_BUILD}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
               -DKELVANE_TESTS=ON -DKELVANE_BENCH=OFF -DNUKLEAR_DIR=${NUKLEAR_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  # The reference is this build's host with the release core, the core
  # frontends load, as the Windows DLL is.
  add_test(NAME cross.windows
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/windows.sh ${KELVANE_MINGW_OBJDUMP} ${KELVANE_WINDOWS_BUILD}
                   ${CMAKE_CURRENT_BINARY_DIR}/cross-windows $<TARGET_FILE:kelvane-host> ${KELVANE_FOREIGN_CORE}
                   $<TARGET_FILE:png_diff>)
  set_tests_properties(cross.windows PROPERTIES TIMEOUT 900)
else()
  message(STATUS "No MinGW-w64 (x86_64-w64-mingw32-g++-posix) with wine: the Windows build is not tested")
endif()
