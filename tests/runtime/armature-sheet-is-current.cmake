# cmake -DTOOL=<make-armature-sheet> -DFOLDER=<dir> -DNAME=<name> -DSCRATCH=<dir> -P armature-sheet-is-current.cmake
# Fails when the committed sprite sheet of an armature (FOLDER/NAME.png and NAME.plist) is not what
# the painting tool makes now: after an edit of the tool, paint the sheet again and commit it.
file(MAKE_DIRECTORY ${SCRATCH})
file(REMOVE ${SCRATCH}/${NAME}.png ${SCRATCH}/${NAME}.plist)
execute_process(COMMAND ${TOOL} ${SCRATCH} ${NAME} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sheet ${NAME} was not painted: ${error}")
endif()
foreach(extension png plist)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/${NAME}.${extension}
                          ${SCRATCH}/${NAME}.${extension} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${FOLDER}/${NAME}.${extension} is not what the tool paints: run\n  make-armature-sheet ${FOLDER} ${NAME}")
  endif()
endforeach()
message(STATUS "${FOLDER}/${NAME} is current")
