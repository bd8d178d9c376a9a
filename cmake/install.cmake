# `cmake --install`: the executables, the generated completions and manual page (see
# tools/generate), the public headers and the libraries, with a package configuration so
# that another project can find_package(corvane_cli), link corvane::testrun and
# corvane::cli, and register a suite's cases with CTest through testrun_discover_cases.
include(CMakePackageConfigHelpers)

# The standard library the package is built with. Its libraries cannot be linked into a
# program built with the other one (no symbol of std:: matches), so the package records
# it and refuses such a consumer when it is found, not with a page of link errors.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <version>\n#ifndef _LIBCPP_VERSION\n#error\n#endif\nint main() {}"
                          CORVANE_BUILT_WITH_LIBCXX)
if(CORVANE_BUILT_WITH_LIBCXX)
  set(CORVANE_STANDARD_LIBRARY libc++)
else()
  set(CORVANE_STANDARD_LIBRARY libstdc++)
endif()

set(CORVANE_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/corvane_cli)
# One folder for the project, so that generic names such as cli/ or text/ cannot clash
# with another package's in a shared prefix; consumers include "testrun/..." and "cli/...".
set(CORVANE_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/corvane)

# The public face, and nothing behind it: the runner's root headers, the grammar's entry
# points and records, and of the argument parser only what those include.
set(CORVANE_PUBLIC_HEADERS
    testrun/case.hpp
    testrun/checks.hpp
    testrun/context.hpp
    testrun/context_frame.hpp
    testrun/death_checks.hpp
    testrun/gmock.hpp
    testrun/helper_thread.hpp
    testrun/matchers.hpp
    testrun/registration.hpp
    testrun/runner.hpp
    testrun/section.hpp
    testrun/testrun.hpp
    testrun/unique_name.hpp
    testrun/value_text.hpp
    cli/command_line_writer.hpp
    cli/diagnostic_text.hpp
    cli/parse.hpp
    cli/program.hpp
    cli/record_field.hpp
    cli/records.hpp
    argparse/definition.hpp
    argparse/parse_error.hpp
    argparse/result.hpp)

# Installed beside other packages' libraries, generic names would clash.
set_target_properties(argparse PROPERTIES OUTPUT_NAME corvane_argparse)
set_target_properties(testrun PROPERTIES OUTPUT_NAME corvane_testrun)

# The libraries link the text toolkit and the grammar links the parser, so a consumer's
# link needs them as well.
install(TARGETS argparse corvane_cli testrun corvane_text
        EXPORT corvane_cli_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CORVANE_INCLUDE_DIR})
install(TARGETS corvane cli_parse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(header IN LISTS CORVANE_PUBLIC_HEADERS)
  cmake_path(GET header PARENT_PATH folder)
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header} DESTINATION ${CORVANE_INCLUDE_DIR}/${folder})
endforeach()

install(EXPORT corvane_cli_targets
        NAMESPACE corvane::
        FILE corvane_cli_targets.cmake
        DESTINATION ${CORVANE_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/corvane_cli_config.cmake.in
                              ${CMAKE_BINARY_DIR}/corvane_cli-config.cmake
                              INSTALL_DESTINATION ${CORVANE_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/corvane_cli-config-version.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMinorVersion)
# The per-case CTest registration travels with the package; its configuration loads it.
install(FILES ${CMAKE_BINARY_DIR}/corvane_cli-config.cmake ${CMAKE_BINARY_DIR}/corvane_cli-config-version.cmake
              ${CMAKE_CURRENT_LIST_DIR}/testrun_discover.cmake
              ${CMAKE_CURRENT_LIST_DIR}/testrun_write_case_tests.cmake
        DESTINATION ${CORVANE_CMAKE_PACKAGE_DIR})
