# What every Linux cross build with one of Debian's cross g++ shares; the
# toolchain file of each target (aarch64-linux-gnu.cmake, ...) sets
# CMAKE_SYSTEM_PROCESSOR, KELVANE_TRIPLE and KELVANE_QEMU, and
# KELVANE_MULTIARCH where Debian's library directory is named otherwise than
# the triple (i386-linux-gnu for i686-linux-gnu). Programs and tests run
# under qemu-user with the cross toolchain's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT KELVANE_MULTIARCH)
  set(KELVANE_MULTIARCH ${KELVANE_TRIPLE})
endif()

set(CMAKE_C_COMPILER ${KELVANE_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVANE_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${KELVANE_MULTIARCH})

# Debian puts a foreign architecture's libraries (libpng-dev:armhf) in
# /usr/lib/<multiarch> and their headers in /usr/include: search the host's
# /usr, but only for that architecture's files.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Libraries that cannot be installed beside the host's (a foreign libpng
# whose version the archive lacks) are unpacked by scripts/bootstrap into a
# directory of their own, searched first, linked against and run from.
set(KELVANE_UNPACKED ${CMAKE_CURRENT_LIST_DIR}/../third_party/${KELVANE_TRIPLE})
set(unpacked_path "")
if(EXISTS ${KELVANE_UNPACKED})
  get_filename_component(KELVANE_UNPACKED ${KELVANE_UNPACKED} ABSOLUTE)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${KELVANE_UNPACKED})
  set(unpacked_path ${KELVANE_UNPACKED}/lib/${KELVANE_MULTIARCH}:${KELVANE_UNPACKED}/usr/lib/${KELVANE_MULTIARCH})
  # libpng's own libz is found when linking the host, not only when it runs.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${unpacked_path}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${unpacked_path}")
endif()

find_program(KELVANE_QEMU_PROGRAM ${KELVANE_QEMU})
if(KELVANE_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVANE_QEMU_PROGRAM} -L /usr/${KELVANE_TRIPLE})
  if(unpacked_path)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${unpacked_path})
  endif()
endif()
