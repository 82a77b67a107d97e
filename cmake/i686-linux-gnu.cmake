# Cross-builds for Linux i686 with Debian's g++-i686-linux-gnu, against
# libpng-dev:i386 (Debian's i386 multiarch directory). CMakeLists.txt puts
# 32-bit x86's float arithmetic in SSE2.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVANE_TRIPLE i686-linux-gnu)
set(KELVANE_MULTIARCH i386-linux-gnu)
set(KELVANE_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
