# Turns text files into byte arrays compiled into the program, so that what they hold is available
# without the files on disk.
#
# Used two ways:
#   include(BoltEmbedFiles) and bolt_embed_files(OUTPUT <file.cpp> NAMESPACE <ns> SYMBOL <name>
#       ENTRIES <key>=<path> ...): a build step that regenerates <file.cpp> whenever an input changes.
#   cmake -DOUTPUT=... -DNAMESPACE=... -DSYMBOL=... -DENTRIES=<key>=<path>|... -P BoltEmbedFiles.cmake:
#       the generator itself, run by that build step.
#
# The generated file defines, in namespace <ns>:
#   extern const bolt::EmbeddedFile <SYMBOL>[];   // {key, bytes, size}, in the order given
#   extern const std::size_t <SYMBOL>Count;
# with bolt::EmbeddedFile declared in bolt/scripting/lua-bindings/preloads/EmbeddedFile.h.

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" ENTRIES "${ENTRIES}")
  set(body "")
  set(table "")
  set(index 0)
  foreach(entry IN LISTS ENTRIES)
    string(FIND "${entry}" "=" eq)
    string(SUBSTRING "${entry}" 0 ${eq} key)
    math(EXPR pathStart "${eq} + 1")
    string(SUBSTRING "${entry}" ${pathStart} -1 path)
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    # One "0xNN," per byte, sixteen to a line.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REPEAT "0x..," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    string(APPEND body "// ${key} from ${path}\nconst unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n\n")
    string(APPEND table "    {\"${key}\", kFile${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE "${OUTPUT}.tmp"
       "// Generated at build time by cmake/BoltEmbedFiles.cmake; do not edit.\n"
       "#include <cstddef>\n\n"
       "#include \"bolt/scripting/lua-bindings/preloads/EmbeddedFile.h\"\n\n"
       "namespace {\n\n${body}}  // namespace\n\n"
       "namespace ${NAMESPACE} {\n\n"
       "extern const bolt::EmbeddedFile ${SYMBOL}[] = {\n${table}};\n"
       "extern const std::size_t ${SYMBOL}Count = ${index};\n\n"
       "}  // namespace ${NAMESPACE}\n")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(BOLT_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(bolt_embed_files)
  cmake_parse_arguments(ARG "" "OUTPUT;NAMESPACE;SYMBOL" "ENTRIES" ${ARGN})
  set(inputs "")
  foreach(entry IN LISTS ARG_ENTRIES)
    string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
    list(APPEND inputs "${path}")
  endforeach()
  # The entry list travels as one argument, "|"-separated.
  string(REPLACE ";" "|" entries "${ARG_ENTRIES}")
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ARG_OUTPUT} -DNAMESPACE=${ARG_NAMESPACE} -DSYMBOL=${ARG_SYMBOL}
            "-DENTRIES=${entries}" -P ${BOLT_EMBED_FILES_SCRIPT}
    DEPENDS ${inputs} ${BOLT_EMBED_FILES_SCRIPT}
    COMMENT "Embedding ${ARG_SYMBOL}"
    VERBATIM)
endfunction()
