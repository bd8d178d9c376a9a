# A table whose rows must match an enumeration one for one: a copy of src/ where an
# enumerator is planted without its row must fail to compile, at the table's own check
# and with its message, while the same copy unplanted compiles. The second half keeps
# the first honest: a copy that fails for any other reason (a missing include, a flag
# the compiler lacks) fails this test instead of passing it.
#
#   cmake -DSOURCE_DIR=<src> -DWORK_DIR=<dir> -DCXX_COMPILER=<c++> -DCXX_STANDARD=20
#         "-DCXX_FLAGS=<flags>" -DHEADER=<path below src> -DTRANSLATION_UNIT=<path below src>
#         "-DANCHOR=<line before which the enumerator goes>" "-DEXPECTED=<the check's message>"
#         -P plant_without_row.cmake
foreach(variable SOURCE_DIR WORK_DIR CXX_COMPILER CXX_STANDARD HEADER TRANSLATION_UNIT ANCHOR
                 EXPECTED)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "plant_without_row: ${variable} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${WORK_DIR}/src")

separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
function(compile outcome output)
  execute_process(
    COMMAND "${CXX_COMPILER}" ${flags} -std=c++${CXX_STANDARD} -fsyntax-only
            -I "${WORK_DIR}/src" "${WORK_DIR}/src/${TRANSLATION_UNIT}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  set(${outcome} "${result}" PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile(result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the unplanted copy of ${TRANSLATION_UNIT} does not compile:\n${output}")
endif()

set(header "${WORK_DIR}/src/${HEADER}")
file(READ "${header}" text)
string(FIND "${text}" "${ANCHOR}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${HEADER} no longer holds the line `${ANCHOR}` to plant before")
endif()
string(REPLACE "${ANCHOR}" "  PlantedWithoutRow,\n${ANCHOR}" text "${text}")
file(WRITE "${header}" "${text}")

compile(result output)
if(result EQUAL 0)
  message(FATAL_ERROR "an enumerator planted in ${HEADER} without its row compiles")
endif()
string(FIND "${output}" "${EXPECTED}" said)
if(said EQUAL -1)
  message(FATAL_ERROR "the planted copy fails, but not with \"${EXPECTED}\":\n${output}")
endif()
message(STATUS "${HEADER}: an enumerator without its row stops the build with \"${EXPECTED}\"")
