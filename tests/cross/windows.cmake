# The Windows builds checked under wine (windows.sh): each DLL exports only
# retro_*, its unit tests pass, and the host scripts give this build's traces
# and frames. x86-64, and 32-bit x86 (i686) where wine32 runs it.
# Where MinGW-w64 and wine are installed (scripts/bootstrap installs them for
# CI), this build cross-builds the Windows ones into KELVANE_WINDOWS_BUILD and
# KELVANE_WINDOWS_I686_BUILD and the tests run; a failure there fails the
# suite. Elsewhere the tests are left out, so a plain `make test` needs no
# cross toolchain.
find_program(KELVANE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(KELVANE_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(KELVANE_WINE_PROGRAM NAMES wine wine64)
find_program(KELVANE_WINESERVER wineserver)
set(KELVANE_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows CACHE PATH "Where the tests cross-build the Windows core and host")
# 32-bit programs need wine32 (wine32:i386), whose loader Debian's wine runs
# for them.
if(KELVANE_MINGW_CXX)
  find_program(KELVANE_MINGW_I686_CXX i686-w64-mingw32-g++-posix)
  find_program(KELVANE_MINGW_I686_OBJDUMP i686-w64-mingw32-objdump)
  find_program(KELVANE_WINE32_LOADER wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
set(KELVANE_WINDOWS_I686_BUILD ${CMAKE_BINARY_DIR}/windows-i686 CACHE PATH
    "Where the tests cross-build the 32-bit Windows core and host")

include(ExternalProject)
# The test cross.NAME of a `make windows` configuration with the unit tests
# (TOOLCHAIN in cmake/), built into BUILD; rebuilt with every build of this
# tree so the test never runs a stale DLL. The reference is this build's host
# with the release core, the core frontends load, as the Windows DLL is.
function(kelvane_windows_check name toolchain build objdump)
  ExternalProject_Add(kelvane_${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${build}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/${toolchain} -DCMAKE_BUILD_TYPE=Release
               -DKELVANE_TESTS=ON -DKELVANE_BENCH=OFF -DNUKLEAR_DIR=${NUKLEAR_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  string(REPLACE _ - test_name ${name})
  add_test(NAME cross.${test_name}
           COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows.sh ${objdump} ${build}
                   ${CMAKE_CURRENT_BINARY_DIR}/cross-${test_name} $<TARGET_FILE:kelvane-host> ${KELVANE_FOREIGN_CORE}
                   $<TARGET_FILE:png_diff>)
  set_tests_properties(cross.${test_name} PROPERTIES TIMEOUT 900)
endfunction()

if(KELVANE_MINGW_CXX AND KELVANE_MINGW_OBJDUMP AND KELVANE_WINE_PROGRAM AND KELVANE_WINESERVER)
  kelvane_windows_check(windows mingw-w64.cmake ${KELVANE_WINDOWS_BUILD} ${KELVANE_MINGW_OBJDUMP})
else()
  message(STATUS "No MinGW-w64 (x86_64-w64-mingw32-g++-posix) with wine: the Windows build is not tested "
                 "(scripts/bootstrap windows installs them)")
endif()
if(KELVANE_MINGW_I686_CXX AND KELVANE_MINGW_I686_OBJDUMP AND KELVANE_WINE32_LOADER AND KELVANE_WINE_PROGRAM
   AND KELVANE_WINESERVER)
  kelvane_windows_check(windows_i686 mingw-w64-i686.cmake ${KELVANE_WINDOWS_I686_BUILD} ${KELVANE_MINGW_I686_OBJDUMP})
else()
  message(STATUS "No MinGW-w64 i686 (i686-w64-mingw32-g++-posix) with wine32: the 32-bit Windows build is not tested "
                 "(scripts/bootstrap windows-i686 installs them)")
endif()
