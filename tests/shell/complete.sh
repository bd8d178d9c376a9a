#!/usr/bin/env bash
# Runs a real shell on the generated completion for every case of completion_cases.txt.
# Usage: complete.sh bash|zsh|fish SCRIPT CASES. Exit 77 (skipped) when the shell is
# not installed; the CI machine installs all three.
set -uo pipefail
shell=$1 script=$2 cases=$3

if ! command -v "$shell" >/dev/null; then
  echo "$shell is not installed; skipping its completion test"
  exit 77
fi

# Prints the offered words of one command line, sorted, on one line.
offered() {
  local line=$1
  case $shell in
    bash)
      bash --norc --noprofile -c '
        source "$1" || exit 1
        [[ $(complete -p corvane) == "complete -F _corvane corvane" ]] || { echo "not registered"; exit 1; }
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$2 COMP_POINT=${#2}
        _corvane
        printf "%s\n" "${COMPREPLY[@]}"' bash "$script" "$line" ;;
    zsh)
      # compadd is the completion system's own builtin; outside an interactive
      # completion it cannot run, so a stand-in prints what it is handed that
      # matches the word being completed, as zsh would show it.
      zsh -f -c '
        compadd() { local -a offered=("${@[${@[(i)--]}+1,-1]}"); print -l -- ${(M)offered:#${PREFIX}*}; }
        words=("${(@z)2}")
        [[ $2 == *" " ]] && words+=("")
        CURRENT=$#words PREFIX=${words[CURRENT]}
        source "$1"' zsh "$script" "$line" ;;
    fish)
      # Where no word begins with what was typed, fish offers shown words that merely
      # contain its letters; only the words a prefix selects are this test's business.
      fish --no-config -c 'source $argv[1]; and complete -C $argv[2]' "$script" "$line" | cut -f1 |
        while IFS= read -r word; do [[ $word == "${line##* }"* ]] && printf '%s\n' "$word"; done ;;
  esac | sed '/^$/d' | LC_ALL=C sort | paste -sd' '
}

failures=0 count=0
while IFS= read -r line; do
  [[ -z $line || $line == '#'* ]] && continue
  IFS= read -r expected
  typed=${line%|}
  got=$(offered "$typed")
  [[ -z $got ]] && got=-
  count=$((count + 1))
  if [[ $got != "$expected" ]]; then
    failures=$((failures + 1))
    printf '%s: "%s"\n  expected: %s\n  offered:  %s\n' "$shell" "$typed" "$expected" "$got"
  fi
done <"$cases"
echo "$shell: $((count - failures)) of $count completion cases as expected"
((failures == 0))
