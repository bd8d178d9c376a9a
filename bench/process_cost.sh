#!/usr/bin/env bash
# What users feel: the cost of a whole process, start to exit. Agent hooks start
# `corvane` on every tool call and developers run `cli_parse` on every change, so
# this compares both, in one run, with the least a program of their kind can cost:
#   - an empty C program, for `corvane`;
#   - process_floor (43 std::threads, one <iostream> line each, linked as ours are),
#     for `cli_parse`.
# Instructions come from callgrind (every thread, dynamic loading included) and are
# repeatable; peak memory is the maximum resident set from /usr/bin/time, the median
# of several runs; minor page faults too (the median of FAULT_RUNS=5 runs), as a page
# the kernel has to find and clear costs more than a few thousand instructions.
#
# It also gives what one `parse_command_line` costs on the vectors that matter most:
# parse_cost parses a vector N times, and the difference to a run of 0 calls, divided
# by N, is one call with its record or error, start-up and exit left out.
#
#   bench/process_cost.sh [BUILD_DIR]      (default: build; PARSE_CALLS=1000 by default)
#
# Prints the figures and the budgets with their ratios as Markdown tables; exits 1
# when an instruction or page-fault budget is exceeded. Instruction counts vary by
# about 1% between runs and are held to their budgets; peak memory swings by about
# 0.4 MB, so its budgets are shown but never fail the run. Each case thread running at
# once faults in pages of its own (the top of its stack, its thread record, a malloc
# arena), about three, so the fault budget is held on a run with two case threads, as
# on a two-core machine, and the default run's figure, which follows the cores, is shown.
set -euo pipefail

build_dir=${1:-build}
bin="$build_dir/bin"
memory_runs=${MEMORY_RUNS:-7}
fault_runs=${FAULT_RUNS:-5}
parse_calls=${PARSE_CALLS:-1000}

for tool in valgrind /usr/bin/time "${CC:-cc}"; do
  command -v "$tool" >/dev/null || { echo "process_cost: $tool is missing" >&2; exit 2; }
done
for program in corvane cli_parse process_floor parse_cost; do
  [[ -x "$bin/$program" ]] || { echo "process_cost: $bin/$program is missing; build first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Built here rather than by CMake: the project itself has no C code.
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
"${CC:-cc}" -O2 -o "$work/empty_c" "$work/empty.c"

# A program that fails measures something else than a run; stop rather than print it.
failed() {
  echo "process_cost: '$*' failed" >&2
  exit 2
}

# Whole-process instruction count of a command.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/callgrind.log" \
    "$@" >/dev/null 2>&1 || failed "$@"
  sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/callgrind.log"
}

# Median peak resident memory of a command, in KiB.
peak_kib() {
  local run
  for ((run = 0; run < memory_runs; ++run)); do
    /usr/bin/time -f %M -o "$work/time.out" "$@" >/dev/null 2>&1 || failed "$@"
    tail -n 1 "$work/time.out"
  done | sort -n | sed -n "$(((memory_runs + 1) / 2))p"
}

# Median minor page faults of a command.
minor_faults() {
  local run
  for ((run = 0; run < fault_runs; ++run)); do
    /usr/bin/time -f %R -o "$work/time.out" "$@" >/dev/null 2>&1 || failed "$@"
    tail -n 1 "$work/time.out"
  done | sort -n | sed -n "$(((fault_runs + 1) / 2))p"
}

names=("empty C program" "corvane hook-check" "corvane send target from --deferred"
       "process_floor (43 threads)" "cli_parse, full run" "cli_parse, two case threads")
# Sets `command` to the command line of program number $1 of `names`.
command_of() {
  case $1 in
    0) command=("$work/empty_c") ;;
    1) command=("$bin/corvane" hook-check) ;;
    2) command=("$bin/corvane" send target from --deferred) ;;
    3) command=("$bin/process_floor") ;;
    4) command=("$bin/cli_parse") ;;
    5) command=("$bin/cli_parse" --test-threads 2) ;;
  esac
}
declare -a command counted peaks faults
for i in "${!names[@]}"; do
  command_of "$i"
  counted[$i]=$(instructions "${command[@]}")
  peaks[$i]=$(peak_kib "${command[@]}")
  faults[$i]=$(minor_faults "${command[@]}")
done

# One parse of each vector, with its budget in instructions per call.
parse_names=("send target from --deferred" "poll with three flags" "live amend-signoff"
             "doctor" "a refused command word")
parse_budgets=(3000 3000 3000 2000 5000)
# Sets `vector` to the argument vector of parse number $1 of `parse_names`.
vector_of() {
  case $1 in
    0) vector=(corvane send target from --deferred) ;;
    1) vector=(corvane poll myid listen --setup --live --psyche) ;;
    2) vector=(corvane live amend-signoff tobrin extra work done) ;;
    3) vector=(corvane doctor) ;;
    4) vector=(corvane foobar) ;;
  esac
}
declare -a vector per_call
for i in "${!parse_names[@]}"; do
  vector_of "$i"
  without=$(instructions "$bin/parse_cost" 0 "${vector[@]}")
  with=$(instructions "$bin/parse_cost" "$parse_calls" "${vector[@]}")
  per_call[$i]=$(awk -v a="$with" -v b="$without" -v n="$parse_calls" 'BEGIN { printf "%.0f", (a - b) / n }')
done

# Thousands of instructions, megabytes of 1024 KiB, ratios: all rounded in awk.
thousands() { awk -v n="$1" 'BEGIN { printf "%.0fk", n / 1000 }'; }
megabytes() { awk -v k="$1" 'BEGIN { printf "%.2f MB", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }

echo "| program | instructions | minor page faults | peak memory |"
echo "|---|---|---|---|"
for i in "${!names[@]}"; do
  echo "| ${names[$i]} | $(thousands "${counted[$i]}") | ${faults[$i]} | $(megabytes "${peaks[$i]}") |"
done
echo

echo "| parse_command_line, one call | instructions |"
echo "|---|---|"
for i in "${!parse_names[@]}"; do
  echo "| ${parse_names[$i]} | ${per_call[$i]} |"
done
echo

over=0
# budget WHAT MEASURED LIMIT SHOWN_MEASURED SHOWN_LIMIT [shown]
# A budget marked "shown" is reported like the others but does not fail the run.
budget() {
  local verdict=ok
  if awk -v m="$2" -v l="$3" 'BEGIN { exit !(m > l) }'; then
    if [[ ${6:-} == shown ]]; then
      verdict="over (shown only)"
    else
      verdict=OVER
      over=1
    fi
  fi
  echo "| $1 | $5 | $4 | $verdict |"
}
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
empty=${counted[0]}
floor=${counted[3]}
echo "| budget | limit | measured | |"
echo "|---|---|---|---|"
for i in 1 2; do
  budget "${names[$i]}: instructions / empty C program's" "$(quotient "${counted[$i]}" "$empty")" 1.2 \
    "$(ratio "${counted[$i]}" "$empty")" "1.20x"
  budget "${names[$i]}: peak memory" "${peaks[$i]}" 2048 "$(megabytes "${peaks[$i]}")" "2.00 MB" shown
done
budget "${names[4]}: instructions / process_floor's" "$(quotient "${counted[4]}" "$floor")" 1.6 \
  "$(ratio "${counted[4]}" "$floor")" "1.60x"
budget "${names[4]}: peak memory" "${peaks[4]}" 2662.4 "$(megabytes "${peaks[4]}")" "2.60 MB" shown
budget "${names[5]}: minor page faults" "${faults[5]}" 120 "${faults[5]}" 120
budget "${names[4]}: minor page faults" "${faults[4]}" 120 "${faults[4]}" 120 shown
for i in "${!parse_names[@]}"; do
  budget "parse_command_line, ${parse_names[$i]}: instructions per call" "${per_call[$i]}" \
    "${parse_budgets[$i]}" "${per_call[$i]}" "${parse_budgets[$i]}"
done
exit "$over"
