#!/usr/bin/env bash
# run-fuzzer.sh [--runs N --seed S | --seconds T] [--timeout T] FUZZER CORPUS_DIR
#
# Runs a libFuzzer program on its seed corpus, in one of two ways:
#   --runs N --seed S  replays the seeds in file-name order, then runs N inputs mutated from the
#                      fixed seed S: one commit runs the same inputs on every machine (`make test`).
#   --seconds T        explores for T seconds from a random seed (`make fuzz`); the default, 4 s.
# New inputs go to a scratch copy of the corpus, never into the source tree, and the fuzzer's
# temporary and writable folders are in that scratch folder too, removed at the end even after a
# crash. Fails when the fuzzer finds a crash, a leak or an input slower than the time-out (25 s by
# default); the input that did it is kept (in $FUZZ_CRASH_DIR, by default crashes/ beside the
# fuzzer), and its path and bytes are printed so the failure can be reproduced with `FUZZER FILE`.
#
# Every run prints a digest of its libFuzzer trace (after each input kept: its number, the corpus's
# count and size, the input's length and the mutations that made it): two runs of one commit with
# --runs give the same digest when they ran the same inputs (tools/check-fuzz-determinism.sh
# compares them). Coverage and feature counts are left out of the digest: a few readers' hit counts
# vary by one from run to run on identical inputs. With FUZZ_TRACE_DIR set, the trace itself, with
# coverage, is kept there as <fuzzer>.trace.
set -euo pipefail
runs='' seed='' seconds=4 timeout=25
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "run-fuzzer: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ] || { [ -n "$runs" ] && [ -z "$seed" ]; }; then
  echo "usage: run-fuzzer.sh [--runs N --seed S | --seconds T] [--timeout T] FUZZER CORPUS_DIR" >&2
  exit 2
fi
fuzzer=$1 corpus=$2
name=$(basename "$fuzzer")
keep=${FUZZ_CRASH_DIR:-$(dirname "$fuzzer")/crashes}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/corpus" "$scratch/artifacts" "$scratch/tmp" "$scratch/documents/Documents"
export TMPDIR="$scratch/tmp" MIRBOLT_DOCUMENTS="$scratch/documents/Documents/"

limits=(-timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=1024 -artifact_prefix="$scratch/artifacts/"
  -print_final_stats=1)
if [ -n "$runs" ]; then
  # libFuzzer lists a corpus folder in the file system's order, which differs between machines:
  # the seeds are handed over as a list in file-name order instead. The count of runs includes the
  # seeds and one empty input. The corpus folder is never read again during the run (-reload=0).
  # Mutations from the values the program compared are left out (-use_cmp=0): some of those values
  # are addresses, which differ from run to run.
  seeds=()
  if [ -d "$corpus" ]; then
    while IFS= read -r -d '' f; do seeds+=("$f"); done < <(find "$corpus" -type f -size +0 -print0 | LC_ALL=C sort -z)
  fi
  for f in "${seeds[@]}"; do
    case $f in *,*) echo "run-fuzzer: a seed's name must not hold a comma: $f" >&2; exit 2 ;; esac
  done
  (IFS=,; printf '%s' "${seeds[*]}") >"$scratch/seeds"
  mode=(-seed="$seed" -runs=$((runs + ${#seeds[@]} + 1)) -reload=0 -use_cmp=0)
  if [ ${#seeds[@]} -gt 0 ]; then mode+=(-seed_inputs=@"$scratch/seeds"); fi
else
  if [ -d "$corpus" ]; then cp -r "$corpus"/. "$scratch/corpus/" 2>/dev/null || true; fi
  mode=(-max_total_time="$seconds")
fi

# Where the system allows it, without address-space randomisation: the engine keeps objects in
# containers ordered or hashed by address, so the code a run covers, and with it the inputs that
# libFuzzer keeps, would otherwise change from run to run.
norandom=()
if [ -n "$runs" ] && setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

# The fuzzer's own status, not the pipeline's: under `set -e` a failing pipeline would end the
# script here, before the crash input is shown.
status=0
"${norandom[@]}" "$fuzzer" "${mode[@]}" "${limits[@]}" "$scratch/corpus" >"$scratch/log" 2>&1 || status=$?
tail -n 25 "$scratch/log"
# Pulse lines come at a time, not at a count: they are left out.
grep -E '^#[0-9]+|^stat::(number_of_executed_units|new_units_added)' "$scratch/log" | grep -vE '^#[0-9]+[[:space:]]+pulse' |
  sed -E 's/ exec\/s: [0-9]+//; s/ rss: [0-9]+Mb//' >"$scratch/trace" || true
if [ -n "${FUZZ_TRACE_DIR:-}" ]; then mkdir -p "$FUZZ_TRACE_DIR" && cp "$scratch/trace" "$FUZZ_TRACE_DIR/$name.trace"; fi
echo "run-fuzzer: $name trace $(sed -E 's/ cov: [0-9]+ ft: [0-9]+//' "$scratch/trace" | sha256sum | cut -c1-16)"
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
