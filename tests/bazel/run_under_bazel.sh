#!/usr/bin/env bash
# The example suite run by a real Bazel (Debian's bazel-bootstrap, offline) against the
# package installed from build tree $1: shards split the cases and each writes its own
# JUnit file, Bazel's filter selects, and a failing case is a failure in Bazel's report
# with its message. Bazel's own tools name three repositories that cannot be fetched
# here; tests/bazel/offline holds small stand-ins for them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$1" && pwd)
schema="$here/../testrun/junit/junit-10.xsd"
work=$(mktemp -d)
fail() { echo "bazel: $*" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT

cmake --install "$tree" --prefix "$work/prefix" >/dev/null
mkdir "$work/ws"
cp "$here/BUILD" "$here/corvane.BUILD" "$here/../../examples/word_suite.cpp" "$work/ws/"
cat >"$work/ws/WORKSPACE" <<WORKSPACE
new_local_repository(name = "corvane", path = "$work/prefix", build_file = "//:corvane.BUILD")
WORKSPACE

run_bazel() {
  (cd "$work/ws" && bazel --batch --output_user_root="$work/root" test //:word_suite \
    --spawn_strategy=local --nocache_test_results --test_output=errors \
    --override_repository=rules_cc="$here/offline/rules_cc" \
    --override_repository=rules_java="$here/offline/rules_java" \
    --override_repository=remote_coverage_tools="$here/offline/remote_coverage_tools" "$@")
}
logs="$work/ws/bazel-testlogs/word_suite"
# The case the example fails on purpose, as its CTest registration names it.
failing=$(sed -n 's/.*WILL_FAIL \([A-Za-z0-9_:]*\).*/\1/p' "$here/../../examples/CMakeLists.txt")
[[ -n $failing ]] || fail "examples/CMakeLists.txt names no case that fails on purpose"

# Every case but the one that fails on purpose: each shard's JUnit file validates, and
# the shards hold every case once.
run_bazel --test_filter="-$failing" >"$work/pass.log" 2>&1 || { tail -n 40 "$work/pass.log"; fail "the passing run failed"; }
names=()
for shard in 1 2 3; do
  xml="$logs/shard_${shard}_of_3/test.xml"
  xmllint --noout --schema "$schema" "$xml" 2>/dev/null || fail "shard $shard: $xml does not validate"
  mapfile -t -O "${#names[@]}" names < <(sed -n 's/.*<testcase classname="word_suite" name="\([^"]*\)".*/\1/p' "$xml")
done
expected=$(cd "$work/ws" && bazel-bin/word_suite --list -q --skip "$failing" --exact | sed 's/: test$//' | sort)
got=$(printf '%s\n' "${names[@]}" | sort)
[[ $got == "$expected" ]] || fail "the shards' JUnit files hold $(echo $got), not $(echo $expected)"

# The case that fails on purpose: Bazel fails the target (status 3), and the JUnit file
# holds the failure with its message.
status=0
run_bazel --test_filter="$failing" --test_arg=--exact >"$work/fail.log" 2>&1 || status=$?
((status == 3)) || { tail -n 40 "$work/fail.log"; fail "the failing run ended with status $status, not 3"; }
grep -q "<testcase classname=\"word_suite\" name=\"$failing\" time=\"[0-9.]*\">" "$logs"/shard_*/test.xml &&
  grep -q '<failure type="failure" message="' "$logs"/shard_*/test.xml ||
  fail "no JUnit file holds the failure of $failing"
echo "bazel: $(wc -l <<<"$got") cases over 3 shards, each once, JUnit files valid; the failing case FAILED with its message"
