# The per-case tests written for a suite with tagged cases: each tagged case's test gets
# its tags as labels, after the labels PROPERTIES gives every test, and an untagged
# case's test only those. Inputs: PROGRAM, OUTPUT, SCRIPT (the writer).
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DOUTPUT=${OUTPUT}" -DDISCOVERY_TIMEOUT=30
          "-DPROPERTIES=TIMEOUT|60|LABELS|given" -P "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the case tests failed (${status}):\n${output}${errors}")
endif()
file(READ "${OUTPUT}" script)
string(REGEX MATCHALL "set_tests_properties\\([^\n]* PROPERTIES LABELS [^\n]*\\)" labelled
       "${script}")
set(want
    "set_tests_properties([=[slow_template::int]=] PROPERTIES LABELS [=[given;slow]=])"
    "set_tests_properties([=[tagged_net]=] PROPERTIES LABELS [=[given;net]=])"
    "set_tests_properties([=[tagged_odd_rows::[open]=] PROPERTIES LABELS [=[given;odd]=])"
    "set_tests_properties([=[tagged_odd_rows::a;b]=] PROPERTIES LABELS [=[given;odd]=])"
    "set_tests_properties([=[tagged_rows::large]=] PROPERTIES LABELS [=[given;table]=])"
    "set_tests_properties([=[tagged_rows::small]=] PROPERTIES LABELS [=[given;table]=])"
    "set_tests_properties([=[tagged_slow]=] PROPERTIES LABELS [=[given;slow]=])"
    "set_tests_properties([=[tagged_slow_net]=] PROPERTIES LABELS [=[given;slow;net]=])")
if(NOT labelled STREQUAL want)
  string(REPLACE ";set_" "\nset_" labelled "${labelled}")
  message(FATAL_ERROR "Labelled:\n${labelled}\nin:\n${script}")
endif()
message(STATUS "eight tagged cases labelled")
