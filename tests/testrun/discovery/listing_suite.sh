#!/bin/sh
# Stands in for a suite in the discovery writer's tests: prints the listings it asks
# for, 130 cases (more than two of the writer's pieces), names with a space and a "$".
# Ignored: case_007 and case_064; expected to fail: case_100.
case " $* " in
  *" --ignored "*) printf 'case_007: test\ncase_064: test\n'; exit 0 ;;
esac
i=0
while [ "$i" -lt 130 ]; do
  name=$(printf 'case_%03d' "$i")
  case " $* " in
    *" --exclude-should-panic "*) [ "$name" = case_100 ] || printf '%s: test\n' "$name" ;;
    *) printf '%s: test\n' "$name" ;;
  esac
  i=$((i + 1))
done
printf 'a table::row with space: test\ndollar${x}: test\n\n'
