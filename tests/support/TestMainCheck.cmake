# cmake -DPROGRAM=<bolt_test_main_check> -P TestMainCheck.cmake
# The test main's exit status for each mix of passed, skipped and failed tests in one run.

foreach(case
    "Passing.*|0"
    "Skipping.*|77"
    "Passing.*:Skipping.*|0"
    "Failing.*|1"
    "Failing.*:Skipping.*|1"
    "Failing.*:Passing.*:Skipping.*|1")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 filter)
  list(GET case 1 expected)
  execute_process(COMMAND "${PROGRAM}" "--gtest_filter=${filter}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  if(NOT result STREQUAL expected)
    message(FATAL_ERROR "--gtest_filter=${filter}: exit status ${result}, expected ${expected}\n${output}")
  endif()
  if(expected STREQUAL "1" AND NOT output MATCHES "\\[  FAILED  \\] Failing\\.Fails")
    message(FATAL_ERROR "--gtest_filter=${filter}: the failed test is not named\n${output}")
  endif()
endforeach()
message(STATUS "test main: exit statuses as expected")
