# Configures, builds and installs the project with the test libraries
# hidden, then checks the configure's note and the installed deliverables.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -DC_COMPILER=...
#         -DCXX_COMPILER=... -P without_test_libraries.cmake
set(_stage ${BINARY_DIR}/stage)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${_rc}):\n${_out}")
  endif()
  set(step_output "${_out}" PARENT_SCOPE)
endfunction()

# The tests and benchmarks are left at their defaults (on): the configure
# itself must leave them out.
run_step(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
         -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DVEXA_WERROR=ON
         -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
         -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON)
string(REGEX MATCHALL "optional parts left out: [^\n]*" _notes "${step_output}")
list(LENGTH _notes _count)
if(NOT _count EQUAL 1 OR NOT _notes MATCHES "tests \\(no GoogleTest\\)" OR NOT _notes MATCHES "benchmarks")
  message(FATAL_ERROR "expected one note naming the tests and benchmarks left out:\n${step_output}")
endif()

run_step(build ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel 2)
file(REMOVE_RECURSE ${_stage})
run_step(install ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${_stage})

foreach(_file bin/vexa bin/vexa-settings bin/vexamsg include/vexbase)
  if(NOT EXISTS ${_stage}/${_file})
    message(FATAL_ERROR "not installed: ${_file}")
  endif()
endforeach()
file(GLOB_RECURSE _library ${_stage}/lib*/libvexbase.so*)
file(GLOB_RECURSE _messages ${_stage}/msg/*.vxm)
if(NOT _library OR NOT _messages)
  message(FATAL_ERROR "the library or the message files were not installed")
endif()
if(EXISTS ${BINARY_DIR}/bin/platform_test OR EXISTS ${BINARY_DIR}/bin/bench_driver)
  message(FATAL_ERROR "a test or benchmark was built without its library")
endif()
