# A cross build has no GoogleTest built for its target: build Debian's
# sources (libgtest-dev's /usr/src/googletest) with the cross compiler; they
# name their targets GTest::gtest and GTest::gtest_main as find_package does.
set(KELVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for cross builds")
if(NOT EXISTS ${KELVANE_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KELVANE_GTEST_SOURCE}; install libgtest-dev")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${KELVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
