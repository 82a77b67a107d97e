# Finds nuklear.h: NUKLEAR_DIR when given, otherwise the verified copy that
# scripts/fetch-nuklear keeps in third_party/nuklear (fetched here if absent).
set(NUKLEAR_DIR "" CACHE PATH "A directory holding nuklear.h; empty fetches the pinned copy")
if(NUKLEAR_DIR)
  set(NUKLEAR_INCLUDE_DIR ${NUKLEAR_DIR})
else()
  set(NUKLEAR_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/third_party/nuklear)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-nuklear ${NUKLEAR_INCLUDE_DIR}
                  RESULT_VARIABLE nuklear_rc)
  if(NOT nuklear_rc EQUAL 0)
    message(FATAL_ERROR "Could not obtain nuklear.h; set -DNUKLEAR_DIR=<dir with nuklear.h>")
  endif()
endif()
if(NOT EXISTS ${NUKLEAR_INCLUDE_DIR}/nuklear.h)
  message(FATAL_ERROR "nuklear.h not found in ${NUKLEAR_INCLUDE_DIR}")
endif()
