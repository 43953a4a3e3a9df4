# cmake -DSCRATCH=<dir> -P GroupTestsCheck.cmake
# Runs the grouping of GroupTests.cmake on stand-in programs that print a canned test list, and
# checks the CTest tests it writes: names, filters, sizes, disabled and parameterised tests, a
# program that cannot list its tests, and a filter that selects nothing.

include(${CMAKE_CURRENT_LIST_DIR}/GroupTests.cmake)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

set(failures "")
# check(<if-condition as text> <message>)
macro(check condition message)
  cmake_language(EVAL CODE "if(${condition})\n set(_held TRUE)\nelse()\n set(_held FALSE)\nendif()")
  if(NOT _held)
    string(APPEND failures "  ${message}\n")
  endif()
endmacro()

# A stand-in test program: prints `listing` for --gtest_list_tests, ignoring any filter, or fails.
function(stand_in name listing status)
  file(WRITE "${SCRATCH}/${name}.txt" "${listing}")
  file(WRITE "${SCRATCH}/${name}" "#!/bin/sh\ncat '${SCRATCH}/${name}.txt'\nexit ${status}\n")
  file(CHMOD "${SCRATCH}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Reads a written file back: the tests in order, each one's command and properties.
function(add_test name)
  set_property(GLOBAL APPEND PROPERTY written_tests "${name}")
  set_property(GLOBAL PROPERTY "command_${name}" "${ARGN}")
endfunction()
function(set_tests_properties name)
  # ARGV1 is PROPERTIES; then key and value pairs, a value may be a list.
  set(i 2)
  while(i LESS ARGC)
    math(EXPR j "${i} + 1")
    set_property(GLOBAL PROPERTY "prop_${name}_${ARGV${i}}" "${ARGV${j}}")
    math(EXPR i "${i} + 2")
  endwhile()
endfunction()
macro(read_back file)
  set_property(GLOBAL PROPERTY written_tests "")
  include("${file}")
  get_property(tests GLOBAL PROPERTY written_tests)
endmacro()
function(filter_of name out)
  get_property(command GLOBAL PROPERTY "command_${name}")
  set(filter "")
  foreach(arg IN LISTS command)
    if(arg MATCHES "^--gtest_filter=(.*)$")
      set(filter "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()
function(property_of name property out)
  get_property(value GLOBAL PROPERTY "prop_${name}_${property}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

stand_in(program [=[Alpha.
  First
  Second
  DISABLED_Third
Beta.
  Only
Big.
  One
  Two
  Three
  Four
  Five
DISABLED_Off.
  Never
Inst/Param.
  Case/0  # GetParam() = 1
  Case/1  # GetParam() = (2, "two")
Typed/0.  # TypeParam = int
  Works
]=] 0)

# Group size 4: Alpha and Beta share a process, Big is cut in two, the parameterised and the typed
# suites share the last one; disabled tests are left out.
bolt_group_tests(EXECUTABLE "${SCRATCH}/program" PREFIX demo OUTPUT "${SCRATCH}/four.cmake" GROUP_SIZE 4
                 WORKING_DIRECTORY "${SCRATCH}" TIMEOUT 100 LABELS "demo;gl" ENVIRONMENT "A=1;B=2")
read_back("${SCRATCH}/four.cmake")
check([[tests STREQUAL "demo.Alpha+Beta;demo.Big.part1of2;demo.Big.part2of2;demo.Inst/Param+Typed/0"]]
      "group names: ${tests}")
filter_of(demo.Alpha+Beta filter)
check([[filter STREQUAL "Alpha.*:Beta.*"]] "Alpha+Beta filter: ${filter}")
filter_of(demo.Big.part1of2 filter)
check([[filter STREQUAL "Big.One:Big.Two"]] "first part of Big: ${filter}")
filter_of(demo.Big.part2of2 filter)
check([[filter STREQUAL "Big.Three:Big.Four:Big.Five"]] "second part of Big: ${filter}")
filter_of(demo.Inst/Param+Typed/0 filter)
check([[filter STREQUAL "Inst/Param.*:Typed/0.*"]] "parameterised and typed filter: ${filter}")
property_of(demo.Alpha+Beta LABELS labels)
check([[labels STREQUAL "demo;gl"]] "labels: ${labels}")
property_of(demo.Alpha+Beta ENVIRONMENT environment)
check([[environment STREQUAL "A=1;B=2"]] "environment: ${environment}")
property_of(demo.Big.part2of2 COST cost)
check([[cost EQUAL 3]] "cost of a group of three: ${cost}")
property_of(demo.Big.part2of2 TIMEOUT timeout)
check([[timeout EQUAL 300]] "time-out never under five minutes: ${timeout}")
property_of(demo.Alpha+Beta SKIP_RETURN_CODE skip)
check([[skip EQUAL 77]] "skip return code: ${skip}")

# Group size 1: every test alone under its own name. A folder of slow tests weighs each one more,
# so that its lone tests start before groups of many quick ones.
bolt_group_tests(EXECUTABLE "${SCRATCH}/program" PREFIX demo OUTPUT "${SCRATCH}/one.cmake" GROUP_SIZE 1
                 WORKING_DIRECTORY "${SCRATCH}" COST_PER_TEST 40)
read_back("${SCRATCH}/one.cmake")
check([[tests STREQUAL "demo.Alpha.First;demo.Alpha.Second;demo.Beta.Only;demo.Big.One;demo.Big.Two;demo.Big.Three;demo.Big.Four;demo.Big.Five;demo.Inst/Param.Case/0;demo.Inst/Param.Case/1;demo.Typed/0.Works"]]
      "one test a group: ${tests}")
filter_of(demo.Beta.Only filter)
check([[filter STREQUAL "Beta.Only"]] "a lone test's filter: ${filter}")
property_of(demo.Beta.Only COST cost)
check([[cost EQUAL 40]] "cost of a lone test weighing 40: ${cost}")

# A large group size puts everything in one process.
bolt_group_tests(EXECUTABLE "${SCRATCH}/program" PREFIX demo OUTPUT "${SCRATCH}/all.cmake" GROUP_SIZE 100
                 WORKING_DIRECTORY "${SCRATCH}" TIMEOUT 100)
read_back("${SCRATCH}/all.cmake")
check([[tests STREQUAL "demo.Alpha+Beta+Big+Inst/Param+Typed/0"]] "one group: ${tests}")
property_of(demo.Alpha+Beta+Big+Inst/Param+Typed/0 TIMEOUT timeout)
check([[timeout EQUAL 1100]] "time-out of eleven tests at 100 s: ${timeout}")

# A variant's filter may select part of a suite: its tests are named one by one.
bolt_group_tests(EXECUTABLE "${SCRATCH}/program" PREFIX demo.Variant OUTPUT "${SCRATCH}/variant.cmake"
                 GROUP_SIZE 40 WORKING_DIRECTORY "${SCRATCH}" FILTER "Alpha.F*:Beta.*")
read_back("${SCRATCH}/variant.cmake")
list(GET tests 0 first)
filter_of("${first}" filter)
check([[filter MATCHES "^Alpha.First:Alpha.Second:Beta.Only"]] "variant filter: ${filter}")

# A program that cannot list its tests is a failing test, not an empty folder.
stand_in(broken "boom\n" 3)
bolt_group_tests(EXECUTABLE "${SCRATCH}/broken" PREFIX bad OUTPUT "${SCRATCH}/broken.cmake" GROUP_SIZE 4
                 WORKING_DIRECTORY "${SCRATCH}")
read_back("${SCRATCH}/broken.cmake")
check([[tests STREQUAL "bad.LIST_FAILED"]] "unlistable program: ${tests}")

# Nothing listed (a filter that selects nothing): a test that fails.
stand_in(empty "" 0)
bolt_group_tests(EXECUTABLE "${SCRATCH}/empty" PREFIX none OUTPUT "${SCRATCH}/empty.cmake" GROUP_SIZE 4
                 WORKING_DIRECTORY "${SCRATCH}" FILTER "Nothing.*")
read_back("${SCRATCH}/empty.cmake")
check([[tests STREQUAL "none.NO_TESTS"]] "empty selection: ${tests}")
property_of(none.NO_TESTS WILL_FAIL will_fail)
check([[will_fail]] "an empty selection must fail")

file(REMOVE_RECURSE "${SCRATCH}")
if(failures)
  message(FATAL_ERROR "test grouping:\n${failures}")
endif()
message(STATUS "test grouping: as expected")
