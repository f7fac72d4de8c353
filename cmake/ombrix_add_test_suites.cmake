# Run by CTest (see ombrix_test_suites.cmake): lists the suites of OMBRIX_SUITES_BINARY and adds one test
# per group of neighbouring suites, named by its suites ("SuiteA + SuiteB"; one suite per group where
# OMBRIX_SUITES_APART is set), or one per test ("Suite.Test") of a suite OMBRIX_SUITES_EACH_CASE names; a
# name another binary already gave is followed by its binary's.
# A binary that is not there, or cannot list its tests, is one failing test of its own name.
if(NOT EXISTS "${OMBRIX_SUITES_BINARY}")
  add_test("${OMBRIX_SUITES_TARGET}" "${OMBRIX_SUITES_BINARY}")
  return()
endif()

execute_process(COMMAND "${OMBRIX_SUITES_BINARY}" --gtest_list_tests
                WORKING_DIRECTORY "${OMBRIX_SUITES_WORKING_DIRECTORY}"
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _status TIMEOUT 120)
if(NOT _status EQUAL 0)
  add_test("${OMBRIX_SUITES_TARGET}" "${OMBRIX_SUITES_BINARY}" --gtest_list_tests)
  return()
endif()

# A suite's line starts at the margin and ends its name with a dot; its tests follow, indented. A
# parameter printed after a test may hold anything, so the listing's semicolons go before it is split.
string(REPLACE ";" "" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites)
set(_suite)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
  elseif(_suite AND _line MATCHES "^  ([A-Za-z0-9_/]+)( |$)")
    list(APPEND "_cases_of_${_suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _suites)

# Adds the test `name` running the binary with `filter`; a name another binary already gave is followed by
# this binary's.
function(_ombrix_add_filtered_test name filter)
  list(FIND OMBRIX_SUITES_NAMED "${name}" _taken)
  if(_taken GREATER -1)
    set(name "${name} (${OMBRIX_SUITES_TARGET})")
  endif()
  set(OMBRIX_SUITES_NAMED ${OMBRIX_SUITES_NAMED} "${name}" PARENT_SCOPE)
  add_test("${name}" "${OMBRIX_SUITES_BINARY}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES
                       WORKING_DIRECTORY "${OMBRIX_SUITES_WORKING_DIRECTORY}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       LABELS "${OMBRIX_SUITES_TARGET}")
endfunction()

# Up to this many neighbouring suites share a process, unless the binary keeps its suites apart.
set(_per_process 6)
if(OMBRIX_SUITES_APART)
  set(_per_process 1)
endif()
set(_group_names)
set(_group_filters)
function(_ombrix_add_group)
  if(_group_names)
    list(JOIN _group_names " + " _name)
    list(JOIN _group_filters ":" _filter)
    _ombrix_add_filtered_test("${_name}" "${_filter}")
    set(OMBRIX_SUITES_NAMED ${OMBRIX_SUITES_NAMED} PARENT_SCOPE)
  endif()
endfunction()

set(_each_case_found)
foreach(_suite IN LISTS _suites)
  # A parameterised suite is listed with its instantiation's prefix ("Versions/FullBarTest").
  set(_declared "${_suite}")
  if(_suite MATCHES "^[^/]+/(.+)$")
    set(_declared "${CMAKE_MATCH_1}")
  endif()
  list(FIND OMBRIX_SUITES_EACH_CASE "${_declared}" _by_declared)
  list(FIND OMBRIX_SUITES_EACH_CASE "${_suite}" _by_listed)
  if(_by_declared GREATER -1 OR _by_listed GREATER -1)
    list(APPEND _each_case_found "${_declared}" "${_suite}")
    foreach(_case IN LISTS "_cases_of_${_suite}")
      _ombrix_add_filtered_test("${_suite}.${_case}" "${_suite}.${_case}")
    endforeach()
  else()
    list(APPEND _group_names "${_suite}")
    list(APPEND _group_filters "${_suite}.*")
    list(LENGTH _group_names _grouped)
    if(_grouped EQUAL _per_process)
      _ombrix_add_group()
      set(_group_names)
      set(_group_filters)
    endif()
  endif()
  unset("_cases_of_${_suite}")
endforeach()
_ombrix_add_group()

foreach(_named IN LISTS OMBRIX_SUITES_EACH_CASE)
  list(FIND _each_case_found "${_named}" _found)
  if(_found EQUAL -1)
    add_test("${OMBRIX_SUITES_TARGET}: no suite ${_named} to run case by case" "${OMBRIX_SUITES_CMAKE}" -E false)
  endif()
endforeach()
