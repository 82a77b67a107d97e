# Cross-builds for Windows x86-64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64);
# mingw-w64-i686.cmake sets the two names below for 32-bit Windows first.
# The posix thread model's compiler: GoogleTest needs its std::thread and
# std::mutex, and one runtime serves the core, the host and the tests.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT KELVANE_MINGW)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(KELVANE_MINGW x86_64-w64-mingw32)
endif()
set(CMAKE_C_COMPILER ${KELVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVANE_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The core and the host link MinGW's runtime in (a Windows machine has none
# of its DLLs). The tests link it as DLLs, as Linux's tests link the shared
# libstdc++: their allocation hook wraps malloc at link time, and a static
# libstdc++ would put operator new (GoogleTest's, the tests' own strings)
# under the hook too. wine finds the DLLs in one directory through WINEPATH.
set(KELVANE_MINGW_RUNTIME ${CMAKE_BINARY_DIR}/mingw-runtime)
if(NOT CMAKE_IN_TRY_COMPILE)
  # libgcc's DLL is named after its unwinder: SEH on x86-64, DWARF on i686.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${path})
      file(COPY ${path} DESTINATION ${KELVANE_MINGW_RUNTIME})
    endif()
  endforeach()
endif()

# Test programs run under wine, in a prefix of the build's own (made on the
# first run) rather than the user's ~/.wine.
find_program(KELVANE_WINE NAMES wine wine64)
if(KELVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= WINEPATH=Z:${KELVANE_MINGW_RUNTIME} ${KELVANE_WINE})
endif()
