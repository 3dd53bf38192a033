# Install rules of the library: the shared object, its public headers flat under
# include/orv (the layer folders are a matter of the source tree only) and a
# CMake package for find_package(Orv).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orv)

install(TARGETS orv EXPORT OrvTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orv)

# Private headers (*_p.h) stay in the source tree.
foreach(header IN LISTS ORV_HEADERS)
    if(header MATCHES "_p\\.h$")
        continue()
    endif()
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orv)
endforeach()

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
