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
# The suites are built in WORK (default: a temporary folder, removed at the end); give
# a folder to keep them between runs: a suite is rebuilt when the runner's library is
# newer than it. JOBS=8 compilers at once.
set -euo pipefail

build_dir=$(realpath "${1:-build}")
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 50000)
rounds=${ROUNDS:-5}
discovery_rounds=${DISCOVERY_ROUNDS:-3}
jobs=${JOBS:-8}
source_dir=$(realpath "$(dirname "$0")/..")
library="$build_dir/src/testrun/libcorvane_testrun.a"
text_library="$build_dir/src/text/libcorvane_text.a"
for needed in "$library" "$text_library" "$build_dir/bin/thread_floor"; do
  [[ -e $needed ]] || { echo "scale_suite: $needed is missing; build first" >&2; exit 2; }
done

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

compile_flags=(-O2 -DNDEBUG -std=c++20 -ffunction-sections -fdata-sections
               -I"$build_dir/include_roots/testrun")
link_flags=(-Wl,--gc-sections -static-libstdc++ -static-libgcc
            "-Wl,--dynamic-list=$source_dir/src/testrun/threads/backtrace_symbols.list" -pthread)

build_suite() {
  local dir=$1 source
  for source in "$dir"/*.cpp; do
    [[ -e ${source%.cpp}.o && ${source%.cpp}.o -nt $source && ${source%.cpp}.o -nt $library ]] ||
      echo "$source"
  done | xargs -r -P "$jobs" -I{} sh -c 'g++ "$@" -c "$0" -o "${0%.cpp}.o"' {} "${compile_flags[@]}"
  g++ -o "$dir/suite" "$dir"/*.o "$library" "$text_library" "${link_flags[@]}"
  g++ -no-pie -o "$dir/suite_no_pie" "$dir"/*.o "$library" "$text_library" "${link_flags[@]}"
}

# "WALL CPU" of one run of a command, in seconds (CPU: user and system of it and of
# every process it waited for). A run that fails is still timed: 1% of a suite may fail.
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

# Sets `wall` and `cpu` to the medians of `rounds` runs of a command.
measure() {
  local count=$1 round
  shift
  : >"$work/runs"
  for ((round = 0; round < count; ++round)); do timed "$@" >>"$work/runs"; done
  wall=$(cut -d' ' -f1 "$work/runs" | median)
  cpu=$(cut -d' ' -f2 "$work/runs" | median)
}

ms() { awk -v s="$1" 'BEGIN { printf (s < 0.1 ? "%.1f ms" : "%.0f ms"), s * 1000 }'; }
per_case() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f ms", s * 1000 / n }'; }

echo "| N | figure | wall | CPU |"
echo "|---|---|---|---|"
for n in "${sizes[@]}"; do
  dir="$work/suite_$n"
  generate "$n" "$dir"
  build_suite "$dir"
  suite="$dir/suite"

  measure "$discovery_rounds" cmake "-DPROGRAM=$suite" "-DOUTPUT=$dir/case_tests.cmake" -DDISCOVERY_TIMEOUT=600 \
    -P "$source_dir/cmake/testrun_write_case_tests.cmake"
  echo "| $n | CTest discovery | $(ms "$wall") | |"

  # Names case_00100 to case_00199: a hundred cases wherever N is at least 200.
  picked=$(("$suite" --list -q case_001 | grep -c ': test$') || true)
  if ((picked > 0)); then
    measure "$rounds" env TESTRUN_ISOLATE=1 "$suite" case_001
    echo "| $n | isolated, per case ($picked of $n run) | $(per_case "$wall" "$picked") | $(per_case "$cpu" "$picked") |"
    measure "$rounds" env TESTRUN_ISOLATE=1 "$dir/suite_no_pie" case_001
    echo "| $n | isolated, per case, linked -no-pie | $(per_case "$wall" "$picked") | $(per_case "$cpu" "$picked") |"
  fi
  measure "$rounds" "$suite" --exact case_00000
  echo "| $n | one case's whole process (--exact) | $(ms "$wall") | $(ms "$cpu") |"

  for mode in 0 1; do
    label=$([[ $mode == 1 ]] && echo ", TESTRUN_REUSE_THREADS=1" || echo "")
    measure "$rounds" env TESTRUN_REUSE_THREADS=$mode "$suite"
    echo "| $n | in-process, default threads$label | $(ms "$wall") | $(ms "$cpu") |"
    measure "$rounds" env TESTRUN_REUSE_THREADS=$mode "$suite" --test-threads 1
    echo "| $n | in-process, one case thread$label | $(ms "$wall") | $(ms "$cpu") |"
  done
  measure "$rounds" "$build_dir/bin/thread_floor" "$n"
  echo "| $n | floor: start and join $n named threads | $(ms "$wall") | $(ms "$cpu") |"

  measure "$rounds" "$suite" --test-threads 1 --format terse
  terse_cpu=$cpu
  measure "$rounds" env TESTRUN_UNSTABLE=1 "$suite" --test-threads 1 --format junit -Z unstable-options
  echo "| $n | JUnit document (junit run's CPU less terse's) | | $(ms "$(awk -v a="$cpu" -v b="$terse_cpu" 'BEGIN { print a - b }')") |"
done
