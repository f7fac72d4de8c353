# Each GoogleTest suite of a test binary becomes one CTest test, run as one process with a filter on the
# suite. A sanitizer test binary takes most of a second to start, longer than most of its tests take to
# run: one process per test spent more time starting than testing. A suite keeps its tests together, and
# CTest still runs suites side by side and names the one that failed.
#
# The suites are listed when CTest starts (the binary is asked for its tests then, as GoogleTest's own
# discovery does), so adding a test needs no new configure.

set(OMBRIX_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ombrix_add_test_suites.cmake")

function(ombrix_add_test_suites target)
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(OMBRIX_SUITES_BINARY [==[$<TARGET_FILE:${target}>]==])
set(OMBRIX_SUITES_TARGET ${target})
set(OMBRIX_SUITES_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
include([==[${OMBRIX_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()
