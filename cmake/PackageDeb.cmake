# The Debian packages (cpack -G DEB, `make deb`), one per install component:
# kelvane, the core and its info file where Debian's RetroArch looks, and
# kodi-game-libretro-kelvane, the Kodi game add-on (cmake/KodiAddon.cmake)
# on top of it; kelvane-probe and kodi-game-libretro-kelvane-probe, the same
# two for Kelvane Probe. Each has the licence and a changelog. Configure with
# CMAKE_INSTALL_PREFIX=/usr so that the core goes to lib/<multiarch>/libretro.
set(KELVANE_DEB_MAINTAINER "The Kelvane developers <kelvane@example.org>" CACHE STRING
    "The Maintainer of the Debian packages, a name and an address")
foreach(package kelvane kodi-game-libretro-kelvane kelvane-probe kodi-game-libretro-kelvane-probe)
  if(package STREQUAL kelvane)
    set(component core)
  elseif(package STREQUAL kelvane-probe)
    set(component probe)
  elseif(package STREQUAL kodi-game-libretro-kelvane-probe)
    set(component kodi_probe)
  else()
    set(component kodi)
  endif()
  set(KELVANE_DEB_PACKAGE ${package})
  set(doc ${CMAKE_BINARY_DIR}/deb-doc/${package})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageChangelog.in ${doc}/changelog @ONLY)
  # Compressed as Debian wants it: the most, and no name or time stamp.
  execute_process(COMMAND gzip -9nf ${doc}/changelog RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip of ${doc}/changelog failed")
  endif()
  install(FILES ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/PackageCopyright.txt
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright COMPONENT ${component})
endforeach()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE KELVANE_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT KELVANE_DEB_ARCH)
  set(KELVANE_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(KELVANE_DEB_FILE_NAME kelvane_${PROJECT_VERSION}_${KELVANE_DEB_ARCH}.deb)
set(KELVANE_KODI_DEB_FILE_NAME kodi-game-libretro-kelvane_${PROJECT_VERSION}_${KELVANE_DEB_ARCH}.deb)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL core kodi probe kodi_probe)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVANE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KELVANE_DEB_ARCH})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_CORE_PACKAGE_NAME kelvane)
set(CPACK_DEBIAN_CORE_FILE_NAME ${KELVANE_DEB_FILE_NAME})
set(CPACK_DEBIAN_CORE_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CORE_PACKAGE_ENHANCES retroarch)
set(CPACK_DEBIAN_CORE_DESCRIPTION
"libretro core that tests a frontend's video, audio and input handling
Kelvane is a libretro core that needs no content. A frontend such as
RetroArch loads it to check how it handles a core's geometry, aspect ratio,
frame rate and sample rate changes and its input devices. Each frame draws a
settings window in software: change the base size, the pixel or display
aspect ratio, the frame rate or the sample rate there, and the core reports
the change to the frontend and logs it. The window also shows the live state
of every input the frontend reports.")

# The add-on holds a link into the core's package and arch-independent
# files, but its link lies below the multiarch directory, as in Debian's own.
set(CPACK_DEBIAN_KODI_PACKAGE_NAME kodi-game-libretro-kelvane)
set(CPACK_DEBIAN_KODI_FILE_NAME ${KELVANE_KODI_DEB_FILE_NAME})
set(CPACK_DEBIAN_KODI_PACKAGE_DEPENDS "kelvane (= ${PROJECT_VERSION}), kodi-game-libretro")
set(CPACK_DEBIAN_KODI_DESCRIPTION
"Kodi game add-on of Kelvane, the libretro core that tests its frontend
This package makes Kelvane a standalone game of Kodi's libretro wrapper
(kodi-game-libretro): it starts from Kodi's game add-ons without content.
.
Kelvane draws a settings window in software: change the base size, the
aspect ratio, the frame rate or the sample rate there, and the core reports
the change to Kodi and logs it in Kodi's log. The window also shows the live
state of every input Kodi reports, to check what a game add-on receives.")

set(CPACK_DEBIAN_PROBE_PACKAGE_NAME kelvane-probe)
set(CPACK_DEBIAN_PROBE_FILE_NAME kelvane-probe_${PROJECT_VERSION}_${KELVANE_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PROBE_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROBE_PACKAGE_ENHANCES retroarch)
set(CPACK_DEBIAN_PROBE_DESCRIPTION
"libretro core that measures the frontend it runs in
Kelvane Probe is a libretro core that needs no content. Loaded into a
frontend such as RetroArch, it runs a fixed sequence of checks of the
libretro contract: the answers to its environment commands, the clock,
frame pacing after a change of rate, audio, the keyboard, pointer, mouse,
joypad and analog axes. Three checks ask a person for a key, a click and
whether a circle is round. Each gets a verdict, in the log, on the screen
and in a Markdown report in the save directory.")

set(CPACK_DEBIAN_KODI_PROBE_PACKAGE_NAME kodi-game-libretro-kelvane-probe)
set(CPACK_DEBIAN_KODI_PROBE_FILE_NAME kodi-game-libretro-kelvane-probe_${PROJECT_VERSION}_${KELVANE_DEB_ARCH}.deb)
set(CPACK_DEBIAN_KODI_PROBE_PACKAGE_DEPENDS "kelvane-probe (= ${PROJECT_VERSION}), kodi-game-libretro")
set(CPACK_DEBIAN_KODI_PROBE_DESCRIPTION
"Kodi game add-on of Kelvane Probe, the libretro core that measures Kodi
This package makes Kelvane Probe a standalone game of Kodi's libretro
wrapper (kodi-game-libretro): it starts from Kodi's game add-ons without
content, checks how Kodi keeps the libretro contract and lists a verdict
for each check on the screen and in Kodi's log.")
include(CPack)
