# Cross-builds for Linux 32-bit PowerPC, big-endian, with Debian's
# g++-powerpc-linux-gnu. Debian's main archive has no powerpc libpng, so the
# host writes PNGs with stb_image_write.
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(KELVANE_TRIPLE powerpc-linux-gnu)
set(KELVANE_QEMU qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
