#!/usr/bin/env bash
# The generated manual page: groff reads it without a single warning, and man renders
# it with every shown command and none of the hidden ones or the aliases.
# Usage: man_page.sh PAGE. Exit 77 (skipped) when groff or man is not installed.
set -uo pipefail
page=$1

for tool in groff man; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed; skipping the manual page test"
    exit 77
  fi
done

warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  printf 'groff -man -ww -z reports:\n%s\n' "$warnings"
  exit 1
fi

rendered=$(MANWIDTH=100 MAN_KEEP_FORMATTING= man -l -P cat "$page" 2>&1 | col -bx)
status=0
for expected in "corvane - Carrier corvane messaging for Claude Code" "corvane [COMMAND]" \
  "corvane send [OPTIONS] <TARGET> [FROM]" "--reply-to REPLY_TO" "corvane live amend-signoff" \
  "-m, --message MESSAGE" "corvane live help [COMMAND]..." "-h, --help"; do
  if [[ $rendered != *"$expected"* ]]; then
    echo "the rendered page lacks: $expected"
    status=1
  fi
done
for hidden in hook-check hook-idle _psyche-wrapper _echo-commune "corvane signoff" "corvane stash" \
  "corvane reply" "corvane deliver" "corvane ask"; do
  if [[ $rendered == *"$hidden"* ]]; then
    echo "the rendered page shows what help hides: $hidden"
    status=1
  fi
done
((status == 0)) && echo "manual page: no groff warning; renders with every shown command"
exit $status
