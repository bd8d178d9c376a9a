#!/usr/bin/env bash
# scripts/check_includes.py on small planted trees: a clean one passes, and each row
# plants one include against the layering in a copy of it, which must fail and name it.
set -euo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_includes.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree with every kind of include the rules allow.
plant_clean_tree() {
  local root=$1
  mkdir -p "$root"/{text,argparse,cli,testrun/scheduling,testrun/files}
  printf '#pragma once\n' >"$root/text/utf8.hpp"
  printf '#include "text/utf8.hpp"\n#include "tables.inc"\n' >"$root/argparse/word.hpp"
  printf '#include "argparse/word.hpp"\n#include "text/utf8.hpp"\n' >"$root/cli/parse.hpp"
  printf '#pragma once\n#include <string>\n' >"$root/testrun/case.hpp"
  printf '#include "testrun/case.hpp"\n#include "testrun/scheduling/plan.hpp"\n' >"$root/testrun/runner.cpp"
  printf '#include "testrun/files/writer.hpp"\n#include "testrun/case.hpp"\n' >"$root/testrun/scheduling/plan.hpp"
  printf '#include "testrun/files/writer.hpp"\n#include "text/utf8.hpp"\n' >"$root/testrun/files/writer.cpp"
  printf '#pragma once\n' >"$root/testrun/files/writer.hpp"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

plant_clean_tree "$work/clean"
if ! output=$("$checker" "$work/clean" 2>&1); then
  fail "the clean tree was refused: $output"
elif [[ $output != "check_includes: 4 includes between districts of testrun, none upward; 4 between libraries, each along a link" ]]; then
  fail "the clean tree's summary: $output"
fi

# file planted | its include | what the checker must say about it
rows=(
  "testrun/files/up.hpp|testrun/scheduling/plan.hpp|runs up from files to scheduling"
  "testrun/scheduling/up.hpp|testrun/runner.hpp|runs up from scheduling to root"
  "testrun/case.hpp|testrun/files/writer.hpp|runs up from vocabulary to files"
  "text/up.hpp|argparse/word.hpp|text does not link argparse"
  "argparse/up.hpp|cli/parse.hpp|argparse does not link cli"
  "testrun/files/up.hpp|cli/parse.hpp|testrun does not link cli"
  "cli/up.hpp|testrun/case.hpp|cli does not link testrun"
  "testrun/files/up.hpp|testrun/newdistrict/a.hpp|no district newdistrict in the list"
  "testrun/newdistrict/a.hpp|testrun/files/writer.hpp|in no district of the list"
  "testrun/files/up.hpp|../scheduling/plan.hpp|climbs out of its folder"
)
for row in "${rows[@]}"; do
  IFS='|' read -r file include expected <<<"$row"
  tree="$work/planted"
  rm -rf "$tree"
  plant_clean_tree "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '#include "%s"\n' "$include" >>"$tree/$file"
  status=0
  output=$("$checker" "$tree" 2>&1) || status=$?
  if [[ $status -ne 1 ]]; then
    fail "$file including $include: status $status, expected 1: $output"
  elif [[ $output != *"$tree/$file:"*"$expected"* ]]; then
    fail "$file including $include: expected '$expected' at the file: $output"
  fi
done

if ((failures > 0)); then
  echo "$failures of $((${#rows[@]} + 1)) trees judged wrongly"
  exit 1
fi
echo "the clean tree and ${#rows[@]} planted includes judged as expected"
