# Installs the build tree into a fresh prefix, compiles each installed header on its own,
# then builds the example suite against the prefix the way the README's guide does,
# without choosing a C++ standard, and runs its per-case CTest tests and its failing
# case. Inputs: BUILD_DIR, EXAMPLE_DIR, WORK_DIR, CXX_COMPILER, CXX_COMPILER_ID,
# CXX_FLAGS (the build's own, e.g. the standard library to use), GENERATOR, SANITIZE
# (the build's sanitizers, which a program linking its libraries needs as well) and
# PROJECT_VERSION.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(includes "${prefix}/include/corvane")

include(${CMAKE_CURRENT_LIST_DIR}/../run_checked.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/configure_consumer.cmake)

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(installed
        bin/corvane bin/cli_parse
        share/bash-completion/completions/corvane share/zsh/site-functions/_corvane
        share/fish/vendor_completions.d/corvane.fish share/man/man1/corvane.1
        lib/cmake/corvane_cli/testrun_discover.cmake
        lib/cmake/corvane_cli/testrun_write_case_tests.cmake)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "Not installed: ${installed}")
  endif()
endforeach()

# The package says the project's version, the one number the build states.
set(PACKAGE_FIND_VERSION "${PROJECT_VERSION}")
include("${prefix}/lib/cmake/corvane_cli/corvane_cli-config-version.cmake")
if(NOT PACKAGE_VERSION STREQUAL PROJECT_VERSION OR NOT PACKAGE_VERSION_EXACT)
  message(FATAL_ERROR "The package's version is '${PACKAGE_VERSION}', the project's ${PROJECT_VERSION}")
endif()

# Only the public face: the project's one include folder, no district of the runner.
file(GLOB include_entries RELATIVE "${prefix}/include" "${prefix}/include/*")
if(NOT include_entries STREQUAL "corvane")
  message(FATAL_ERROR "include/ holds ${include_entries}, expected only corvane")
endif()
file(GLOB_RECURSE headers RELATIVE "${includes}" "${includes}/*")
foreach(header IN LISTS headers)
  if(header MATCHES "^testrun/.*/")
    message(FATAL_ERROR "A header of a district of the runner is installed: ${header}")
  endif()
endforeach()

# Each header alone, as strictly as this project compiles its own code: one that needs a
# header left behind, or that warns, fails here rather than in a consumer's build.
set(flags ${CXX_FLAGS})
separate_arguments(flags)
list(LENGTH headers header_count)
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER "${header}" unit)
  file(WRITE "${WORK_DIR}/headers/${unit}.cpp" "#include \"${header}\"\n")
  run("${CXX_COMPILER}" ${flags} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only
      "-I${includes}" "${WORK_DIR}/headers/${unit}.cpp")
endforeach()
message(STATUS "${header_count} installed headers, each compiling alone: ${headers}")

set(example "${WORK_DIR}/example")
configure_consumer("${EXAMPLE_DIR}" "${example}")
run("${CMAKE_COMMAND}" --build "${example}")

# Every case a test of its own (each row of a table too), the one failing on purpose
# passing as expected to fail, the ignored one not run, and the one that skips itself at
# run time Skipped.
run("${CMAKE_CTEST_COMMAND}" --test-dir "${example}" --output-on-failure)
if(NOT output MATCHES "100% tests passed, 0 tests failed out of 20\n" OR
   NOT output MATCHES "splits_words::runs_of_spaces [.]+ +Passed" OR
   NOT output MATCHES "counts_in::std::string_view [.]+ +Passed" OR
   NOT output MATCHES "[0-9]+ - splits_at_tabs \\(Disabled\\)" OR
   NOT output MATCHES "[0-9]+ - reads_the_words_of_the_environment \\(Skipped\\)")
  message(FATAL_ERROR "The example's CTest run did not pass its 20 case tests, leave "
                      "splits_at_tabs disabled and skip reads_the_words_of_the_environment:\n${output}")
endif()

# A suite with a mock, against the installed package and GoogleMock, where GoogleMock
# can be linked (Debian builds it for libstdc++ only): the unmet expectation fails its
# case with GoogleMock's text, the rest passes.
if(NOT CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
  set(mock "${WORK_DIR}/mock")
  configure_consumer("${CMAKE_CURRENT_LIST_DIR}/gmock_suite" "${mock}")
  run("${CMAKE_COMMAND}" --build "${mock}")
  execute_process(COMMAND "${mock}/mock_suite" --test-threads 1
                  RESULT_VARIABLE status OUTPUT_VARIABLE mock_output ERROR_VARIABLE errors)
  if(NOT status EQUAL 101 OR
     NOT mock_output MATCHES "test never_reads_the_clock [.][.][.] FAILED\n" OR
     NOT mock_output MATCHES "test reads_the_clock_once [.][.][.] ok\n" OR
     NOT mock_output MATCHES "Actual function call count doesn't match EXPECT_CALL\\(clock, now\\(\\)\\)[.][.][.]\n")
    message(FATAL_ERROR "The mock suite (status ${status}) printed:\n${mock_output}${errors}")
  endif()
  message(STATUS "a suite with a mock, built against the package, fails its unmet expectation")
endif()

# A case's tags are its test's labels: -L and -LE select by them.
run("${CMAKE_CTEST_COMMAND}" --test-dir "${example}" -L slow)
if(NOT output MATCHES "100% tests passed, 0 tests failed out of 2\n" OR
   NOT output MATCHES " takes_words_away [.]+ +Passed" OR
   NOT output MATCHES " ends_the_process_when_told [.]+ +Passed")
  message(FATAL_ERROR "ctest -L slow did not run the two slow cases alone:\n${output}")
endif()
run("${CMAKE_CTEST_COMMAND}" --test-dir "${example}" -L slow -LE death)
if(NOT output MATCHES "100% tests passed, 0 tests failed out of 1\n" OR
   NOT output MATCHES " takes_words_away [.]+ +Passed")
  message(FATAL_ERROR "ctest -L slow -LE death did not run takes_words_away alone:\n${output}")
endif()

# The failing check's block: both sides, at the check's own line and column. The column
# is where the compiler places a call: g++ at its opening parenthesis, clang at its start.
file(STRINGS "${EXAMPLE_DIR}/word_suite.cpp" source_lines)
set(line_number 0)
foreach(source_line IN LISTS source_lines)
  math(EXPR line_number "${line_number} + 1")
  if(source_line MATCHES "words_of\\(\"two words\"\\)")
    set(check_line ${line_number})
    string(FIND "${source_line}" "testrun::check_eq(" column)
    if(CXX_COMPILER_ID STREQUAL "GNU")
      math(EXPR column "${column} + 17")
    endif()
    math(EXPR check_column "${column} + 1")
  endif()
endforeach()
execute_process(COMMAND "${example}/word_suite" --exact shows_both_sides
                RESULT_VARIABLE status OUTPUT_VARIABLE block ERROR_VARIABLE errors)
set(expected_block "\n---- shows_both_sides stdout ----\n\n"
                   "thread 'shows_both_sides' \\([0-9]+\\) panicked at [^\n]*word_suite\\.cpp:"
                   "${check_line}:${check_column}:\n"
                   "assertion `left == right` failed\n"
                   "  left: 2\n"
                   " right: 3\n")
string(CONCAT expected_block ${expected_block})
if(NOT status EQUAL 101 OR NOT block MATCHES "${expected_block}")
  message(FATAL_ERROR "The failing case (status ${status}) printed:\n${block}${errors}\n"
                      "expected a block matching:\n${expected_block}")
endif()
# A consumer built with the other standard library is refused when it finds the package,
# with a message that says why, rather than by the linker. clang++ builds with either;
# where the other library cannot be built with here (libc++ not installed), the package's
# record is turned to the other library instead and the consumer built as before.
set(other_compiler "${CXX_COMPILER}")
if(CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
  string(REGEX REPLACE "-stdlib=libc\\+\\+" "" other_flags "${CXX_FLAGS}")
  set(built_with libc++)
  set(other_library libstdc++)
else()
  if(NOT CXX_COMPILER_ID STREQUAL "Clang")
    find_program(clang_compiler NAMES clang++ clang++-14)
    set(other_compiler "${clang_compiler}")
  endif()
  set(other_flags "${CXX_FLAGS} -stdlib=libc++")
  set(built_with libstdc++)
  set(other_library libc++)
endif()
set(other_usable FALSE)
if(other_compiler)
  file(WRITE "${WORK_DIR}/other_library.cpp" "#include <string>\nint main() { return std::string().size(); }\n")
  separate_arguments(other_flag_list UNIX_COMMAND "${other_flags}")
  execute_process(COMMAND "${other_compiler}" ${other_flag_list} "${WORK_DIR}/other_library.cpp"
                          -o "${WORK_DIR}/other_library"
                  RESULT_VARIABLE other_status OUTPUT_QUIET ERROR_QUIET)
  if(other_status EQUAL 0)
    set(other_usable TRUE)
  endif()
endif()
set(config "${prefix}/lib/cmake/corvane_cli/corvane_cli-config.cmake")
if(NOT other_usable)
  set(other_compiler "${CXX_COMPILER}")
  set(other_flags "${CXX_FLAGS}")
  set(other_library ${built_with})
  if(built_with STREQUAL "libc++")
    set(recorded libstdc++)
  else()
    set(recorded libc++)
  endif()
  file(READ "${config}" config_text)
  string(REPLACE "set(corvane_cli_STANDARD_LIBRARY \"${built_with}\")"
                 "set(corvane_cli_STANDARD_LIBRARY \"${recorded}\")" turned "${config_text}")
  if(turned STREQUAL config_text)
    message(FATAL_ERROR "The package does not record ${built_with} as its standard library:\n${config_text}")
  endif()
  file(WRITE "${config}" "${turned}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${EXAMPLE_DIR}" -B "${WORK_DIR}/mismatched" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${other_compiler}" "-DCMAKE_CXX_FLAGS=${other_flags}"
                        "-DCMAKE_PREFIX_PATH=${prefix}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REGEX REPLACE "[ \n]+" " " flat "${output}${errors}")
string(FIND "${flat}" "but this project compiles with ${other_library}: the two cannot be linked together" said)
if(status EQUAL 0 OR said EQUAL -1)
  message(FATAL_ERROR "A consumer built with ${other_library} was not refused (${status}):\n${output}${errors}")
endif()
message(STATUS "a consumer built with ${other_library} is refused at configure time "
               "(the other library usable here: ${other_usable})")

file(REMOVE_RECURSE "${WORK_DIR}")
