# Builds the library's sources and the two-thread test with ThreadSanitizer
# (two compile jobs, to stay light beside the other tests) and runs it.
#   cmake -DSOURCE= -DWORK= -DCXX= -DGENERATOR= -P run_tsan.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/vexbase_threads/project -B ${WORK}
                        -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DVEXBASE_SOURCE=${SOURCE}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} -j 2 COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TSAN_OPTIONS=halt_on_error=1:exitcode=66
                        ${WORK}/threads_test
                COMMAND_ERROR_IS_FATAL ANY)
