#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS_DIR SECONDS
# Runs a libFuzzer program for a few seconds on a scratch copy of its seed corpus, so new inputs
# never land in the source tree. Fails when the fuzzer finds a crash, a leak or a time-out.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=${3:-4}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$scratch/artifacts"
if [ -d "$corpus" ]; then cp -r "$corpus"/. "$scratch/corpus/" 2>/dev/null || true; fi
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 "$scratch/corpus" 2>&1 | tail -n 25
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  for f in "$scratch"/artifacts/*; do
    [ -f "$f" ] && { echo "crashing input ($f), base64:"; base64 "$f" | head -c 4000; echo; }
  done
fi
exit "$status"
