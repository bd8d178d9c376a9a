#!/usr/bin/env bash
# What a suite costs as it grows: generates suites of N trivial cases (four checks each,
# in files of 1,000 cases, registered with TESTRUN_CASE as a user writes them), builds
# them against BUILD_DIR's runner and prints, per N, every figure where the runner's
# cost could grow faster than its cases:
#   - discovery: the CTest script that writes one test per case after a build (wall);
#   - isolated: CPU per case of TESTRUN_ISOLATE=1 runs of 100 of the N cases, every
#     case's process holding the whole registry, the suite linked as a position-
#     independent executable (the compiler's default) and with -no-pie, where the
#     dynamic loader has none of the suite's pointers to relocate at each start; and
#     one whole process that runs one case (`--exact`, what CTest starts per case);
#   - in-process: wall and CPU of the whole suite with the default threads, CPU with one
#     case thread, each also with TESTRUN_REUSE_THREADS=1; beside them the floor, a
#     bare loop that starts and joins N named threads (thread_floor);
#   - JUnit: what `--format junit` adds to a `--format terse` run of one case thread
#     (a difference of two medians: read it as a rough figure).
# Medians of ROUNDS=5 runs (discovery: of DISCOVERY_ROUNDS=3). Figures are for reading
# and comparing, never checked.
#
#   bench/scale_suite.sh [BUILD_DIR] [N...]     (default: build 1000 10000 50000)
#
# With BASELINE=DIR (the build folder of another version of the runner, its sources
# where that build says they are), each suite is also built against it, and each
# figure is measured for both in the same rounds, in turn, so that a machine that gets
# busier or quieter does not show up as a difference; the baseline's columns follow.
# The suites are built in WORK (default: a temporary folder, removed at the end); give
# a folder to keep them between runs: a suite is rebuilt when its runner's library is
# newer than it. JOBS=8 compilers at once.
set -euo pipefail

build_dir=$(realpath "${1:-build}")
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 50000)
rounds=${ROUNDS:-5}
discovery_rounds=${DISCOVERY_ROUNDS:-3}
jobs=${JOBS:-8}

# Each version: its build folder and its source folder.
builds=("$build_dir")
sources=("$(realpath "$(dirname "$0")/..")")
if [[ -n ${BASELINE:-} ]]; then
  builds+=("$(realpath "$BASELINE")")
  sources+=("$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BASELINE/CMakeCache.txt")")
fi
for version in "${!builds[@]}"; do
  for needed in "${builds[$version]}/src/testrun/libcorvane_testrun.a" \
                "${builds[$version]}/src/text/libcorvane_text.a" \
                "${sources[$version]}/cmake/testrun_write_case_tests.cmake"; do
    [[ -e $needed ]] || { echo "scale_suite: $needed is missing; build first" >&2; exit 2; }
  done
done
[[ -x $build_dir/bin/thread_floor ]] || { echo "scale_suite: $build_dir/bin/thread_floor is missing" >&2; exit 2; }

if [[ -n ${WORK:-} ]]; then
  work=$(realpath "$WORK")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# The suite's files: N/1000 of cases (N a multiple of 1,000, or below it), and its main.
generate() {
  local n=$1 dir=$2 file first last i
  mkdir -p "$dir"
  for ((first = 0; first < n; first += 1000)); do
    last=$((first + 1000 < n ? first + 1000 : n))
    file="$dir/cases_$((first / 1000)).cpp"
    {
      echo '#include "testrun/testrun.hpp"'
      echo 'namespace {'
      echo 'int volatile seen = 1;'
      echo '}'
      for ((i = first; i < last; ++i)); do
        printf 'TESTRUN_CASE(case_%05d) {\n' "$i"
        printf '  const int value = seen + %d;\n' "$i"
        echo '  testrun::check(value > 0);'
        printf '  testrun::check_eq(value, seen + %d);\n' "$i"
        echo '  testrun::check_ne(value, 0);'
        echo '  testrun::check_lt(seen, value + 1);'
        echo '}'
      done
    } >"$file.new"
    cmp -s "$file.new" "$file" 2>/dev/null && rm "$file.new" || mv "$file.new" "$file"
  done
  printf '#include "testrun/testrun.hpp"\nint main(int argc, char** argv) { return testrun::run_registered(argc, argv); }\n' \
    >"$dir/main.cpp"
}

# Builds the suite of folder $1 against version $2, in $1/v$2: `suite` and `suite_no_pie`.
build_suite() {
  local dir=$1 version=$2 source object
  local into="$dir/v$version" lib="${builds[$version]}/src/testrun/libcorvane_testrun.a"
  local text_lib="${builds[$version]}/src/text/libcorvane_text.a"
  local compile=(-O2 -DNDEBUG -std=c++20 -ffunction-sections -fdata-sections
                 "-I${builds[$version]}/include_roots/testrun")
  local link=(-Wl,--gc-sections -static-libstdc++ -static-libgcc -pthread
              "-Wl,--dynamic-list=$(find "${sources[$version]}/src/testrun" -name backtrace_symbols.list)")
  mkdir -p "$into"
  local running=0
  for source in "$dir"/*.cpp; do
    object="$into/$(basename "${source%.cpp}").o"
    [[ -e $object && $object -nt $source && $object -nt $lib ]] && continue
    g++ "${compile[@]}" -c "$source" -o "$object" &
    if ((++running >= jobs)); then
      wait -n
      ((--running))
    fi
  done
  wait
  g++ -o "$into/suite" "$into"/*.o "$lib" "$text_lib" "${link[@]}"
  g++ -no-pie -o "$into/suite_no_pie" "$into"/*.o "$lib" "$text_lib" "${link[@]}"
}

# "WALL CPU" of one run of a command, in seconds (CPU: user and system of it and of
# every process it waited for). A run that fails is still timed.
timed() {
  python3 -c '
import resource, subprocess, sys, time
before = resource.getrusage(resource.RUSAGE_CHILDREN)
start = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.perf_counter() - start
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
print("%.6f %.6f" % (wall, cpu))' "$@"
}

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The command of a figure for version $1: @SUITE@, @NO_PIE@, @SCRIPT@ and @DIR@ stand
# for that version's suite, its -no-pie build, its discovery script and its folder.
command_for() {
  local version=$1 word
  shift
  command=()
  for word in "$@"; do
    word=${word//@SUITE@/$dir/v$version/suite}
    word=${word//@NO_PIE@/$dir/v$version/suite_no_pie}
    word=${word//@SCRIPT@/${sources[$version]}/cmake/testrun_write_case_tests.cmake}
    word=${word//@DIR@/$dir/v$version}
    command+=("$word")
  done
}

# Sets walls[v] and cpus[v] to the medians of $1 rounds of the command for each version,
# the versions taking turns within a round.
measure() {
  local count=$1 round version
  shift
  for version in "${!builds[@]}"; do : >"$work/runs_$version"; done
  for ((round = 0; round < count; ++round)); do
    for version in "${!builds[@]}"; do
      command_for "$version" "$@"
      timed "${command[@]}" >>"$work/runs_$version"
    done
  done
  walls=() cpus=()
  for version in "${!builds[@]}"; do
    walls[$version]=$(cut -d' ' -f1 "$work/runs_$version" | median)
    cpus[$version]=$(cut -d' ' -f2 "$work/runs_$version" | median)
  done
}

ms() { awk -v s="$1" 'BEGIN { printf (s < 0.1 ? "%.1f ms" : "%.0f ms"), s * 1000 }'; }
per_case() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f ms", s * 1000 / n }'; }

# One line of the table: N, the figure, then wall and CPU of each version, each shown
# with the function $2 (ms, or per_case with the count $3); "-" leaves a column out.
row() {
  local label=$1 show=$2 count=${3:-} version
  local line="| $n | $label |"
  for version in "${!builds[@]}"; do
    line+=" $($show "${walls[$version]}" $count) |"
    if [[ ${cpus[$version]} == - ]]; then line+=" |"; else line+=" $($show "${cpus[$version]}" $count) |"; fi
  done
  echo "$line"
}

header="| N | figure | wall | CPU |"
rule="|---|---|---|---|"
((${#builds[@]} > 1)) && header+=" baseline wall | baseline CPU |" && rule+="---|---|"
echo "$header"
echo "$rule"
for n in "${sizes[@]}"; do
  dir="$work/suite_$n"
  generate "$n" "$dir"
  for version in "${!builds[@]}"; do build_suite "$dir" "$version"; done

  measure "$discovery_rounds" cmake -DPROGRAM=@SUITE@ -DOUTPUT=@DIR@/case_tests.cmake \
    -DDISCOVERY_TIMEOUT=900 -P @SCRIPT@
  for version in "${!builds[@]}"; do cpus[$version]=-; done
  row "CTest discovery" ms

  # Names case_00100 to case_00199: a hundred cases wherever N is at least 200.
  picked=$( ("$dir/v0/suite" --list -q case_001 | grep -c ': test$') || true)
  if ((picked > 0)); then
    measure "$rounds" env TESTRUN_ISOLATE=1 @SUITE@ case_001
    row "isolated, per case ($picked of $n run)" per_case "$picked"
    measure "$rounds" env TESTRUN_ISOLATE=1 @NO_PIE@ case_001
    row "isolated, per case, linked -no-pie" per_case "$picked"
  fi
  measure "$rounds" @SUITE@ --exact case_00000
  row "one case's whole process (--exact)" ms

  for mode in 0 1; do
    label=$([[ $mode == 1 ]] && echo ", TESTRUN_REUSE_THREADS=1" || echo "")
    measure "$rounds" env TESTRUN_REUSE_THREADS=$mode @SUITE@
    row "in-process, default threads$label" ms
    measure "$rounds" env TESTRUN_REUSE_THREADS=$mode @SUITE@ --test-threads 1
    row "in-process, one case thread$label" ms
  done
  measure "$rounds" "$build_dir/bin/thread_floor" "$n"
  row "floor: start and join $n named threads (same program in each column)" ms

  measure "$rounds" @SUITE@ --test-threads 1 --format terse
  terse_cpus=("${cpus[@]}")
  measure "$rounds" env TESTRUN_UNSTABLE=1 @SUITE@ --test-threads 1 --format junit -Z unstable-options
  for version in "${!builds[@]}"; do
    walls[$version]=$(awk -v a="${cpus[$version]}" -v b="${terse_cpus[$version]}" 'BEGIN { print a - b }')
    cpus[$version]=-
  done
  row "JUnit document (CPU of a junit run less a terse one's, in the wall column)" ms
done
