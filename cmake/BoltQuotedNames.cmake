# Collects the names a set of C++ sources quotes: every string literal that is one word of letters,
# digits and underscores ("Position", "CallBackName", "X"). The layout project converter knows the
# XML elements and attributes its readers look for by these names, so the list it warns against
# follows the readers whenever they change.
#
# Used two ways:
#   include(BoltQuotedNames) and bolt_quoted_names(OUTPUT <file.h> NAMESPACE <ns> SOURCES <file> ...):
#       a build step that regenerates <file.h> whenever a source changes.
#   cmake -DOUTPUT=... -DNAMESPACE=... -DSOURCES=<file>|<file>... -P BoltQuotedNames.cmake: the
#       generator itself, run by that build step.
#
# The generated header defines, in namespace <ns>:
#   constexpr const char* kQuotedNames[];   // sorted by strcmp, each once
#   constexpr std::size_t kQuotedNameCount;

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" SOURCES "${SOURCES}")
  set(names "")
  foreach(source IN LISTS SOURCES)
    file(READ "${source}" text)
    string(REGEX MATCHALL "\"[A-Za-z][A-Za-z0-9_]*\"" quoted "${text}")
    list(APPEND names ${quoted})
  endforeach()
  list(REMOVE_DUPLICATES names)
  # The quotes are kept, so the order is that of the words themselves: byte order, as strcmp's.
  list(SORT names)
  list(LENGTH names count)
  string(REPLACE ";" ",\n    " body "${names}")
  file(WRITE "${OUTPUT}.tmp"
       "// Generated at build time by cmake/BoltQuotedNames.cmake; do not edit.\n"
       "#pragma once\n\n"
       "#include <cstddef>\n\n"
       "namespace ${NAMESPACE} {\n\n"
       "constexpr const char* kQuotedNames[] = {\n    ${body}};\n"
       "constexpr std::size_t kQuotedNameCount = ${count};\n\n"
       "}  // namespace ${NAMESPACE}\n")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(BOLT_QUOTED_NAMES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(bolt_quoted_names)
  cmake_parse_arguments(ARG "" "OUTPUT;NAMESPACE" "SOURCES" ${ARGN})
  # The source list travels as one argument, "|"-separated.
  string(REPLACE ";" "|" sources "${ARG_SOURCES}")
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ARG_OUTPUT} -DNAMESPACE=${ARG_NAMESPACE} "-DSOURCES=${sources}"
            -P ${BOLT_QUOTED_NAMES_SCRIPT}
    DEPENDS ${ARG_SOURCES} ${BOLT_QUOTED_NAMES_SCRIPT}
    COMMENT "Collecting the names ${ARG_NAMESPACE} reads"
    VERBATIM)
endfunction()
