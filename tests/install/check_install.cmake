# Installs the build tree into a fresh prefix, then configures, builds and runs a
# consumer project that finds the libraries with find_package. Inputs: BUILD_DIR,
# CONSUMER_DIR, WORK_DIR, CXX_COMPILER, GENERATOR and SANITIZE (the build's sanitizers,
# which a program linking its libraries needs as well).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

include(${CMAKE_CURRENT_LIST_DIR}/../run_checked.cmake)

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(installed
        bin/corvane bin/cli_parse
        share/bash-completion/completions/corvane share/zsh/site-functions/_corvane
        share/fish/vendor_completions.d/corvane.fish share/man/man1/corvane.1
        include/cli/parse.hpp include/argparse/parser.hpp include/testrun/runner.hpp)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "Not installed: ${installed}")
  endif()
endforeach()

set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}")
endif()
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}" ${sanitize_flags})
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
run("${WORK_DIR}/consumer/consumer")
set(expected [=[Live { command: Signoff { id: "me", has_psyche: Some("yes"), message: Some("done") } }
unknown argument '--verbose'

running 1 test
test parses_a_send ... ok
]=])
string(FIND "${output}" "${expected}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "The consumer printed:\n${output}\nexpected it to begin with:\n${expected}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
