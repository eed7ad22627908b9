# The CMake package: find_package(gridsnip CONFIG) gives gridsnip::gridsnip.
include(CMakePackageConfigHelpers)
install(EXPORT gridsnipTargets NAMESPACE gridsnip::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/gridsnip)
configure_package_config_file(cmake/gridsnipConfig.cmake.in
    ${PROJECT_BINARY_DIR}/gridsnipConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/gridsnip)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/gridsnipConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/gridsnipConfig.cmake
              ${PROJECT_BINARY_DIR}/gridsnipConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/gridsnip)
