# Installs a build into a fresh prefix and runs the installed command line's
# experiment from a folder outside the build tree: the installed copy must find
# its example networks by itself.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DBIN_DIR=bin -P InstallCheck.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
execute_process(COMMAND ${prefix}/${BIN_DIR}/tessaran-cli experiment --trials 1 --simulations 1
                        --dir results
                WORKING_DIRECTORY ${elsewhere}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed tessaran-cli experiment failed (${rc}):\n${out}${err}")
endif()
foreach(file results.csv _TOPOLOGY_Tr1_Topo1.txt ResultingMatlabDataTrial1Alg8.txt)
  if(NOT EXISTS ${elsewhere}/results/${file})
    message(FATAL_ERROR "the installed tessaran-cli experiment wrote no results/${file}:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
