# Run by CTest before the tests (through a TEST_INCLUDE_FILES entry that bolt_add_test_suite and
# bolt_add_test_variant write): lists a GoogleTest program's tests and registers them in groups of
# whole suites, one process per group, so that process, sanitizer and GL-context start-up is paid
# once per group instead of once per test. The list is made again whenever the program is rebuilt.
#
# Naming: a group of one suite is "<prefix>.<Suite>"; several small suites share a process as
# "<prefix>.<First>+<Second>+..."; a suite larger than the group size is cut into
# "<prefix>.<Suite>.part<i>of<n>"; a group of one test is "<prefix>.<Suite>.<Test>" (so a group
# size of 1 gives every test its own process and its usual name). GoogleTest's own lines
# ("[  FAILED  ] Suite.Test") name the test that failed inside its group; a crash fails its group,
# and the last "[ RUN      ]" line before the sanitizer's report names the test.

cmake_minimum_required(VERSION 3.25)

# Writes a line of script that calls `command` with the arguments, each one bracket-quoted.
function(_bolt_tg_command out command)
  set(line "${command}(")
  foreach(arg IN LISTS ARGN)
    string(APPEND line " [==[${arg}]==]")
  endforeach()
  string(APPEND line ")\n")
  set(${out} "${${out}}${line}" PARENT_SCOPE)
endfunction()

# Writes set_tests_properties(<name> PROPERTIES key value...) with each value bracket-quoted, so
# that a list value (labels, environment) stays one value.
function(_bolt_tg_properties out name)
  set(line "set_tests_properties([==[${name}]==] PROPERTIES")
  set(i 2)
  while(i LESS ARGC)
    math(EXPR j "${i} + 1")
    string(APPEND line " ${ARGV${i}} [==[${ARGV${j}}]==]")
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${${out}}${line})\n" PARENT_SCOPE)
endfunction()

# bolt_group_tests(EXECUTABLE exe PREFIX prefix OUTPUT file GROUP_SIZE n WORKING_DIRECTORY dir
#                  [FILTER gtest-filter] [TIMEOUT seconds-per-test] [RUN_SERIAL bool]
#                  [COST_PER_TEST weight] [LABELS ...]
#                  [ENVIRONMENT ...])
function(bolt_group_tests)
  cmake_parse_arguments(ARG "" "EXECUTABLE;PREFIX;OUTPUT;GROUP_SIZE;WORKING_DIRECTORY;FILTER;TIMEOUT;RUN_SERIAL;COST_PER_TEST"
                        "LABELS;ENVIRONMENT" ${ARGN})
  set(list_args --gtest_list_tests)
  if(ARG_FILTER)
    list(APPEND list_args "--gtest_filter=${ARG_FILTER}")
  endif()
  execute_process(COMMAND "${ARG_EXECUTABLE}" ${list_args}
                  WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                  TIMEOUT 120
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  set(script "")
  if(NOT result EQUAL 0)
    # A program that cannot even list its tests shows up as one failing test, not as silence.
    string(REPLACE "\n" "\n    " errors "${output}${errors}")
    message(WARNING "${ARG_EXECUTABLE} --gtest_list_tests failed (${result}):\n    ${errors}")
    _bolt_tg_command(script add_test "${ARG_PREFIX}.LIST_FAILED" "${ARG_EXECUTABLE}" ${list_args})
    _bolt_tg_properties(script "${ARG_PREFIX}.LIST_FAILED" WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                        LABELS "${ARG_LABELS}")
    file(WRITE "${ARG_OUTPUT}" "${script}")
    return()
  endif()

  # Suites in program order, each with its tests. Names are plain identifiers plus "/" and digits
  # (parameterised and typed tests); comments after "#" are GoogleTest's parameter notes.
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        set(suite "")
      else()
        list(APPEND suites "${suite}")
        set(tests_${suite} "")
      endif()
    elseif(suite AND line MATCHES "^  ([^ #]+)( *#.*)?$")
      set(test "${CMAKE_MATCH_1}")
      if(NOT test MATCHES "^DISABLED_")
        list(APPEND tests_${suite} "${test}")
      endif()
    endif()
  endforeach()

  set(size ${ARG_GROUP_SIZE})
  if(NOT size GREATER 0)
    set(size 1)
  endif()

  # Groups: consecutive whole suites up to `size` tests; a larger suite is cut into even parts.
  set(groups "")  # group indexes
  set(count 0)
  macro(_bolt_tg_new_group name filter tests)
    math(EXPR count "${count} + 1")
    list(APPEND groups ${count})
    set(group_name_${count} "${name}")
    set(group_filter_${count} "${filter}")
    set(group_tests_${count} ${tests})
  endmacro()

  set(pending_names "")
  set(pending_filter "")
  set(pending_tests 0)
  macro(_bolt_tg_flush)
    if(pending_tests EQUAL 1)
      # One test alone goes by its own name, as with a group size of 1.
      list(GET tests_${pending_names} 0 only)
      _bolt_tg_new_group("${ARG_PREFIX}.${pending_names}.${only}" "${pending_names}.${only}" 1)
    elseif(pending_names)
      list(JOIN pending_names "+" joined)
      _bolt_tg_new_group("${ARG_PREFIX}.${joined}" "${pending_filter}" ${pending_tests})
    endif()
    set(pending_names "")
    set(pending_filter "")
    set(pending_tests 0)
  endmacro()

  foreach(suite IN LISTS suites)
    list(LENGTH tests_${suite} n)
    if(n EQUAL 0)
      continue()
    endif()
    # With a variant's filter a suite may be only partly selected: name its tests one by one.
    if(ARG_FILTER)
      set(suite_filter "")
      foreach(test IN LISTS tests_${suite})
        list(APPEND suite_filter "${suite}.${test}")
      endforeach()
      list(JOIN suite_filter ":" suite_filter)
    else()
      set(suite_filter "${suite}.*")
    endif()
    if(n GREATER size)
      _bolt_tg_flush()
      math(EXPR parts "(${n} + ${size} - 1) / ${size}")
      math(EXPR last_part "${parts} - 1")
      foreach(part RANGE ${last_part})
        # Tests [first, end) of this part; parts differ by at most one test.
        math(EXPR first "${part} * ${n} / ${parts}")
        math(EXPR end "(${part} + 1) * ${n} / ${parts}")
        math(EXPR last "${end} - 1")
        set(part_filter "")
        foreach(i RANGE ${first} ${last})
          list(GET tests_${suite} ${i} test)
          list(APPEND part_filter "${suite}.${test}")
        endforeach()
        list(JOIN part_filter ":" part_filter)
        math(EXPR number "${part} + 1")
        math(EXPR part_tests "${end} - ${first}")
        if(part_tests EQUAL 1)
          _bolt_tg_new_group("${ARG_PREFIX}.${part_filter}" "${part_filter}" 1)
        else()
          _bolt_tg_new_group("${ARG_PREFIX}.${suite}.part${number}of${parts}" "${part_filter}" ${part_tests})
        endif()
      endforeach()
      continue()
    endif()
    math(EXPR total "${pending_tests} + ${n}")
    if(total GREATER size)
      _bolt_tg_flush()
    endif()
    list(APPEND pending_names "${suite}")
    if(pending_filter)
      string(APPEND pending_filter ":${suite_filter}")
    else()
      set(pending_filter "${suite_filter}")
    endif()
    math(EXPR pending_tests "${pending_tests} + ${n}")
  endforeach()
  _bolt_tg_flush()

  if(NOT groups)
    # A filter that selects nothing is a mistake in a CMakeLists, not a pass.
    _bolt_tg_command(script add_test "${ARG_PREFIX}.NO_TESTS" "${ARG_EXECUTABLE}" ${list_args})
    _bolt_tg_properties(script "${ARG_PREFIX}.NO_TESTS" WILL_FAIL TRUE LABELS "${ARG_LABELS}")
  endif()

  if(NOT ARG_COST_PER_TEST MATCHES "^[1-9][0-9]*$")
    set(ARG_COST_PER_TEST 1)
  endif()
  foreach(g IN LISTS groups)
    set(name "${group_name_${g}}")
    math(EXPR cost "${ARG_COST_PER_TEST} * ${group_tests_${g}}")
    _bolt_tg_command(script add_test "${name}" "${ARG_EXECUTABLE}" "--gtest_filter=${group_filter_${g}}")
    _bolt_tg_properties(script "${name}"
      WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
      # The test main exits with 77 when every test it ran was skipped.
      SKIP_RETURN_CODE 77
      # Until CTest has timed a group (a fresh tree, as on CI), its size times its folder's
      # weight says how long it runs: the longest start first, so that no long group is left
      # running alone at the end.
      COST ${cost})
    if(ARG_LABELS)
      _bolt_tg_properties(script "${name}" LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENVIRONMENT)
      _bolt_tg_properties(script "${name}" ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_RUN_SERIAL)
      _bolt_tg_properties(script "${name}" RUN_SERIAL TRUE)
    endif()
    if(ARG_TIMEOUT)
      # A group gets `TIMEOUT` seconds a test, and never less than the five minutes that one test
      # had on its own.
      math(EXPR timeout "${ARG_TIMEOUT} * ${group_tests_${g}}")
      if(timeout LESS 300)
        set(timeout 300)
      endif()
      _bolt_tg_properties(script "${name}" TIMEOUT ${timeout})
    endif()
  endforeach()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
