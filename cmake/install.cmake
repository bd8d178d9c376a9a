# `cmake --install`: the executables, the generated completions and manual page (see
# tools/generate), the public headers and the three libraries, with a package
# configuration so that another project can find_package(corvane_cli) and link
# corvane::cli, corvane::argparse and corvane::testrun.
include(CMakePackageConfigHelpers)

set(CORVANE_PACKAGE_VERSION 0.1.0)
set(CORVANE_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/corvane_cli)

# Installed beside other packages' libraries, generic names would clash.
set_target_properties(argparse PROPERTIES OUTPUT_NAME corvane_argparse)
set_target_properties(testrun PROPERTIES OUTPUT_NAME corvane_testrun)

# The libraries link the text toolkit, so a consumer's link needs it as well.
install(TARGETS argparse corvane_cli testrun corvane_text
        EXPORT corvane_cli_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS corvane cli_parse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every header of a library: the public ones include the others.
foreach(library argparse cli testrun text)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/${library}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${library}
          FILES_MATCHING PATTERN "*.hpp")
endforeach()

install(EXPORT corvane_cli_targets
        NAMESPACE corvane::
        FILE corvane_cli_targets.cmake
        DESTINATION ${CORVANE_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/corvane_cli_config.cmake.in
                              ${CMAKE_BINARY_DIR}/corvane_cli-config.cmake
                              INSTALL_DESTINATION ${CORVANE_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/corvane_cli-config-version.cmake
                                 VERSION ${CORVANE_PACKAGE_VERSION}
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/corvane_cli-config.cmake ${CMAKE_BINARY_DIR}/corvane_cli-config-version.cmake
        DESTINATION ${CORVANE_CMAKE_PACKAGE_DIR})
