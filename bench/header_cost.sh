#!/usr/bin/env bash
# What including the runner's public headers costs every file of a suite: the processor
# time (user and system, in milliseconds) of `g++ -std=c++20 -fsyntax-only` on a file
# that includes only that header, the least of RUNS=15 runs (the least is the cost; the
# rest is the machine's noise), side by side
# with GoogleTest's and GoogleMock's installed headers. With a git revision as its
# argument, the testrun.hpp of that revision is timed beside today's.
#
#   bench/header_cost.sh [REVISION]       (CXX=g++ by default)
#
# Prints a Markdown table. It measures and never fails: a header grown dearer shows here,
# and the figures go in the change's note.
set -euo pipefail

cxx=${CXX:-g++}
runs=${RUNS:-15}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The least processor time of `runs` compilations of a file that includes `$2` from `$1`.
least_time() {
  local includes=$1 header=$2 best="" time
  printf '#include %s\n' "$header" > "$work/unit.cpp"
  for _ in $(seq "$runs"); do
    time=$( { TIMEFORMAT='%3U %3S'; time "$cxx" -std=c++20 -fsyntax-only -I"$includes" "$work/unit.cpp"; } 2>&1 )
    time=$(awk '{ printf "%d", ($1 + $2) * 1000 }' <<<"$time")
    if [[ -z $best || $time -lt $best ]]; then best=$time; fi
  done
  echo "$best"
}

echo "| header | \`$cxx -std=c++20 -fsyntax-only\`, least of $runs (ms) |"
echo "|---|---|"
if [[ $# -ge 1 ]]; then
  mkdir -p "$work/before"
  git -C "$root" archive "$1" src | tar -x -C "$work/before"
  echo "| testrun/testrun.hpp at $1 | $(least_time "$work/before/src" '"testrun/testrun.hpp"') |"
fi
for header in testrun/testrun.hpp testrun/matchers.hpp testrun/gmock.hpp; do
  echo "| $header | $(least_time "$root/src" "\"$header\"") |"
done
for header in gtest/gtest.h gmock/gmock.h; do
  echo "| $header (installed) | $(least_time "$root/src" "<$header>") |"
done
