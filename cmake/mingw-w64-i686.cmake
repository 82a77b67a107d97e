# Cross-builds for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686);
# run under wine32. CMakeLists.txt puts 32-bit x86's float arithmetic in SSE2.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVANE_MINGW i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
