# Run by testrun_discover_cases after each build: lists the suite's cases and writes one
# add_test() per case to OUTPUT. Inputs: PROGRAM, OUTPUT, TEST_PREFIX, EXTRA_ARGS,
# PROPERTIES, WILL_FAIL (all three "|"-separated) and DISCOVERY_TIMEOUT.
string(REPLACE "|" ";" extra_args "${EXTRA_ARGS}")
string(REPLACE "|" ";" properties "${PROPERTIES}")
string(REPLACE "|" ";" will_fail "${WILL_FAIL}")

# A listing is never sharded, but a caller's variables could still change what the
# program prints; unset them so the list is the registry's.
foreach(variable TESTRUN_THREADS TEST_TOTAL_SHARDS TEST_SHARD_INDEX GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
                 TEST_SHARD_STATUS_FILE)
  unset(ENV{${variable}})
endforeach()

execute_process(
  COMMAND "${PROGRAM}" --list -q ${extra_args}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${DISCOVERY_TIMEOUT})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${status}):\n${listing}${errors}")
endif()

# Notes each name of a listing (one "NAME: test" line each) as the variable
# "<kind>:<name>", which a lookup finds at once: searching a list for every case, or
# appending to one that CMake copies at each call, grows with the square of the cases.
function(note_listed listing kind)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+): test$")
      set("${kind}:${CMAKE_MATCH_1}" TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Ignored cases become disabled tests, which CTest reports as "Not Run (Disabled)"
# rather than as passed; `<target> --include-ignored` still runs them.
execute_process(
  COMMAND "${PROGRAM}" --list -q --ignored ${extra_args}
  OUTPUT_VARIABLE ignored_listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${DISCOVERY_TIMEOUT})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the ignored cases of ${PROGRAM} failed (${status}):\n${errors}")
endif()
note_listed("${ignored_listing}" ignored)

# A case marked expected_to_fail already passes only by failing; WILL_FAIL on its test
# would invert that a second time, turning the expected failure into a failed test.
# Those are the cases a listing without them leaves out; without WILL_FAIL there is
# nothing to look for.
if(will_fail)
  set(ENV{TESTRUN_UNSTABLE} 1)
  execute_process(
    COMMAND "${PROGRAM}" --list -q -Z unstable-options --exclude-should-panic ${extra_args}
    OUTPUT_VARIABLE plain_listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT ${DISCOVERY_TIMEOUT})
  unset(ENV{TESTRUN_UNSTABLE})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${PROGRAM} failed (${status}):\n${errors}")
  endif()
  note_listed("${plain_listing}" plain)
  note_listed("${listing}" listed)
  set(inverted_twice "")
  foreach(name IN LISTS will_fail)
    set("will_fail:${name}" TRUE)
    if(DEFINED "listed:${name}" AND NOT DEFINED "plain:${name}")
      list(APPEND inverted_twice "${name}")
    endif()
  endforeach()
  if(inverted_twice)
    message(FATAL_ERROR "WILL_FAIL names cases that ${PROGRAM} marks expected_to_fail, whose "
                        "run already passes only when they fail: ${inverted_twice}; name them in "
                        "one place only")
  endif()
endif()

# Bracket arguments keep every name and value as it is; one more "=" than any run of
# "=" in the text keeps the bracket closed.
function(bracketed text out)
  set(equals "=")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(bracketed_list items out)
  set(result "")
  foreach(item IN LISTS items)
    bracketed("${item}" quoted)
    string(APPEND result " ${quoted}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

bracketed("${PROGRAM}" program)
bracketed_list("${extra_args}" args)
bracketed_list("${properties}" property_words)

# Written in pieces of a bounded size: CMake copies a string at every append to it.
set(written "${OUTPUT}.new")
file(WRITE "${written}" "# Written after each build by testrun_discover_cases; do not edit.\n")
set(piece "")
set(piece_cases 0)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^(.+): test$")
    file(REMOVE "${written}")
    message(FATAL_ERROR "Unexpected line in the listing of ${PROGRAM}: ${line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(test_text "${TEST_PREFIX}${name}")
  # Without a "]" in it, no text can close a bracket early.
  if(test_text MATCHES "]")
    bracketed("${test_text}" test_name)
    bracketed("${name}" case_name)
  else()
    set(test_name "[=[${test_text}]=]")
    set(case_name "[=[${name}]=]")
  endif()
  # A case that has left the registry would otherwise pass by running nothing; one that
  # skips itself at run time is counted ignored, and is CTest's "Skipped" (a ";" would
  # split the expression in two, hence the "." after each count).
  string(APPEND piece "add_test(${test_name} ${program} --exact ${case_name}${args})\n"
                      "set_tests_properties(${test_name} PROPERTIES FAIL_REGULAR_EXPRESSION [==[running 0 tests]==] SKIP_REGULAR_EXPRESSION [==[test result: ok[.] 0 passed. 0 failed. 1 ignored.]==]${property_words})\n")
  if(DEFINED "ignored:${name}")
    string(APPEND piece "set_tests_properties(${test_name} PROPERTIES DISABLED TRUE)\n")
  endif()
  if(DEFINED "will_fail:${name}")
    string(APPEND piece "set_tests_properties(${test_name} PROPERTIES WILL_FAIL TRUE)\n")
    set("will_fail_found:${name}" TRUE)
  endif()
  math(EXPR piece_cases "${piece_cases} + 1")
  if(piece_cases EQUAL 64)
    file(APPEND "${written}" "${piece}")
    set(piece "")
    set(piece_cases 0)
  endif()
endforeach()
file(APPEND "${written}" "${piece}")
# A misspelt name would leave the case's test expecting it to pass.
set(unregistered "")
foreach(name IN LISTS will_fail)
  if(NOT DEFINED "will_fail_found:${name}")
    list(APPEND unregistered "${name}")
  endif()
endforeach()
if(unregistered)
  file(REMOVE "${written}")
  message(FATAL_ERROR "WILL_FAIL names cases that ${PROGRAM} does not register: ${unregistered}")
endif()

# Rewriting an unchanged file would only disturb whoever watches its time stamp.
file(COPY_FILE "${written}" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${written}")
