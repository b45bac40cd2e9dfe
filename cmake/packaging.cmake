# Packages made by cpack from the install components:
#   vexbase_runtime      the shared library
#   vexbase_development  its headers, CMake package, pkg-config file, link name
#   vexa                 the driver with its tools, message files and toolchain
# On Linux each component becomes a Debian package; the Windows build becomes
# one .zip of the whole installation, which runs where it is unpacked.
set(CPACK_PACKAGE_NAME vexa)
set(CPACK_PACKAGE_VENDOR "The vexa and vexbase authors")
# One cpack run gives every package the same version: the library's, which
# its consumers check (libvexbase-dev 1.1 holds the 1.1 headers). The
# programs report the project's own version.
set(CPACK_PACKAGE_VERSION ${VEXBASE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Build driver for C programs with embedded SQL, and the vexbase class library")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_PACKAGE_FILE_NAME vexa-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL vexbase_runtime vexbase_development vexa)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vexa maintainers <maintainers@vexa.invalid>")
  # Run-time dependencies come from the binaries themselves (dpkg-shlibdeps);
  # the development package depends on the library of the same version.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

  set(CPACK_DEBIAN_VEXBASE_RUNTIME_PACKAGE_NAME libvexbase${VEXBASE_SOVERSION})
  set(CPACK_DEBIAN_VEXBASE_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_COMPONENT_VEXBASE_RUNTIME_DESCRIPTION
      "vexbase class library: reference-counted objects and collections")

  set(CPACK_DEBIAN_VEXBASE_DEVELOPMENT_PACKAGE_NAME libvexbase-dev)
  set(CPACK_DEBIAN_VEXBASE_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_COMPONENT_VEXBASE_DEVELOPMENT_DEPENDS vexbase_runtime)
  set(CPACK_COMPONENT_VEXBASE_DEVELOPMENT_DESCRIPTION
      "vexbase class library: headers, CMake package and pkg-config file")

  set(CPACK_DEBIAN_VEXA_PACKAGE_NAME vexa)
  set(CPACK_DEBIAN_VEXA_PACKAGE_SECTION devel)
  # The toolchain's compiler and linker front ends run the system's cc (c++
  # for C++ sources) and link programs with -lsqlite3.
  set(CPACK_DEBIAN_VEXA_PACKAGE_DEPENDS "gcc | c-compiler, libsqlite3-dev")
  set(CPACK_DEBIAN_VEXA_PACKAGE_RECOMMENDS "g++ | c++-compiler")
  set(CPACK_COMPONENT_VEXA_DESCRIPTION
      "vexa build driver with its settings and message tools and the embedded-SQL toolchain")
endif()

include(CPack)
