# Run by CTest (see ombrix_test_suites.cmake): lists the suites of OMBRIX_SUITES_BINARY and adds one test
# per suite, named as the suite; a suite name another binary already gave is followed by its binary's.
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
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
    list(APPEND _suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES _suites)

foreach(_suite IN LISTS _suites)
  set(_name "${_suite}")
  list(FIND OMBRIX_SUITES_NAMED "${_name}" _taken)
  if(_taken GREATER -1)
    set(_name "${_suite} (${OMBRIX_SUITES_TARGET})")
  endif()
  list(APPEND OMBRIX_SUITES_NAMED "${_name}")
  add_test("${_name}" "${OMBRIX_SUITES_BINARY}" "--gtest_filter=${_suite}.*")
  set_tests_properties("${_name}" PROPERTIES
                       WORKING_DIRECTORY "${OMBRIX_SUITES_WORKING_DIRECTORY}"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       LABELS "${OMBRIX_SUITES_TARGET}")
endforeach()
