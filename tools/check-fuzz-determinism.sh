#!/usr/bin/env bash
# check-fuzz-determinism.sh [BUILD_DIR [OTHER_BUILD_DIR]] [-- CTEST_ARGS...]
#
# Runs the fixed fuzz tests of a test tree (build/asan by default) twice and compares what each
# fuzzer ran. The two runs differ in what a fixed run must not depend on: the first has a short
# TMPDIR and the caller's stack limit, the second a TMPDIR whose path is over a hundred characters
# longer, a larger environment, another set of the sanitizers' variables (ASAN_OPTIONS and the
# others the runner passes on: all four where the caller sets at most one, else none) and another
# stack limit (none, where the hard limit allows it);
# with OTHER_BUILD_DIR the second run is that tree's (the test tree of another checkout of the same
# commit, e.g. ../second-clone/build/asan), so the checkout's path differs as well.
#
# Each fuzzer's libFuzzer trace is compared whole: the inputs it kept, and the coverage and features
# each one brought. A fuzzer whose two runs differ is named with the first line where they parted,
# both traces are kept in BUILD_DIR/fuzz-determinism/ (first/, second/), and the script fails. It
# needs fixed addresses, and says so at once where `setarch -R` is refused; a fuzz test that fails
# fails it too, with the runner's lines that say why and ctest's whole output kept in that folder.
# Extra arguments go to both ctest runs, in place of the default -j 3 (e.g. -- -R 'fuzz\.(tga|zip)' -j 2).
set -euo pipefail
trees=()
while [ $# -gt 0 ]; do
  case $1 in
    --) shift; break ;;
    -*) echo "check-fuzz-determinism: unknown option $1" >&2; exit 2 ;;
    *) trees+=("$1"); shift ;;
  esac
done
if [ ${#trees[@]} -gt 2 ]; then
  echo "usage: check-fuzz-determinism.sh [BUILD_DIR [OTHER_BUILD_DIR]] [-- CTEST_ARGS...]" >&2
  exit 2
fi
first_tree=${trees[0]:-build/asan}
second_tree=${trees[1]:-$first_tree}
for tree in "$first_tree" "$second_tree"; do
  if [ ! -f "$tree/tests/fuzz/CTestTestfile.cmake" ]; then
    echo "check-fuzz-determinism: $tree is not a test tree with fuzzers (make test-build)" >&2
    exit 2
  fi
done
first_tree=$(cd "$first_tree" && pwd)
second_tree=$(cd "$second_tree" && pwd)
kept="$first_tree/fuzz-determinism"

# Runs at moving addresses would differ for that reason alone: the check needs them fixed, and says
# at once when they cannot be.
source "$(dirname "${BASH_SOURCE[0]}")/fixed-addresses.sh"
reason=$(fixed_addresses_refused)
if [ -n "$reason" ]; then
  echo "check-fuzz-determinism: error: $reason, so the fuzzers cannot run at fixed addresses, and runs at" \
    "moving addresses differ for that alone; a container needs a seccomp profile that permits" \
    "personality(ADDR_NO_RANDOMIZE)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
short="$work/t"
long="$work/a-temporary-folder-whose-path-is-much-longer-than-the-first-one/and-deeper-still-0123456789abcdef"
mkdir -p "$short" "$long"

# The stack limits of the two passes: the kernel places the shared libraries below a gap the size of
# the stack limit (at least 128 MiB), and with none it lays them out from the bottom up.
first_stack=$(ulimit -S -s)
hard_stack=$(ulimit -H -s)
if [ "$first_stack" = unlimited ]; then
  second_stack=8192
elif [ "$hard_stack" = unlimited ] || [ "$hard_stack" -gt "$first_stack" ]; then
  second_stack=$hard_stack
else
  second_stack=$((first_stack / 2))
fi

# The sanitizers' variables of the second pass: each one the runner passes on adds a string and a
# pointer to the fuzzer's stack, so the second pass has a number of them at least two apart from the
# caller's. Those the caller did not set are given values that change nothing the runs do.
sanitizer_variables=(ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS ASAN_SYMBOLIZER_PATH)
callers=0
for variable in "${sanitizer_variables[@]}"; do
  if [ -n "${!variable+set}" ]; then callers=$((callers + 1)); fi
done
second_sanitizers=()
for variable in "${sanitizer_variables[@]}"; do second_sanitizers+=(-u "$variable"); done
second_count=0
if [ "$callers" -le 1 ]; then
  second_count=4
  symbolizer=$(command -v llvm-symbolizer || true)
  second_sanitizers+=(ASAN_OPTIONS="${ASAN_OPTIONS-}" UBSAN_OPTIONS="${UBSAN_OPTIONS-}" LSAN_OPTIONS="${LSAN_OPTIONS-}"
    ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH-$symbolizer}")
fi

# One pass: every fuzz test of the tree, its traces in the given folder, with a stack limit and the
# environment's changes in pass_env (env's arguments: NAME=VALUE, or -u NAME to unset one). Runs
# that could not fix their addresses would differ for that reason alone: they fail instead, saying
# why. A failed pass prints the runner's lines that say why each test failed and keeps ctest's whole
# output.
pass() {
  local tree=$1 tmp=$2 traces=$3 stack=$4
  shift 4
  mkdir -p "$traces"
  (ulimit -S -s "$stack" && cd "$tree" && env "${pass_env[@]}" FUZZ_REQUIRE_FIXED_ADDRESSES=1 TMPDIR="$tmp" FUZZ_TRACE_DIR="$traces" ctest -L '^fuzz$' \
    --output-on-failure "$@") \
    >"$traces.log" 2>&1 || {
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$traces.log" "$kept/$(basename "$traces").log"
    echo "check-fuzz-determinism: a fuzz test failed in $tree; why, as its runner said:" >&2
    grep -E '^run-fuzzer: |^(error|warning): ' "$traces.log" | grep -vE ' trace [0-9a-f]+$|its bytes in hex' |
      awk '!seen[$0]++' | head -n 20 | sed 's/^/  /' >&2 || true
    grep -E '^[0-9]+% tests passed' "$traces.log" >&2 || true
    echo "check-fuzz-determinism: ctest's whole output is kept in $kept/$(basename "$traces").log" >&2
    exit 1
  }
}
ctest_args=("$@")
if [ ${#ctest_args[@]} -eq 0 ]; then ctest_args=(-j 3); fi
pass_env=()
pass "$first_tree" "$short" "$work/first" "$first_stack" "${ctest_args[@]}"
pass_env=("${second_sanitizers[@]}" CHECK_FUZZ_FILLER="$(printf '%*s' 333 '' | tr ' ' x)")
pass "$second_tree" "$long" "$work/second" "$second_stack" "${ctest_args[@]}"

count=0
differ=()
for trace in "$work"/first/*.trace; do
  [ -f "$trace" ] || continue
  count=$((count + 1))
  name=$(basename "$trace" .trace)
  if ! cmp -s "$trace" "$work/second/$name.trace"; then differ+=("$name"); fi
done
for trace in "$work"/second/*.trace; do
  [ -f "$work/first/$(basename "$trace")" ] || differ+=("$(basename "$trace" .trace)")
done
if [ "$count" -eq 0 ]; then
  echo "check-fuzz-determinism: no fuzz traces from $first_tree" >&2
  exit 2
fi
what="TMPDIR of ${#short} and ${#long} characters, environments 333 bytes apart, $callers and"
what="$what $second_count of the sanitizers' variables, stack limits $first_stack and $second_stack"
if [ "$second_tree" != "$first_tree" ]; then what="$what, trees $first_tree and $second_tree"; fi
rm -rf "$kept"
if [ ${#differ[@]} -eq 0 ]; then
  echo "check-fuzz-determinism: $count fuzzers ran the same inputs twice ($what)"
  exit 0
fi

mkdir -p "$kept"
cp -r "$work/first" "$work/second" "$kept/"
echo "check-fuzz-determinism: ${#differ[@]} of $count fuzzers ran different inputs ($what):" >&2
for name in "${differ[@]}"; do
  echo "  $name, first difference:" >&2
  diff "$kept/first/$name.trace" "$kept/second/$name.trace" 2>&1 | grep -m1 '^<' | sed 's/^/    /' >&2 || true
  diff "$kept/first/$name.trace" "$kept/second/$name.trace" 2>&1 | grep -m1 '^>' | sed 's/^/    /' >&2 || true
done
echo "check-fuzz-determinism: both traces of each are kept in $kept/first and $kept/second" >&2
exit 1
