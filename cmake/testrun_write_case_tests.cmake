# Run by testrun_discover_cases after each build: lists the suite's cases and writes one
# add_test() per case to OUTPUT. Inputs: PROGRAM, OUTPUT, TEST_PREFIX, EXTRA_ARGS,
# PROPERTIES, WILL_FAIL (all three "|"-separated) and DISCOVERY_TIMEOUT.
string(REPLACE "|" ";" extra_args "${EXTRA_ARGS}")
string(REPLACE "|" ";" properties "${PROPERTIES}")

# A case name holds any printable character (the runner writes a control character in a
# row's label as its number), but four of them mean something in a CMake list: ";" ends
# an item, except between "[" and "]" or after a "\", and that "\" is dropped. Through a
# list they travel as control characters, which items_of puts in and restore takes out.
string(ASCII 1 carried_semicolon)
string(ASCII 2 carried_open)
string(ASCII 3 carried_close)
string(ASCII 4 carried_backslash)
set(carried "[${carried_semicolon}-${carried_backslash}]")

# The list of the items of `text` (which `source` says), one per `separator`, and in
# `<out>_carried` whether any of them carries a character.
function(items_of text separator source out)
  if(text MATCHES "${carried}")
    message(FATAL_ERROR "${source} holds a control character, which no case name holds")
  endif()
  set(${out}_carried FALSE PARENT_SCOPE)
  if(text MATCHES "[][;\\\\]")
    set(${out}_carried TRUE PARENT_SCOPE)
    string(REPLACE ";" "${carried_semicolon}" text "${text}")
    string(REPLACE "[" "${carried_open}" text "${text}")
    string(REPLACE "]" "${carried_close}" text "${text}")
    string(REPLACE "\\" "${carried_backslash}" text "${text}")
  endif()
  string(REPLACE "${separator}" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Gives the item in `variable` its own characters back. A macro, as a function call per
# case would cost more than the rest of its work, and given the variable's name alone, as
# a macro puts the text of its arguments into its commands before they run, where a
# "${" or "\" in a name would be read. Even a macro costs a tenth of a second at 50,000
# cases: a list that carries nothing skips it.
macro(restore variable)
  if(${variable} MATCHES "${carried}")
    string(REPLACE "${carried_semicolon}" ";" ${variable} "${${variable}}")
    string(REPLACE "${carried_open}" "[" ${variable} "${${variable}}")
    string(REPLACE "${carried_close}" "]" ${variable} "${${variable}}")
    string(REPLACE "${carried_backslash}" "\\" ${variable} "${${variable}}")
  endif()
endmacro()

items_of("${WILL_FAIL}" "|" "WILL_FAIL" will_fail)

# A listing is never sharded, but a caller's variables could still change what the
# program prints; unset them so the list is the registry's.
foreach(variable TESTRUN_THREADS TESTRUN_TAGS TEST_TOTAL_SHARDS TEST_SHARD_INDEX GTEST_TOTAL_SHARDS GTEST_SHARD_INDEX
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
  items_of("${listing}" "\n" "The listing of ${PROGRAM}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+): test$")
      set(name "${CMAKE_MATCH_1}")
      if(lines_carried)
        restore(name)
      endif()
      set("${kind}:${name}" TRUE PARENT_SCOPE)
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
    if(will_fail_carried)
      restore(name)
    endif()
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

# Bracket arguments keep every name and value as it is. One of n "=" closes at the first
# "]", n "=" and "]", which the text must not hold, nor end with "]" and n "=", which the
# closing "]" would complete.
function(bracketed text out)
  set(equals "=")
  set(closed "${text}]")
  while(closed MATCHES "]${equals}]")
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
items_of("${listing}" "\n" "The listing of ${PROGRAM}" lines)
set(written "${OUTPUT}.new")
file(WRITE "${written}" "# Written after each build by testrun_discover_cases; do not edit.\n")
set(piece "")
set(piece_cases 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^(.+): test$")
    restore(line)
    file(REMOVE "${written}")
    message(FATAL_ERROR "Unexpected line in the listing of ${PROGRAM}: ${line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  if(lines_carried)
    restore(name)
  endif()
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

# A case's tags are its test's labels, so that `ctest -L slow` and `-LE net` select by
# them, beside the labels PROPERTIES gives every test (CTest files have no APPEND, so
# those are written again). Only the JSON listing shows tags, on tagged cases' lines,
# and an untagged suite's file is as it was. Written in pieces as the tests are.
set(piece "")
set(piece_cases 0)
set(given_labels "")
list(LENGTH properties property_count)
math(EXPR last_key "${property_count} - 2")
if(property_count GREATER 1)
  foreach(index RANGE 0 ${last_key} 2)
    list(GET properties ${index} key)
    if(key STREQUAL "LABELS")
      math(EXPR value_index "${index} + 1")
      list(GET properties ${value_index} given_labels)
    endif()
  endforeach()
endif()
set(ENV{TESTRUN_UNSTABLE} 1)
execute_process(
  COMMAND "${PROGRAM}" --list -Z unstable-options --format json ${extra_args}
  OUTPUT_VARIABLE json_listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${DISCOVERY_TIMEOUT})
unset(ENV{TESTRUN_UNSTABLE})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tags of ${PROGRAM} failed (${status}):\n${errors}")
endif()
items_of("${json_listing}" "\n" "The JSON listing of ${PROGRAM}" json_lines)
foreach(line IN LISTS json_lines)
  if(NOT line MATCHES "\"tags\":")
    continue()
  endif()
  restore(line)
  string(JSON name GET "${line}" name)
  string(JSON tag_count LENGTH "${line}" tags)
  set(labels ${given_labels})
  math(EXPR last "${tag_count} - 1")
  foreach(index RANGE ${last})
    string(JSON tag GET "${line}" tags ${index})
    list(APPEND labels "${tag}")
  endforeach()
  bracketed("${TEST_PREFIX}${name}" test_name)
  bracketed("${labels}" label_list)
  string(APPEND piece "set_tests_properties(${test_name} PROPERTIES LABELS ${label_list})\n")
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
  if(will_fail_carried)
    restore(name)
  endif()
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
