# The file the discovery writer makes for listing_suite.sh, byte for byte: CTest and
# whoever watches the file read it as it is, and writing it faster must not change it.
# The expected file was written by the writer before it was made linear, but for the
# hostile:: rows, which that writer split apart or stopped at, and which were written by
# hand; the program's path stands there as <PROGRAM>. A name ending in "\" is named to
# fail: before a separator it would keep the separator from splitting. Inputs: PROGRAM,
# OUTPUT, SCRIPT (the writer), EXPECTED.
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${PROGRAM}" "-DOUTPUT=${OUTPUT}" "-DTEST_PREFIX=p]=]."
          "-DEXTRA_ARGS=--x|y z" "-DPROPERTIES=TIMEOUT|60" "-DWILL_FAIL=case_003|hostile::back\\|case_127|dollar\${x}"
          -DDISCOVERY_TIMEOUT=30 -P "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the case tests failed (${status}):\n${output}${errors}")
endif()
file(READ "${OUTPUT}" written)
file(READ "${EXPECTED}" expected)
string(REPLACE "<PROGRAM>" "${PROGRAM}" expected "${expected}")
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}:\n${written}")
endif()
message(STATUS "the written file is the expected one")
