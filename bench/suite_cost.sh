#!/usr/bin/env bash
# What a first suite of a user's costs as a whole process, against the price of the
# thread per case that the runner is built on: small_suite (28 quick cases on strings
# and containers, one with a helper thread) paired, round by round, with
# thread_floor (starts, names and joins 28 threads one after another, nothing else).
# small_suite runs as users run it (cases in parallel) and with one case thread, which
# does what the floor does, one case after another.
#
#   bench/suite_cost.sh [BUILD_DIR] [BASELINE_BUILD_DIR]     (default: build; ROUNDS=30)
#
# With a baseline build (the same suite built against another version of the runner),
# its small_suite runs in the same rounds, so the two versions are compared paired.
# Prints CPU and wall medians, minor page faults, each program's ratio to the floor
# with its quartiles, and the instructions of one run of each (callgrind).
set -euo pipefail

build_dir=${1:-build}
baseline_dir=${2:-}
rounds=${ROUNDS:-30}
bin="$build_dir/bin"
for program in small_suite thread_floor paired_runs; do
  [[ -x "$bin/$program" ]] || { echo "suite_cost: $bin/$program is missing; build first" >&2; exit 2; }
done
programs=()
if [[ -n $baseline_dir ]]; then
  [[ -x "$baseline_dir/bin/small_suite" ]] || { echo "suite_cost: $baseline_dir/bin/small_suite is missing" >&2; exit 2; }
  programs+=(-- "$baseline_dir/bin/small_suite")
fi
programs+=(-- "$bin/small_suite" -- "$bin/small_suite" --test-threads 1 -- "$bin/thread_floor")

"$bin/paired_runs" "$rounds" "${programs[@]}"

if command -v valgrind >/dev/null; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  echo
  echo "| program | instructions |"
  echo "|---|---|"
  # The command lines of `programs`, one by one.
  command=()
  flush() {
    ((${#command[@]})) || return 0
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/log" \
      "${command[@]}" >/dev/null 2>&1 || { echo "suite_cost: '${command[*]}' failed" >&2; exit 2; }
    local counted
    counted=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/log")
    echo "| ${command[*]} | $(awk -v n="$counted" 'BEGIN { printf "%.0fk", n / 1000 }') |"
    command=()
  }
  for word in "${programs[@]}"; do
    if [[ $word == -- ]]; then flush; else command+=("$word"); fi
  done
  flush
fi
