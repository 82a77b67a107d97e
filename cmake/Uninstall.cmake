# The target uninstall (make uninstall): takes out again what the last
# install from this build put in place, from the list that the install
# wrote, install_manifest.txt (cmake_uninstall.cmake.in).
configure_file(${CMAKE_CURRENT_LIST_DIR}/cmake_uninstall.cmake.in ${CMAKE_BINARY_DIR}/cmake_uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/cmake_uninstall.cmake VERBATIM)
