# cmake -DTOOL=<make-demo-model> -DFOLDER=<dir> -DFILES=<a,b> -DSCRATCH=<dir> -P demo-model-is-current.cmake
# Fails when the committed files of the demo's 3D model (FOLDER/<each of FILES>) are not what the
# model tool builds now: after an edit of the tool, build the model again and commit it.
string(REPLACE "," ";" files "${FILES}")
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${TOOL} ${SCRATCH} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the model was not built: ${error}")
endif()
foreach(name IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/${name} ${SCRATCH}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${FOLDER}/${name} is not what the tool builds: run\n  make-demo-model ${FOLDER}")
  endif()
endforeach()
message(STATUS "${FOLDER}: ${FILES} current")
