# One helper builds every engine library, so that the standard, the warnings, the include root and
# the alias are the same everywhere. The DEPENDS lists of these calls are the dependency graph:
# tools/check-layering.py reads them and fails when a file includes a library it does not link.

add_library(bolt_warnings INTERFACE)
target_compile_options(bolt_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# bolt_add_library(<short-name> [DEPENDS targets...] [PRIVATE_DEPENDS targets...])
# Builds every .cpp below the calling folder into the static library bolt_<short-name>,
# aliased bolt::<short-name>. Includes are written from the repository root ("bolt/foundation/Ref.h").
function(bolt_add_library short)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(name bolt_${short})
  add_library(${name} STATIC ${sources})
  add_library(bolt::${short} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS} bolt_warnings)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${BOLT_UNITY} UNITY_BUILD_BATCH_SIZE 12
                                            POSITION_INDEPENDENT_CODE ON)
endfunction()

# Test programs are registered with CTest in groups of whole GoogleTest suites, one process per
# group (tests/support/GroupTests.cmake, run by CTest before the tests): a process, its sanitizer
# and its GL context start once per group, and every test still runs in a fixture that resets what
# the one before it left. A group that fails is named after its suites, and GoogleTest's own lines
# in its output name the tests that failed.
set(BOLT_TEST_GROUP_SIZE 40 CACHE STRING "Most tests one CTest test (one test process) runs; 1 runs every test alone")
set(BOLT_TEST_SECONDS_PER_TEST 15 CACHE STRING "Time-out of a test group per test it runs (never under 300 s)")
set(_BOLT_GROUP_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tests/support/GroupTests.cmake)

# _bolt_register_test_groups(<target> <prefix> [FILTER f] [LABELS ...] [ENVIRONMENT ...])
function(_bolt_register_test_groups target prefix)
  cmake_parse_arguments(ARG "" "FILTER" "LABELS;ENVIRONMENT" ${ARGN})
  get_property(size TARGET ${target} PROPERTY BOLT_TEST_GROUP_SIZE)
  get_property(size_is_own TARGET ${target} PROPERTY BOLT_TEST_GROUP_SIZE_IS_OWN)
  get_property(run_serial TARGET ${target} PROPERTY BOLT_TEST_RUN_SERIAL)
  get_property(cost_per_test TARGET ${target} PROPERTY BOLT_TEST_COST_PER_TEST)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${prefix}")
  set(include_file "${base}_groups_include.cmake")
  get_filename_component(script "${_BOLT_GROUP_TESTS_SCRIPT}" ABSOLUTE)
  # BOLT_TEST_GROUP_SIZE in CTest's environment overrides the default size for one run
  # (BOLT_TEST_GROUP_SIZE=1 ctest ... runs every test alone); a folder's own size stays.
  if(size_is_own)
    set(size_code "set(size ${size})\n")
  else()
    set(size_code "set(size ${size})\nif(\"\$ENV{BOLT_TEST_GROUP_SIZE}\" MATCHES \"^[1-9][0-9]*$\")\n  set(size \$ENV{BOLT_TEST_GROUP_SIZE})\nendif()\n")
  endif()
  set(groups_file "${base}_groups_\${size}.cmake")
  string(CONCAT content
    "${size_code}"
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"${groups_file}\" OR\n"
    "     NOT \"${groups_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"${groups_file}\" IS_NEWER_THAN \"${script}\" OR\n"
    "     NOT \"${groups_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include(\"${script}\")\n"
    "    bolt_group_tests(\n"
    "      EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "      PREFIX [==[${prefix}]==]\n"
    "      OUTPUT \"${groups_file}\"\n"
    "      GROUP_SIZE \${size}\n"
    "      TIMEOUT [==[${BOLT_TEST_SECONDS_PER_TEST}]==]\n"
    "      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "      FILTER [==[${ARG_FILTER}]==]\n"
    "      LABELS [==[${ARG_LABELS}]==]\n"
    "      ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]\n"
    "      RUN_SERIAL [==[${run_serial}]==]\n"
    "      COST_PER_TEST [==[${cost_per_test}]==])\n"
    "  endif()\n"
    "  include(\"${groups_file}\")\n"
    "else()\n"
    "  add_test([==[${prefix}.NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# bolt_add_test_suite(<short-name> DEPENDS targets... [LABELS labels...] [GROUP_SIZE n]
#                     [COST_PER_TEST weight])
# One GoogleTest executable per source folder of tests/, registered with CTest in groups of suites
# named "<short-name>.<Suite>" (see above). LABELS go on every test of the folder, with <short-name>.
# COST_PER_TEST: how many ordinary unit tests one of the folder's tests weighs in time (default 1),
# for the order CTest starts them in before it has timed them.
function(bolt_add_test_suite short)
  cmake_parse_arguments(ARG "RUN_SERIAL" "GROUP_SIZE;COST_PER_TEST" "DEPENDS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "No tests yet in ${CMAKE_CURRENT_SOURCE_DIR}")
    return()
  endif()
  set(name bolt_${short}_tests)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} bolt_test_main GTest::gtest GTest::gmock bolt_warnings)
  target_compile_definitions(${name} PRIVATE BOLT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${BOLT_UNITY} UNITY_BUILD_BATCH_SIZE 12)
  if(ARG_GROUP_SIZE)
    set_property(TARGET ${name} PROPERTY BOLT_TEST_GROUP_SIZE_IS_OWN TRUE)
  else()
    set(ARG_GROUP_SIZE ${BOLT_TEST_GROUP_SIZE})
  endif()
  set_property(TARGET ${name} PROPERTY BOLT_TEST_GROUP_SIZE ${ARG_GROUP_SIZE})
  # RUN_SERIAL: the folder's groups run with no other test beside them (tests that measure real
  # time, such as rendered sound, would otherwise share the cores with the rest of the suite).
  if(ARG_RUN_SERIAL)
    set_property(TARGET ${name} PROPERTY BOLT_TEST_RUN_SERIAL TRUE)
  endif()
  if(ARG_COST_PER_TEST)
    set_property(TARGET ${name} PROPERTY BOLT_TEST_COST_PER_TEST ${ARG_COST_PER_TEST})
  endif()
  _bolt_register_test_groups(${name} ${short} LABELS ${short})
  # Labels of the directory apply to every test registered in it, the grouped ones included.
  if(ARG_LABELS)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
endfunction()

# bolt_add_test_variant(<short-name> <variant> FILTER <gtest-filter> [ENVIRONMENT VAR=value...])
# Runs the tests of bolt_<short-name>_tests that the filter selects once more, with the
# environment set, grouped like the folder's own tests as "<short-name>.<variant>.<Suite>".
function(bolt_add_test_variant short variant)
  cmake_parse_arguments(ARG "" "FILTER" "ENVIRONMENT" ${ARGN})
  set(name bolt_${short}_tests)
  if(NOT TARGET ${name})
    return()
  endif()
  if(NOT ARG_FILTER)
    message(FATAL_ERROR "bolt_add_test_variant(${short} ${variant}): FILTER is required")
  endif()
  _bolt_register_test_groups(${name} ${short}.${variant} FILTER "${ARG_FILTER}" LABELS ${short}
                             ENVIRONMENT ${ARG_ENVIRONMENT})
endfunction()

# RapidJSON 1.1's internal stack adds an offset to its null pointer on the first push of every
# parse and every write, which clang's -fsanitize=pointer-overflow reports (gcc's check does not).
# The files that instantiate its parser or writer are built without that one check, outside the
# unity batches so that the exception stays theirs. Call it in the folder that makes the target.
function(bolt_rapidjson_sources)
  if((BOLT_SANITIZE OR BOLT_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fno-sanitize=pointer-overflow
                                SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The same for a whole target whose sources mostly read or write JSON (the editor files and their
# tests): the exception goes on the target, so its sources stay in the unity batches, which a
# per-file exception would take them out of (each compiled alone costs CI time).
function(bolt_rapidjson_target target)
  if((BOLT_SANITIZE OR BOLT_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -fno-sanitize=pointer-overflow)
  endif()
endfunction()
