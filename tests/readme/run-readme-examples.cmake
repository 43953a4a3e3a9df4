# cmake -DCLIENT=<mirbolt> -DMODEL_WRITE=<bolt-model-write>
#       -DSOURCE=<project root> -DSCRATCH=<dir> -P run-readme-examples.cmake
# Runs the script examples of README.md in the client (readme_examples.lua says how). The client is
# given a scratch bundle: a copy of bundle/, README.md, the runner as its first script, and the
# files our tools write for the examples that read a format the demo does not use (the runner
# writes the few others). Passes only when
# the client exits with 0, the runner says every example ran, and no script error was logged.
foreach(variable CLIENT MODEL_WRITE SOURCE SCRATCH)
  if(NOT ${variable})
    message(FATAL_ERROR "run-readme-examples: ${variable} is needed")
  endif()
endforeach()

set(bundle ${SCRATCH}/bundle)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/documents)
file(COPY ${SOURCE}/bundle/ DESTINATION ${bundle})
# Everything below writes into the copy: a bundle that came across as a link (a source whose bundle
# folder is one) would let it write into the source tree.
if(IS_SYMLINK ${bundle} OR NOT IS_DIRECTORY ${bundle})
  message(FATAL_ERROR "run-readme-examples: ${SOURCE}/bundle did not copy into a folder of its own")
endif()
file(COPY_FILE ${SOURCE}/README.md ${bundle}/README.md)
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/readme_examples.lua ${bundle}/src/ignore_update/main.lua)

function(run_tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run-readme-examples: ${ARGN} failed: ${error}")
  endif()
endfunction()
# The 3D model fixtures (cube, skinned arm, two meshes) as .c3b, .c3t and OBJ; the textures they
# name are the gem's.
file(MAKE_DIRECTORY ${bundle}/models/fixtures)
run_tool(${MODEL_WRITE} ${bundle}/models/fixtures)
foreach(texture arm cube red blue)
  file(COPY_FILE ${bundle}/models/gem.png ${bundle}/models/fixtures/${texture}.png)
endforeach()

# The console is on, on a free port: the checks answer the examples' native requests through it.
# The runner ends the run; the frame limit is only a backstop (checks that wait for a worker thread
# or a sound draw frames meanwhile, quickly on the virtual clock).
execute_process(COMMAND ${CLIENT} --frames 1000000 --console=0 --bundle=${bundle} --documents=${SCRATCH}/documents
                        --screen=480x320 --scale=1 --screenshot ${SCRATCH}/last-frame.png
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "run-readme-examples: the client exited with ${status}")
endif()
# A script error goes to standard error, led by "error: " (with its traceback when it was raised
# in a script).
if("${err}" MATCHES "(^|\n)error: ")
  message(FATAL_ERROR "run-readme-examples: a script error was logged (above)")
endif()
if(NOT "${out}${err}" MATCHES "readme examples: ([0-9]+) ran, 0 failed")
  message(FATAL_ERROR "run-readme-examples: not every example ran and passed (above)")
endif()
message(STATUS "README.md: ${CMAKE_MATCH_1} examples ran")
