# The kelvane-host scripts that another build of the core must trace as the
# native release build does: the sessions', the guide's, the demo's and the
# host's own tests', but probe.kvs, which needs the probe core, and
# bad_line.kvs, which is not a script (as tests/cross/windows.sh).
file(GLOB KELVANE_CROSS_SCRIPTS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/sessions/*.kvs ${CMAKE_SOURCE_DIR}/docs/scripts/*.kvs)
list(APPEND KELVANE_CROSS_SCRIPTS ${CMAKE_SOURCE_DIR}/scripts/demo.kvs)
file(GLOB host_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.kvs)
list(FILTER host_scripts EXCLUDE REGEX "/(probe|bad_line)\\.kvs$")
list(APPEND KELVANE_CROSS_SCRIPTS ${host_scripts})
