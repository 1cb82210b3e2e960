# Run by the build after a test program is linked (vorn_discover_suites):
# asks the program for its tests and writes CTEST_FILE, one ctest per test
# suite, each running the suite's tests in one process of the program.
#
#   cmake -D TEST_EXECUTABLE=... -D TEST_NAME_PREFIX=... -D TEST_WORKING_DIR=...
#         -D TEST_LABELS=... -D TEST_ENVIRONMENT=... -D TEST_DISCOVERY_TIMEOUT=...
#         -D CTEST_FILE=... -P SuiteTests.cmake
#
# A suite whose tests were all skipped (GTEST_SKIP, e.g. a tool the machine
# lacks) is reported skipped; one that has a failure besides fails.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${TEST_EXECUTABLE}")
  message(FATAL_ERROR "The test program ${TEST_EXECUTABLE} does not exist")
endif()
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# The listing: a suite's name on a line of its own ("Suite." or "Prefix/
# Suite/0.  # TypeParam = ..."), then its tests indented two spaces.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(tests 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^  ")
    if(NOT suite)
      message(FATAL_ERROR "${TEST_EXECUTABLE}: a test before any suite in its listing: ${line}")
    endif()
    math(EXPR count_${suite} "${count_${suite}} + 1")
    math(EXPR tests "${tests} + 1")
  elseif(line MATCHES "^([^ #]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT DEFINED count_${suite})
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    endif()
  endif()
endforeach()

# gtest's summary when nothing passed and every test was skipped, to the end
# of the output: a failure would be listed after the skipped tests.
set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")

list(LENGTH suites suite_count)
set(script "# ${TEST_EXECUTABLE}: ${tests} tests in ${suite_count} suites\n")
foreach(suite IN LISTS suites)
  set(name "${TEST_NAME_PREFIX}.${suite}")
  string(APPEND script "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]\n"
                       "  SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==]\n"
                       "  LABELS [==[${TEST_LABELS}]==] ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
  if(suite MATCHES "^DISABLED_|/DISABLED_")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
