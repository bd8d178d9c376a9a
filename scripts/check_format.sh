#!/usr/bin/env bash
# Fails when a C++ file under version control differs from what the project's
# .clang-format makes of it, and shows the difference. Run from anywhere; needs
# clang-format 14 (Debian: clang-format-14), as other versions lay out differently.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    formatter=$candidate
    break
  fi
done
if [[ -z $formatter ]]; then
  echo "clang-format 14 is not installed" >&2
  exit 2
fi

# The conformance suite's failure messages carry the line and column of each check,
# and its tests pin them, so its two files keep the layout they were written in.
status=0 checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! "$formatter" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
    status=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.hpp' ':!:tests/cli_parse.cpp' ':!:tests/cli_parse_checks.hpp')
if ((status == 0)); then
  echo "format: $checked files as .clang-format lays them out"
else
  echo "format: files above differ from .clang-format; run $formatter -i on them" >&2
fi
exit $status
