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

# bolt_add_test_suite(<short-name> DEPENDS targets...)
# One GoogleTest executable per source folder of tests/, registered test by test with CTest.
function(bolt_add_test_suite short)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "No tests yet in ${CMAKE_CURRENT_SOURCE_DIR}")
    return()
  endif()
  set(name bolt_${short}_tests)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main bolt_warnings)
  target_compile_definitions(${name} PRIVATE BOLT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${BOLT_UNITY} UNITY_BUILD_BATCH_SIZE 12)
  # Discovered tests take one property value each; further labels go on the folder's tests.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${short}." PROPERTIES LABELS ${short})
  if(ARG_LABELS)
    set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
  endif()
endfunction()
