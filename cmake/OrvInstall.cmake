# SPDX-License-Identifier: MIT
# Install rules of the library: the shared object, its public headers flat under
# include/orv (the layer folders are a matter of the source tree only), a CMake
# package for find_package(Orv) and a pkg-config file orv.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orv)

install(TARGETS orv EXPORT OrvTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Private headers (*_p.h) stay in the source tree.
install(FILES ${ORV_PUBLIC_HEADERS} ${ORV_GENERATED_HEADERS}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orv)

install(EXPORT OrvTargets
    NAMESPACE Orv::
    FILE OrvTargets.cmake
    DESTINATION ${ORV_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/OrvConfig.cmake
    INSTALL_DESTINATION ${ORV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/OrvConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/OrvConfigVersion.cmake
    DESTINATION ${ORV_INSTALL_CMAKEDIR})

# pkg-config: orv.pc next to the CMake package's folder, relocatable (the prefix is
# found from the file's own place, so cmake --install --prefix <any> works).
file(RELATIVE_PATH ORV_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ORV_PC_TO_PREFIX "${ORV_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/orv.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orv.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orv.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orv)
