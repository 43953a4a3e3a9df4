# cmake -DTOOL=<bolt-slb-convert> -DPROJECT=<x.sld> -DLAYOUT=<x.slb> -DSCRATCH=<dir> -P layout-is-current.cmake
# Fails when the committed binary layout file is not what the converter makes of its editor
# project now: after an edit of the project (or of the converter), convert it again and commit both.
file(MAKE_DIRECTORY ${SCRATCH})
get_filename_component(name ${LAYOUT} NAME)
set(fresh ${SCRATCH}/${name})
file(REMOVE ${fresh})
execute_process(COMMAND ${TOOL} ${PROJECT} ${fresh} RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROJECT} does not convert: ${error}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${LAYOUT} ${fresh} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${LAYOUT} is not the conversion of ${PROJECT}: run\n  bolt-slb-convert ${PROJECT} ${LAYOUT}")
endif()
message(STATUS "${LAYOUT} is current")
