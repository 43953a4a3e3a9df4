#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS_DIR SECONDS
# Runs a libFuzzer program for a few seconds on a scratch copy of its seed corpus, so new inputs
# never land in the source tree. Fails when the fuzzer finds a crash, a leak or a time-out; the
# input that did it is kept (in $FUZZ_CRASH_DIR, by default crashes/ beside the fuzzer), and its
# path and bytes are printed so the failure can be reproduced with `FUZZER FILE`.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=${3:-4}
name=$(basename "$fuzzer")
keep=${FUZZ_CRASH_DIR:-$(dirname "$fuzzer")/crashes}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$scratch/artifacts"
if [ -d "$corpus" ]; then cp -r "$corpus"/. "$scratch/corpus/" 2>/dev/null || true; fi

# The fuzzer's own status, not the pipeline's: under `set -e` a failing pipeline would end the
# script here, before the crash input is shown.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 "$scratch/corpus" >"$scratch/log" 2>&1 ||
  status=$?
tail -n 25 "$scratch/log"
if [ "$status" -eq 0 ]; then
  exit 0
fi

echo "run-fuzzer: $name FAILED (exit status $status)" >&2
found=0
for f in "$scratch"/artifacts/*; do
  [ -f "$f" ] || continue
  found=1
  mkdir -p "$keep"
  kept="$keep/$name-$(basename "$f")"
  cp "$f" "$kept"
  size=$(stat -c %s "$kept")
  echo "run-fuzzer: the input is kept in $kept ($size bytes); reproduce with: $fuzzer $kept" >&2
  echo "run-fuzzer: its bytes in hex (the first 4096):" >&2
  head -c 4096 "$kept" | od -An -tx1 -v >&2
done
if [ "$found" -eq 0 ]; then
  echo "run-fuzzer: the fuzzer left no input behind; see its output above" >&2
fi
exit "$status"
