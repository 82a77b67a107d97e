# Cross-builds for Linux aarch64 with Debian's g++-aarch64-linux-gnu, against
# the arm64 libraries of a multiarch install (libpng-dev:arm64). Programs and
# tests run under qemu-user with the cross toolchain's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KELVANE_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KELVANE_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVANE_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVANE_TRIPLE})

# Debian puts the arm64 libraries in /usr/lib/aarch64-linux-gnu and their
# headers in /usr/include: search the host's /usr, but only for arm64 files.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KELVANE_QEMU qemu-aarch64)
if(KELVANE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVANE_QEMU} -L /usr/${KELVANE_TRIPLE})
endif()
