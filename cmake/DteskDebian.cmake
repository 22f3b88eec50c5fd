# Debian packages of the install components, made by cpack (scripts/debian-packages, or
# `./build.sh package`) from a tree configured with the package preset:
#   libdteskrawfile<SOVERSION>  component runtime: the shared library
#   libdteskrawfile-dev         component dev: headers, static archive, CMake package, .pc file
#   dtesk                       component tool: the tool, the sample tree, all that names no component
# The prefix is /usr, so GNUInstallDirs puts the libraries in the multiarch directory
# lib/<triplet>. Each package carries the copyright file and changelog.Debian.gz of cmake/debian/
# in /usr/share/doc/<package>/. What a package needs of the system comes from dpkg-shlibdeps; the
# dev package needs the runtime package of the same version.

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Debian packages install under /usr: configure with the package preset "
                      "or -DCMAKE_INSTALL_PREFIX=/usr")
endif()

set(DTESK_DEBIAN_SOURCE dtesk-rawfile)
set(DTESK_DEBIAN_VERSION ${PROJECT_VERSION}-1)
set(DTESK_DEBIAN_MAINTAINER "DTeskRawFile developers <dtesk@example.org>")

# The runtime package is named after the library's SONAME, libDTeskRawFile.so.N.
get_target_property(dtesk_soversion DTeskRawFile SOVERSION)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libdteskrawfile${dtesk_soversion})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libdteskrawfile-dev)
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME dtesk)

# A new version needs its changelog entry first.
set(dtesk_changelog ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
file(STRINGS ${dtesk_changelog} dtesk_changelog_top LIMIT_COUNT 1)
if(NOT dtesk_changelog_top MATCHES "^${DTESK_DEBIAN_SOURCE} \\(${DTESK_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its first entry is not version "
                      "${DTESK_DEBIAN_VERSION}; add an entry for it")
endif()
# Compressed without a name or time stamp, so the same changelog always gives the same bytes.
configure_file(${dtesk_changelog} ${PROJECT_BINARY_DIR}/debian/changelog.Debian COPYONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog.Debian
                COMMAND_ERROR_IS_FATAL ANY)

foreach(component IN ITEMS runtime dev tool)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
                ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DTESK_DEBIAN_SOURCE})
set(CPACK_PACKAGE_VENDOR "DTeskRawFile developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/compress_manuals.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${DTESK_DEBIAN_SOURCE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DTESK_DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)

# The shlibs file lets packages built against the library depend on this package. The dynamic
# linker's cache is renewed by dpkg's ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "project-file handlers for controller project layouts (library)
DTeskRawFile reads, creates, copies and classifies the on-disk projects of six
controller project layouts (ZAQM, ZAQR, ZAQE, ZAQKYN, ZAQKYM and UNIV) with
Windows file semantics on Linux: drive letters mapped to directories,
case-insensitive names, DOS attributes and Windows error codes.
.
This package contains the shared library.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "project-file handlers for controller project layouts (development files)
DTeskRawFile reads, creates, copies and classifies the on-disk projects of six
controller project layouts (ZAQM, ZAQR, ZAQE, ZAQKYN, ZAQKYM and UNIV).
.
This package contains the public headers, the static archive, the CMake
package DTeskRawFile and the pkg-config file dtesk-rawfile.")
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
    "command-line tool for controller project trees
dtesk runs each operation of the DTeskRawFile project-file handlers on real
paths (create, copy, clear, rename and classify projects; list, read, write
and convert their files) and inventories whole trees of projects of six
controller project layouts.
.
The sample tree of every layout is in /usr/share/doc/dtesk/examples.")

include(CPack)

# The packages' tests, in this tree only (ctest --preset package, label `package`):
# scripts/debian-packages makes the packages and checks them with lintian, and the install test
# puts them into a clean Debian 12 root (it needs root, and the network on its first run).
enable_testing()
add_test(NAME package.debs
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/debian-packages ${PROJECT_BINARY_DIR})
add_test(NAME package.install
         COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_test.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(package.debs PROPERTIES LABELS package FIXTURES_SETUP debs)
set_tests_properties(package.install PROPERTIES LABELS package FIXTURES_REQUIRED debs
                     SKIP_RETURN_CODE 77 RUN_SERIAL ON)
