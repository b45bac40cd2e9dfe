# Makes the Debian packages of a build and checks what each one holds.
#   cmake -DBUILD_DIR= -DWORK= -DDPKG_DEB= -P debian.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK}
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out
                ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${_out}")
endif()

# Checks the package named \p name: its files must match every pattern of
# HAS and none of LACKS; DEPENDS, when given, must occur in its Depends.
function(check name)
  cmake_parse_arguments(C "" "DEPENDS" "HAS;LACKS" ${ARGN})
  file(GLOB _deb ${WORK}/${name}_*.deb)
  if(NOT _deb)
    message(FATAL_ERROR "no package ${name}")
  endif()
  execute_process(COMMAND ${DPKG_DEB} -c ${_deb} OUTPUT_VARIABLE _files COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${DPKG_DEB} -f ${_deb} Depends OUTPUT_VARIABLE _depends
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(_p IN LISTS C_HAS)
    if(NOT _files MATCHES "${_p}")
      message(FATAL_ERROR "${name} lacks ${_p}:\n${_files}")
    endif()
  endforeach()
  foreach(_p IN LISTS C_LACKS)
    if(_files MATCHES "${_p}")
      message(FATAL_ERROR "${name} holds ${_p}:\n${_files}")
    endif()
  endforeach()
  if(C_DEPENDS AND NOT _depends MATCHES "${C_DEPENDS}")
    message(FATAL_ERROR "${name} depends on '${_depends}', not on ${C_DEPENDS}")
  endif()
endfunction()

# The library's packages carry the library's version.
file(STRINGS ${BUILD_DIR}/base/vexbase.pc _pc_version REGEX "^Version: ")
string(REGEX REPLACE "^Version: " "" _version "${_pc_version}")
file(GLOB _library_deb ${WORK}/libvexbase1_*.deb)
execute_process(COMMAND ${DPKG_DEB} -f ${_library_deb} Version OUTPUT_VARIABLE _deb_version
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT _deb_version STREQUAL _version)
  message(FATAL_ERROR "libvexbase1 has version '${_deb_version}', the library ${_version}")
endif()

check(libvexbase1 HAS "/lib/libvexbase\\.so\\.1 -> " DEPENDS "libstdc\\+\\+"
      LACKS "/include/" "/bin/" "libvexbase\\.so\n" "vexbase_testing")
check(libvexbase-dev HAS "/include/vexbase/vexbase\\.h" "/lib/libvexbase\\.so -> "
      "/pkgconfig/vexbase\\.pc" "/cmake/vexbase/vexbaseConfig\\.cmake"
      LACKS "/lib/libvexbase\\.so\\.1" "/bin/" DEPENDS "libvexbase1 \\(= ")
check(vexa HAS "/bin/vexa\n" "/msg/en_us/04E4/vexaexe\\.vxm"
      LACKS "/include/vexbase" "libvexbase")
