# The Debian package (cpack -G DEB, `make deb`): the core and its info file
# where Debian's RetroArch looks, with the licence. Configure with
# CMAKE_INSTALL_PREFIX=/usr so that the core goes to lib/<multiarch>/libretro.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/PackageCopyright.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvane RENAME copyright)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KELVANE_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT KELVANE_DEB_ARCH)
  set(KELVANE_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(KELVANE_DEB_FILE_NAME kelvane_${PROJECT_VERSION}_${KELVANE_DEB_ARCH}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "libretro core that tests a frontend's video, audio and input handling")
set(CPACK_PACKAGE_DESCRIPTION
"Kelvane is a libretro core that needs no content. A frontend such as
RetroArch loads it to check how it handles a core's geometry, aspect ratio,
frame rate and sample rate changes and its input devices. Each frame draws a
settings window in software: change the base size, the pixel or display
aspect ratio, the frame rate or the sample rate there, and the core reports
the change to the frontend and logs it. The window also shows the live state
of every input the frontend reports.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Kelvane developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELVANE_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_ENHANCES retroarch)
set(CPACK_DEBIAN_FILE_NAME ${KELVANE_DEB_FILE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
