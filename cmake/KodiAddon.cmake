# Kelvane as a Kodi game add-on, game.libretro.kelvane, and Kelvane Probe as
# another, game.libretro.kelvane.probe: each one's addon.xml and resources in
# the build tree (KELVANE_KODI_ADDON_DIR and KELVANE_KODI_PROBE_ADDON_DIR),
# which the Kodi tests install into a private Kodi home with a core of their
# choice; the targets kodi_addon and kodi_probe_addon, the same folder with
# the core in it and its zip, which a user drops into Kodi's add-ons
# directory or installs from Kodi's add-on browser; and the files of the
# Debian packages kodi-game-libretro-kelvane and -kelvane-probe.
#
# kelvane_kodi_addon(ID NAME CORE_TARGET TARGET COMPONENT SUMMARY DESCRIPTION)
# sets KODI_ADDON_DIR to the add-on's folder in the build tree.
function(kelvane_kodi_addon id name core target component summary description)
  set(dir ${CMAKE_BINARY_DIR}/kodi/${id})
  set(KODI_ADDON_ID ${id})
  set(KODI_ADDON_NAME ${name})
  set(KODI_ADDON_LIBRARY ${core}.so)
  set(KODI_ADDON_SUMMARY ${summary})
  set(KODI_ADDON_DESCRIPTION ${description})
  configure_file(${CMAKE_SOURCE_DIR}/kodi/addon.xml.in ${dir}/addon.xml @ONLY)
  set(resources ${CMAKE_SOURCE_DIR}/kodi/resources/buttonmap.xml ${CMAKE_SOURCE_DIR}/kodi/resources/topology.xml)
  file(COPY ${resources} DESTINATION ${dir}/resources)

  string(REPLACE _ - user_dir ${target})
  set(user_dir ${CMAKE_BINARY_DIR}/${user_dir})
  set(zip ${CMAKE_BINARY_DIR}/${id}-${PROJECT_VERSION}.zip)
  add_custom_command(OUTPUT ${zip}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${user_dir}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${user_dir}/${id}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${core}> ${user_dir}/${id}/
      COMMAND ${CMAKE_COMMAND} -E chdir ${user_dir} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${id}
      DEPENDS ${core} ${dir}/addon.xml ${resources}
      COMMENT "Kodi add-on ${user_dir}/${id} and ${zip}")
  add_custom_target(${target} DEPENDS ${zip})

  # Laid out as Debian lays out its kodi-game-libretro-* packages: addon.xml
  # and resources under share/kodi/addons/ID, and in lib/<multiarch>/kodi/addons/ID
  # a link to the core where the core package puts it.
  file(RELATIVE_PATH to_core /${CMAKE_INSTALL_LIBDIR}/kodi/addons/${id} /${KELVANE_CORE_INSTALL_DIR}/${core}.so)
  file(CREATE_LINK ${to_core} ${CMAKE_BINARY_DIR}/kodi/${core}.so SYMBOLIC)
  install(FILES ${dir}/addon.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/kodi/addons/${id} COMPONENT ${component})
  install(FILES ${resources} DESTINATION ${CMAKE_INSTALL_DATADIR}/kodi/addons/${id}/resources COMPONENT ${component})
  install(FILES ${CMAKE_BINARY_DIR}/kodi/${core}.so
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/kodi/addons/${id} COMPONENT ${component})
  set(KODI_ADDON_DIR ${dir} PARENT_SCOPE)
endfunction()

set(KELVANE_KODI_ADDON_ID game.libretro.kelvane)
kelvane_kodi_addon(${KELVANE_KODI_ADDON_ID} Kelvane kelvane_libretro kodi_addon kodi
  "A libretro core that tests its frontend, here Kodi"
  "Kelvane needs no game. It draws a settings window in software: change the base size, the aspect ratio, the frame rate or the sample rate there, and it reports the change to Kodi and writes one line to Kodi's log. A second tab shows the live state of the joypad, the analog sticks, the mouse, the pointer and the keyboard as Kodi reports them. Its audio is silent.[CR][CR]Kodi reports no pointer position, so in the default mouse mode the cursor rests at the centre of the frame; the virtual mouse mode follows Kodi's mouse.")
set(KELVANE_KODI_ADDON_DIR ${KODI_ADDON_DIR})

kelvane_kodi_addon(game.libretro.kelvane.probe "Kelvane Probe" kelvane_probe_libretro kodi_probe_addon kodi_probe
  "A libretro core that measures its frontend, here Kodi"
  "Kelvane Probe needs no game. It runs a fixed sequence of checks of how Kodi keeps the libretro contract: the answers to its environment commands, the clock, the frame rate after a change, the audio, the keyboard, the mouse, the pointer, the joypad and the analog sticks. Three checks ask you for a key, a click in a box and whether a circle is round. Each check gets a verdict, listed on the screen and written to Kodi's log.")
set(KELVANE_KODI_PROBE_ADDON_DIR ${KODI_ADDON_DIR})
