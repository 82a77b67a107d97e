# Cross-builds for Linux s390x, big-endian, with Debian's g++-s390x-linux-gnu.
# Its libpng is unpacked into third_party/s390x-linux-gnu by scripts/bootstrap
# when the archive has no s390x build of the host's libpng version.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELVANE_TRIPLE s390x-linux-gnu)
set(KELVANE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
