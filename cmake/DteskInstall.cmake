# What `cmake --install` puts under the prefix: the shared library and the static archive, the
# public headers (include/dtesk only), the CMake package DTeskRawFile with its version file, the
# pkg-config file dtesk-rawfile.pc and the dtesk tool (tools/dtesk installs it).
#
# Each file belongs to one install component, and each component becomes one Debian package
# (cmake/DteskDebian.cmake): `runtime` the shared library with its versioned names, `dev` what a
# program is built with, and everything else, the tool, falls to the default component `tool`.

include(CMakePackageConfigHelpers)

set(DTESK_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/DTeskRawFile)
set(DTESK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS DTeskRawFile DTeskRawFileStatic EXPORT DTeskRawFileTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/dtesk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev)

install(EXPORT DTeskRawFileTargets NAMESPACE DTesk:: DESTINATION ${DTESK_PACKAGE_DIR}
        COMPONENT dev)
configure_file(${CMAKE_CURRENT_LIST_DIR}/DTeskRawFileConfig.cmake.in
               ${PROJECT_BINARY_DIR}/DTeskRawFileConfig.cmake @ONLY)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DTeskRawFileConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DTeskRawFileConfig.cmake
              ${PROJECT_BINARY_DIR}/DTeskRawFileConfigVersion.cmake
        DESTINATION ${DTESK_PACKAGE_DIR} COMPONENT dev)

# The .pc file names its prefix relative to where it is installed, so the installed tree can move.
file(RELATIVE_PATH DTESK_PKGCONFIG_TO_PREFIX /${DTESK_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" DTESK_PKGCONFIG_TO_PREFIX "${DTESK_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dtesk-rawfile.pc.in ${PROJECT_BINARY_DIR}/dtesk-rawfile.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dtesk-rawfile.pc DESTINATION ${DTESK_PKGCONFIG_DIR}
        COMPONENT dev)
