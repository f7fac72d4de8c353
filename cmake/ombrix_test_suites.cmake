# The GoogleTest suites of a test binary become CTest tests, each run as one process with a filter on its
# suites. A sanitizer test binary takes most of a second to start, longer than most of its tests take to
# run: one process per test spent more time starting than testing, and one per suite still spent a third
# of the unit tests' time starting. So up to six neighbouring suites share a process (a CTest test named
# by its suites, "SuiteA + SuiteB"); CTest still runs the groups side by side and names the suites of the
# one that failed.
#
# The suites are listed when CTest starts (the binary is asked for its tests then, as GoogleTest's own
# discovery does), so adding a test needs no new configure.
#
#   ombrix_add_test_suites(<target>)
#   ombrix_test_each_case(<target> <suite>...)
#   ombrix_test_suites_apart(<target>)
#
# A suite whose every test plays the whole program for a stretch of virtual time is the opposite case:
# its tests take seconds each, far more than a start, and together they would make one process run for
# minutes on a small machine under the sanitizers. `ombrix_test_each_case` names such suites; each of
# their tests becomes a CTest test of its own ("Suite.Test"). A suite is named as its source declares it,
# without the prefix of a parameterised suite's instantiation; a name that matches no suite of the binary
# is a failing test, so a renamed suite cannot quietly go back to one long process.
#
# `ombrix_test_suites_apart` keeps every suite of a binary in a process of its own: for a binary whose
# suites mostly play the program for seconds, where a group of them would make one long process.

set(OMBRIX_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ombrix_add_test_suites.cmake")

function(ombrix_add_test_suites target)
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${_include}" CONTENT
"set(OMBRIX_SUITES_BINARY [==[$<TARGET_FILE:${target}>]==])
set(OMBRIX_SUITES_TARGET ${target})
set(OMBRIX_SUITES_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(OMBRIX_SUITES_EACH_CASE [==[$<TARGET_PROPERTY:${target},OMBRIX_SUITES_EACH_CASE>]==])
set(OMBRIX_SUITES_APART [==[$<BOOL:$<TARGET_PROPERTY:${target},OMBRIX_SUITES_APART>>]==])
set(OMBRIX_SUITES_CMAKE [==[${CMAKE_COMMAND}]==])
include([==[${OMBRIX_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

function(ombrix_test_each_case target)
  set_property(TARGET ${target} APPEND PROPERTY OMBRIX_SUITES_EACH_CASE ${ARGN})
endfunction()

function(ombrix_test_suites_apart target)
  set_property(TARGET ${target} PROPERTY OMBRIX_SUITES_APART ON)
endfunction()
