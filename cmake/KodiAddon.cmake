# Kelvane as a Kodi game add-on, game.libretro.kelvane: its addon.xml and
# resources in the build tree (KELVANE_KODI_ADDON_DIR), which the Kodi tests
# install into a private Kodi home with a core of their choice; the target
# kodi_addon, the same folder with the core in it and its zip, which a user
# drops into Kodi's add-ons directory or installs from Kodi's add-on browser;
# and the files of the Debian package kodi-game-libretro-kelvane.
set(KELVANE_KODI_ADDON_ID game.libretro.kelvane)
set(KELVANE_KODI_ADDON_DIR ${CMAKE_BINARY_DIR}/kodi/${KELVANE_KODI_ADDON_ID})
set(KODI_ADDON_ID ${KELVANE_KODI_ADDON_ID})
set(KODI_ADDON_NAME Kelvane)
set(KODI_ADDON_LIBRARY kelvane_libretro.so)
configure_file(${CMAKE_SOURCE_DIR}/kodi/addon.xml.in ${KELVANE_KODI_ADDON_DIR}/addon.xml @ONLY)
set(kodi_resources ${CMAKE_SOURCE_DIR}/kodi/resources/buttonmap.xml ${CMAKE_SOURCE_DIR}/kodi/resources/topology.xml)
file(COPY ${kodi_resources} DESTINATION ${KELVANE_KODI_ADDON_DIR}/resources)

set(kodi_user_dir ${CMAKE_BINARY_DIR}/kodi-addon)
set(kodi_zip ${CMAKE_BINARY_DIR}/${KELVANE_KODI_ADDON_ID}-${PROJECT_VERSION}.zip)
add_custom_command(OUTPUT ${kodi_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${kodi_user_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${KELVANE_KODI_ADDON_DIR} ${kodi_user_dir}/${KELVANE_KODI_ADDON_ID}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kelvane_libretro> ${kodi_user_dir}/${KELVANE_KODI_ADDON_ID}/
    COMMAND ${CMAKE_COMMAND} -E chdir ${kodi_user_dir} ${CMAKE_COMMAND} -E tar cf ${kodi_zip} --format=zip ${KELVANE_KODI_ADDON_ID}
    DEPENDS kelvane_libretro ${KELVANE_KODI_ADDON_DIR}/addon.xml ${kodi_resources}
    COMMENT "Kodi add-on ${kodi_user_dir}/${KELVANE_KODI_ADDON_ID} and ${kodi_zip}")
add_custom_target(kodi_addon DEPENDS ${kodi_zip})

# Laid out as Debian lays out its kodi-game-libretro-* packages: addon.xml
# and resources under share/kodi/addons/ID, and in lib/<multiarch>/kodi/addons/ID
# a link to the core where the core package puts it.
file(RELATIVE_PATH kodi_to_core /${CMAKE_INSTALL_LIBDIR}/kodi/addons/${KELVANE_KODI_ADDON_ID}
     /${KELVANE_CORE_INSTALL_DIR}/kelvane_libretro.so)
file(CREATE_LINK ${kodi_to_core} ${CMAKE_BINARY_DIR}/kodi/kelvane_libretro.so SYMBOLIC)
install(FILES ${KELVANE_KODI_ADDON_DIR}/addon.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kodi/addons/${KELVANE_KODI_ADDON_ID} COMPONENT kodi)
install(FILES ${kodi_resources}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kodi/addons/${KELVANE_KODI_ADDON_ID}/resources COMPONENT kodi)
install(FILES ${CMAKE_BINARY_DIR}/kodi/kelvane_libretro.so
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/kodi/addons/${KELVANE_KODI_ADDON_ID} COMPONENT kodi)
