# Installs the library alone into a scratch prefix, moves the prefix, and
# builds and runs consumers from the moved place: through the CMake package
# at C++14 and 17 (with and without RTTI), through pkg-config, and with a
# component the package does not have (which must fail). The installed
# library must export no test hook, and the README's examples must build and
# run against it.
#   cmake -DBUILD_DIR= -DWORK= -DCONSUMER= -DCXX= -DGENERATOR= -DNM= -DREADME= -P consumers.cmake
set(_expected "^1:2 2:1 3:3 total 6\n$")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    string(REPLACE ";" " " _cmd "${ARGN}")
    message(FATAL_ERROR "failed (${_rc}): ${_cmd}\n${_out}${_err}")
  endif()
  set(run_output "${_out}" PARENT_SCOPE)
endfunction()

function(expect_output what)
  if(NOT run_output MATCHES "${_expected}")
    message(FATAL_ERROR "${what} printed '${run_output}'")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(_staged ${WORK}/staged)
set(_prefix ${WORK}/moved)
foreach(_component vexbase_runtime vexbase_development)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_staged} --component ${_component})
endforeach()
if(EXISTS ${_staged}/bin/vexa OR EXISTS ${_staged}/bin/vexa.exe)
  message(FATAL_ERROR "a library-only install brought the driver along")
endif()
file(RENAME ${_staged} ${_prefix})

file(GLOB_RECURSE _pc ${_prefix}/*/vexbase.pc)
file(GLOB_RECURSE _lib ${_prefix}/*/libvexbase.so)
if(NOT _pc OR NOT _lib)
  message(FATAL_ERROR "no vexbase.pc or libvexbase.so under the installed prefix")
endif()

# No test hook in the exported symbols or in the installed headers.
run(${NM} -D --defined-only ${_lib})
if(NOT run_output MATCHES "classDictionary")
  message(FATAL_ERROR "nm -D shows none of the library's own symbols")
endif()
set(_hooks "vexbaseFailCreateAt|vexbaseCreateCount|vexbaseTestAllocFails|vexbaseFailStringAt|refCountOf|Probe")
if(run_output MATCHES "${_hooks}")
  message(FATAL_ERROR "the installed library exports a test hook: ${CMAKE_MATCH_0}")
endif()
file(GLOB _headers ${_prefix}/include/vexbase/*.h)
foreach(_h IN LISTS _headers)
  file(READ ${_h} _text)
  if(_text MATCHES "${_hooks}|typeid")
    message(FATAL_ERROR "${_h} mentions ${CMAKE_MATCH_0}")
  endif()
endforeach()

# The CMake package, found from the moved prefix.
foreach(_std 14 17)
  set(_build ${WORK}/cmake${_std})
  run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${_build} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_STANDARD=${_std} -DCMAKE_PREFIX_PATH=${_prefix})
  run(${CMAKE_COMMAND} --build ${_build})
  foreach(_exe consumer consumer_nortti)
    run(${_build}/${_exe})
    expect_output("${_exe} at C++${_std}")
  endforeach()
endforeach()

# Components: the library's own is found, any other fails find_package.
run(${CMAKE_COMMAND} -S ${CONSUMER}/components -B ${WORK}/component-known -G ${GENERATOR}
    -DCOMPONENT=vexbase -DCMAKE_PREFIX_PATH=${_prefix})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER}/components -B ${WORK}/component-unknown
                -G ${GENERATOR} -DCOMPONENT=nosuchpart -DCMAKE_PREFIX_PATH=${_prefix}
                RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
if(_rc EQUAL 0)
  message(FATAL_ERROR "find_package accepted an unknown component")
endif()

# pkg-config, from the moved prefix.
find_program(_pkgconfig NAMES pkg-config REQUIRED)
get_filename_component(_pcdir ${_pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${_pcdir})
run(${_pkgconfig} --cflags --libs vexbase)
string(STRIP "${run_output}" _flags)
separate_arguments(_flags UNIX_COMMAND "${_flags}")
if(NOT "${_flags}" MATCHES "${_prefix}")
  message(FATAL_ERROR "pkg-config points elsewhere: ${_flags}")
endif()
run(${_pkgconfig} --variable=libdir vexbase)
string(STRIP "${run_output}" _libdir)
run(${CXX} -std=c++14 -DCONSUMER_STD=14 -Wall -Wextra -Wpedantic -Werror ${CONSUMER}/main.cc
    ${_flags} -Wl,-rpath,${_libdir} -o ${WORK}/pkgconfig_consumer)
run(${WORK}/pkgconfig_consumer)
expect_output("the pkg-config consumer")

# The README's C++ examples, as written, built through pkg-config from the
# moved prefix at the headers' minimum standard, and run. The text is cut
# with string(FIND), not split into lists: the code is full of semicolons.
file(READ ${README} _text)
set(_open "```cpp\n")
string(LENGTH "${_open}" _open_length)
set(_examples 0)
string(FIND "${_text}" "${_open}" _at)
while(NOT _at EQUAL -1)
  math(EXPR _at "${_at} + ${_open_length}")
  string(SUBSTRING "${_text}" ${_at} -1 _text)
  string(FIND "${_text}" "\n```" _end)
  if(_end EQUAL -1)
    message(FATAL_ERROR "an unterminated C++ example in ${README}")
  endif()
  string(SUBSTRING "${_text}" 0 ${_end} _code)
  math(EXPR _examples "${_examples} + 1")
  set(_source ${WORK}/readme_example_${_examples}.cc)
  file(WRITE ${_source} "${_code}\n")
  run(${CXX} -std=c++14 -Wall -Wextra -Wpedantic -Werror -fno-rtti ${_source} ${_flags}
      -Wl,-rpath,${_libdir} -o ${WORK}/readme_example_${_examples})
  run(${WORK}/readme_example_${_examples})
  string(FIND "${_text}" "${_open}" _at)
endwhile()
if(_examples EQUAL 0)
  message(FATAL_ERROR "no C++ example found in ${README}")
endif()
