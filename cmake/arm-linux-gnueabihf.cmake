# Cross-builds for Linux armhf (32-bit ARM, hard float) with Debian's
# g++-arm-linux-gnueabihf, against libpng-dev:armhf.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KELVANE_TRIPLE arm-linux-gnueabihf)
set(KELVANE_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
