#!/usr/bin/env bash
# check-fuzz-determinism.sh [BUILD_DIR] [CTEST_ARGS...]
# Runs the fuzz tests of a tree built with fixed runs (the test tree, build/asan by default) twice
# and compares the trace digest each fuzzer printed: a fuzzer whose two runs differ did not run the
# same inputs, and is named. Extra arguments go to both ctest runs (e.g. -R fuzz.tga -j 3).
set -euo pipefail
build=${1:-build/asan}
shift || true
traces() {
  (cd "$build" && ctest -L '^fuzz$' -V "$@" 2>&1) | grep -oE 'run-fuzzer: [a-z0-9_]+ trace [0-9a-f]+' | sort
}
first=$(traces "$@")
second=$(traces "$@")
if [ -z "$first" ]; then
  echo "check-fuzz-determinism: no fuzz traces in $build" >&2
  exit 2
fi
if [ "$first" = "$second" ]; then
  echo "check-fuzz-determinism: $(wc -l <<<"$first") fuzzers ran the same inputs twice"
  exit 0
fi
echo "check-fuzz-determinism: these fuzzers ran different inputs:" >&2
diff <(echo "$first") <(echo "$second") | grep '^[<>]' >&2 || true
exit 1
