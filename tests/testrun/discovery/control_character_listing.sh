#!/bin/sh
# Stands in for a program whose listing holds a control character, which the runner
# never lists and the discovery writer uses to carry names through a CMake list.
case " $* " in
  *" --ignored "*) exit 0 ;;
esac
printf 'plain: test\nraw\001byte: test\n'
