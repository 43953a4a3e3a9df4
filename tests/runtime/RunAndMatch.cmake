# cmake -DRUN_COMMAND=<program;args...> -DRUN_PATTERN=<regex> -P RunAndMatch.cmake
# Runs the program and passes only when it exits with 0 AND its output (both streams) matches the
# pattern; CTest's own PASS_REGULAR_EXPRESSION would pass a run that matched but then failed.
if(NOT RUN_COMMAND OR NOT DEFINED RUN_PATTERN)
  message(FATAL_ERROR "RunAndMatch: RUN_COMMAND and RUN_PATTERN are needed")
endif()
execute_process(COMMAND ${RUN_COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "RunAndMatch: the program exited with ${result}")
endif()
if(NOT "${out}${err}" MATCHES "${RUN_PATTERN}")
  message(FATAL_ERROR "RunAndMatch: the output does not match ${RUN_PATTERN}")
endif()
