# bolt_generate_bindings(TARGET <target> OUT_DIR <dir> LISTS <module lists...>
#                        [REFERENCES <lists...>] HEADER_DIRS <dirs relative to the source root...>
#                        [INCLUDE_DIRS <dirs...>] [DEPENDS <targets...>] [NIL_ARGUMENTS <files...>])
# Generates the script binding modules of the lists (tools/bindings-generator) into OUT_DIR at build
# time and compiles them into TARGET. NIL_ARGUMENTS names the object parameters that take nil (any
# other refuses it, unless its header gives it a default). The generator reads the headers with libclang (Debian's
# python3-clang-14); DEPENDS names the targets that write headers among them into the build tree. The stamp is the rule's output; the generated files are by-products that the
# generator rewrites only when their text changes, so an unrelated header edit recompiles nothing.
set(BOLT_BINDINGS_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with the clang module (python3-clang-14)")

function(bolt_generate_bindings)
  cmake_parse_arguments(ARG "" "TARGET;OUT_DIR" "LISTS;REFERENCES;HEADER_DIRS;INCLUDE_DIRS;DEPENDS;NIL_ARGUMENTS" ${ARGN})
  if(NOT DEFINED CACHE{BOLT_BINDINGS_PYTHON_OK})
    execute_process(COMMAND ${BOLT_BINDINGS_PYTHON} -c "import clang.cindex; clang.cindex.Index.create()"
                    RESULT_VARIABLE ok OUTPUT_QUIET ERROR_QUIET)
    if(NOT ok EQUAL 0)
      message(FATAL_ERROR "${BOLT_BINDINGS_PYTHON} cannot load libclang's Python module: run tools/install-deps.sh")
    endif()
    set(BOLT_BINDINGS_PYTHON_OK ON CACHE INTERNAL "")
  endif()
  set(generator ${PROJECT_SOURCE_DIR}/tools/bindings-generator/generate_bindings.py)
  set(headers)
  foreach(dir IN LISTS ARG_HEADER_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND headers ${found})
  endforeach()
  set(sources)
  foreach(list_file IN LISTS ARG_LISTS)
    file(STRINGS ${list_file} module_line REGEX "^module ")
    string(REGEX REPLACE "^module +([A-Za-z0-9_]+).*" "\\1" key "${module_line}")
    file(STRINGS ${list_file} files_line REGEX "^files [0-9]+")
    string(REGEX REPLACE "^files ([0-9]+).*" "\\1" file_count "${files_line}")
    if(NOT file_count)
      set(file_count 1)
    endif()
    math(EXPR last "${file_count} - 1")
    foreach(i RANGE ${last})
      list(APPEND sources ${ARG_OUT_DIR}/lua_bolt_${key}_auto_${i}.cpp)
    endforeach()
    list(APPEND sources ${ARG_OUT_DIR}/lua_bolt_${key}_auto.hpp)
  endforeach()
  set(args --source-root ${PROJECT_SOURCE_DIR} --out-dir ${ARG_OUT_DIR} --stamp ${ARG_OUT_DIR}/generated.stamp)
  foreach(dir IN LISTS ARG_HEADER_DIRS)
    list(APPEND args --header-dir ${dir})
  endforeach()
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    list(APPEND args --include-dir ${dir})
  endforeach()
  foreach(ref IN LISTS ARG_REFERENCES)
    list(APPEND args --reference ${ref})
  endforeach()
  foreach(nil_file IN LISTS ARG_NIL_ARGUMENTS)
    list(APPEND args --nil-arguments ${nil_file})
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUT_DIR}/generated.stamp
    BYPRODUCTS ${sources} ${ARG_OUT_DIR}/bindings-report.txt ${ARG_OUT_DIR}/bound_classes.lua
    COMMAND ${BOLT_BINDINGS_PYTHON} ${generator} ${args} ${ARG_LISTS}
    DEPENDS ${generator} ${ARG_LISTS} ${ARG_REFERENCES} ${ARG_NIL_ARGUMENTS} ${headers}
    COMMENT "Generating script bindings for ${ARG_TARGET}"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_bindings DEPENDS ${ARG_OUT_DIR}/generated.stamp)
  if(ARG_DEPENDS)
    add_dependencies(${ARG_TARGET}_bindings ${ARG_DEPENDS})
  endif()
  add_dependencies(${ARG_TARGET} ${ARG_TARGET}_bindings)
  target_sources(${ARG_TARGET} PRIVATE ${sources})
  # Generated files compile on their own: they are large, and a unity batch of them would
  # serialise the build.
  set_source_files_properties(${sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
