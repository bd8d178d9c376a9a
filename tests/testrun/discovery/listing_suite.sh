#!/bin/sh
# Stands in for a suite in the discovery writer's tests: prints the listings it asks
# for, 130 cases (more than two of the writer's pieces), names with a space and a "$",
# and rows of a table whose labels hold what a CMake list or a bracket reads as its own.
# Ignored: case_007, case_064 and hostile::[open; expected to fail: case_100.
case " $* " in
  *" --ignored "*) printf '%s: test\n' case_007 case_064 'hostile::[open'; exit 0 ;;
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
printf 'a table::row with space: test\ndollar${x}: test\n'
printf '%s: test\n' 'hostile::a;b' 'hostile::[open' 'hostile::close]' 'hostile::[a;b]' \
  'hostile::back\' 'hostile::back\;slash' 'hostile::]==]x' 'hostile::end]=' \
  'hostile::$x ${y} "q" #h'
printf '\n'
