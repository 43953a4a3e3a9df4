# cmake -DTOOL=<tool> -DFOLDER=<dir> -DNAME=<name> -DSCRATCH=<dir> [-DEXTENSIONS=<list>]
#       -P bundle-file-is-current.cmake
# Fails when files of the bundle that one of our tools makes (FOLDER/NAME.<each extension>; by
# default an armature's sprite sheet, NAME.png and NAME.plist) are not what the tool makes now:
# after an edit of the tool, run it again and commit its output. The tool is run as TOOL DIR NAME.
if(NOT EXTENSIONS)
  set(EXTENSIONS png plist)
endif()
get_filename_component(tool_name ${TOOL} NAME)
file(MAKE_DIRECTORY ${SCRATCH})
foreach(extension ${EXTENSIONS})
  file(REMOVE ${SCRATCH}/${NAME}.${extension})
endforeach()
execute_process(COMMAND ${TOOL} ${SCRATCH} ${NAME} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${tool_name} did not make ${NAME}: ${error}")
endif()
foreach(extension ${EXTENSIONS})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/${NAME}.${extension}
                          ${SCRATCH}/${NAME}.${extension} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${FOLDER}/${NAME}.${extension} is not what the tool makes: run\n  ${tool_name} ${FOLDER} ${NAME}")
  endif()
endforeach()
message(STATUS "${FOLDER}/${NAME} is current")
