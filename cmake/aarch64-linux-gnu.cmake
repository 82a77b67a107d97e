# Cross-builds for Linux aarch64 with Debian's g++-aarch64-linux-gnu, against
# the arm64 libraries of a multiarch install (libpng-dev:arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVANE_TRIPLE aarch64-linux-gnu)
set(KELVANE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
