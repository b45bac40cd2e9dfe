# Compiles each public header of the library alone: cmake -DCXX=compiler
# -DSTD=14 -DHEADERS=a.h|b.h -DINCLUDES=dir|dir -P headers.cmake
string(REPLACE "|" ";" HEADERS "${HEADERS}")
string(REPLACE "|" ";" INCLUDES "${INCLUDES}")
set(_flags -std=c++${STD} -fsyntax-only -Wall -Wextra -Wpedantic -Werror -fno-rtti)
foreach(_dir IN LISTS INCLUDES)
  list(APPEND _flags -I${_dir})
endforeach()
# One translation unit holding only the include line, named for this run so
# that the checks of other compilers and standards can run beside it.
get_filename_component(_cc ${CXX} NAME)
set(_source ${CMAKE_CURRENT_BINARY_DIR}/header_check_${_cc}_${STD}.cc)
set(_failed "")
foreach(_h IN LISTS HEADERS)
  get_filename_component(_name ${_h} NAME)
  file(WRITE ${_source} "#include <vexbase/${_name}>\n")
  execute_process(COMMAND ${CXX} ${_flags} ${_source}
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message("vexbase/${_name} at C++${STD}:\n${_out}${_err}")
    list(APPEND _failed ${_name})
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "headers that do not compile alone at C++${STD}: ${_failed}")
endif()
