# Registers each case of a testrun suite as a CTest test of its own, so that `ctest -R`,
# `ctest -j`, timeouts and CTest's JUnit output work per case.
#
#   testrun_discover_cases(<target>
#                          [TEST_PREFIX <prefix>]        # prepended to each case name
#                          [EXTRA_ARGS <arg>...]         # given to every case's run
#                          [PROPERTIES <name> <value>...] # set on every case's test, e.g. TIMEOUT 60
#                          [WILL_FAIL <case>...]         # cases whose test passes when they fail
#                          [DISCOVERY_TIMEOUT <seconds>]) # for the listing run, default 30
#
# The cases are listed after every build of <target> (`--list -q`), so the tests follow
# the registry without a re-configure. Each test runs `<target> --exact <name>`. A case
# named by WILL_FAIL must be in the registry, or the build stops and says so. A case's
# tags (testrun::tags) are its test's LABELS, beside those PROPERTIES gives every test.
set(_testrun_discover_script "${CMAKE_CURRENT_LIST_DIR}/testrun_write_case_tests.cmake")

function(testrun_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES;WILL_FAIL")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "testrun_discover_cases: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 30)
  endif()

  set(prefix "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(case_tests "${prefix}_case_tests.cmake")
  set(include_file "${prefix}_case_tests_include.cmake")

  # Lists separated by "|" survive the trip through the custom command's arguments;
  # nothing in an argument list or a property of ours contains one.
  string(REPLACE ";" "|" extra_args "${arg_EXTRA_ARGS}")
  string(REPLACE ";" "|" properties "${arg_PROPERTIES}")
  string(REPLACE ";" "|" will_fail "${arg_WILL_FAIL}")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${case_tests}"
    COMMAND "${CMAKE_COMMAND}"
            "-DPROGRAM=$<TARGET_FILE:${target}>"
            "-DOUTPUT=${case_tests}"
            "-DTEST_PREFIX=${arg_TEST_PREFIX}"
            "-DEXTRA_ARGS=${extra_args}"
            "-DPROPERTIES=${properties}"
            "-DWILL_FAIL=${will_fail}"
            "-DDISCOVERY_TIMEOUT=${arg_DISCOVERY_TIMEOUT}"
            -P "${_testrun_discover_script}"
    VERBATIM)

  # CTest reads this when it starts. Before the first build there are no cases yet,
  # which one failing test says, rather than a silently shorter run.
  file(WRITE "${include_file}"
       "if(EXISTS [==[${case_tests}]==])\n"
       "  include([==[${case_tests}]==])\n"
       "else()\n"
       "  add_test([==[${arg_TEST_PREFIX}NOT_BUILT]==] [==[${target}_cases_not_built_yet]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
