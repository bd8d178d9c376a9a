# The libraries' names as a suite's own code meets them. Installs the build tree into a
# fresh prefix, then:
#   - runs check_archive_symbols.py on the installed archives (every strong symbol under
#     corvane::, but for the documented C entry points);
#   - builds own_names/, a suite with `text::` and `argparse::` functions of its own named
#     as the libraries' are, links it against the package and runs it;
#   - builds the same suite with those functions under corvane::, which must fail to link
#     with a second definition: the proof that the first link did take the objects
#     holding the libraries' functions, so its success means something.
# Inputs: BUILD_DIR, SOURCE_DIR (this folder), WORK_DIR, CXX_COMPILER, CXX_FLAGS,
# GENERATOR, SANITIZE.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
include(${CMAKE_CURRENT_LIST_DIR}/../run_checked.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/configure_consumer.cmake)

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

run("${SOURCE_DIR}/check_archive_symbols.py" "${prefix}")
message(STATUS "${output}")

set(suite "${WORK_DIR}/own_names")
configure_consumer("${SOURCE_DIR}/own_names" "${suite}")
run("${CMAKE_COMMAND}" --build "${suite}")
run("${suite}/own_names_suite")
if(NOT output MATCHES "test result: ok\\. 3 passed; 0 failed")
  message(FATAL_ERROR "The suite with names of its own did not pass its 3 cases:\n${output}")
endif()

set(colliding "${WORK_DIR}/own_names_inside_corvane")
configure_consumer("${SOURCE_DIR}/own_names" "${colliding}" -DOWN_NAMES_INSIDE_CORVANE=ON)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${colliding}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(name "corvane::text::is_valid_utf8" "corvane::argparse::program_name")
  string(FIND "${out}${err}" "multiple definition of `${name}" said)
  if(status EQUAL 0 OR said EQUAL -1)
    message(FATAL_ERROR "The suite's functions under corvane:: did not clash with the "
                        "libraries' ${name} (status ${status}):\n${out}${err}")
  endif()
endforeach()
message(STATUS "a suite's own text:: and argparse:: functions link beside the libraries'; "
               "under corvane:: they clash, as they should")
file(REMOVE_RECURSE "${WORK_DIR}")
