# nuklear.h as the build compiles it: the source copy (NUKLEAR_DIR when
# given, otherwise the verified copy that scripts/fetch-nuklear keeps in
# third_party/nuklear, fetched here if absent) with cmake/nuklear-fixes.patch
# applied into this build tree. The source copy is never changed, so the
# fetched file keeps its checksum. Sets NUKLEAR_INCLUDE_DIR (the patched
# copy) and NUKLEAR_SOURCE_DIR (where it came from).
get_filename_component(kelvane_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(NUKLEAR_DIR "" CACHE PATH "A directory holding nuklear.h; empty fetches the pinned copy")
if(NUKLEAR_DIR)
  set(NUKLEAR_SOURCE_DIR ${NUKLEAR_DIR})
else()
  set(NUKLEAR_SOURCE_DIR ${kelvane_root}/third_party/nuklear)
  execute_process(COMMAND ${kelvane_root}/scripts/fetch-nuklear ${NUKLEAR_SOURCE_DIR}
                  RESULT_VARIABLE nuklear_rc)
  if(NOT nuklear_rc EQUAL 0)
    message(FATAL_ERROR "Could not obtain nuklear.h; set -DNUKLEAR_DIR=<dir with nuklear.h>")
  endif()
endif()
if(NOT EXISTS ${NUKLEAR_SOURCE_DIR}/nuklear.h)
  message(FATAL_ERROR "nuklear.h not found in ${NUKLEAR_SOURCE_DIR}")
endif()

set(nuklear_patch ${kelvane_root}/cmake/nuklear-fixes.patch)
set(NUKLEAR_INCLUDE_DIR ${CMAKE_BINARY_DIR}/nuklear)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NUKLEAR_SOURCE_DIR}/nuklear.h ${nuklear_patch})
file(SHA256 ${NUKLEAR_SOURCE_DIR}/nuklear.h nuklear_source_sum)
file(SHA256 ${nuklear_patch} nuklear_patch_sum)
set(nuklear_stamp "${nuklear_source_sum} ${nuklear_patch_sum}")
set(nuklear_stamp_file ${NUKLEAR_INCLUDE_DIR}/patched.stamp)
set(nuklear_old_stamp "")
if(EXISTS ${nuklear_stamp_file} AND EXISTS ${NUKLEAR_INCLUDE_DIR}/nuklear.h)
  file(READ ${nuklear_stamp_file} nuklear_old_stamp)
endif()
if(NOT nuklear_old_stamp STREQUAL nuklear_stamp)
  find_program(KELVANE_PATCH patch)
  if(NOT KELVANE_PATCH)
    message(FATAL_ERROR "patch not found (Debian package patch; scripts/bootstrap installs it)")
  endif()
  file(REMOVE_RECURSE ${NUKLEAR_INCLUDE_DIR})
  file(MAKE_DIRECTORY ${NUKLEAR_INCLUDE_DIR})
  file(COPY ${NUKLEAR_SOURCE_DIR}/nuklear.h DESTINATION ${NUKLEAR_INCLUDE_DIR})
  execute_process(COMMAND ${KELVANE_PATCH} --quiet --forward --no-backup-if-mismatch -p1
                          -d ${NUKLEAR_INCLUDE_DIR} -i ${nuklear_patch}
                  RESULT_VARIABLE nuklear_patch_rc OUTPUT_VARIABLE nuklear_patch_out ERROR_VARIABLE nuklear_patch_out)
  if(NOT nuklear_patch_rc EQUAL 0)
    file(REMOVE_RECURSE ${NUKLEAR_INCLUDE_DIR})
    message(FATAL_ERROR "cmake/nuklear-fixes.patch does not apply to ${NUKLEAR_SOURCE_DIR}/nuklear.h "
                        "(it is made for the pinned glfw 3.3.8 copy):\n${nuklear_patch_out}")
  endif()
  file(WRITE ${nuklear_stamp_file} "${nuklear_stamp}")
endif()
