#!/usr/bin/env bash
# check-fuzz-seeds.sh [CORPUS_ROOT]
#
# Fails when a seed folder (tests/fuzz/corpus/NAME/ by default) holds a file named as libFuzzer
# names what it writes: the SHA-1 of its bytes in hex, alone or after crash-, leak-, timeout-, oom-,
# slow-unit- or mismatch-. A fuzzer run by hand with a seed folder as its first corpus folder writes
# every input it finds there, hundreds of them, and they were committed that way twice. Every seed
# is replayed, and counted three times, by each `make test`, and changes the inputs the fixed run
# mutates: a seed is worth keeping only when it reaches code the others do not, and then under a
# name that says what it holds. A run by hand that should keep what it finds gives the fuzzer a
# scratch folder first: FUZZER -max_total_time=600 NEW_FOLDER tests/fuzz/corpus/NAME.
set -euo pipefail
export LC_ALL=C
root=${1:-$(dirname "${BASH_SOURCE[0]}")/../tests/fuzz/corpus}
if [ ! -d "$root" ]; then
  echo "check-fuzz-seeds: no seed folders at $root" >&2
  exit 2
fi
found=()
while IFS= read -r -d '' file; do
  if [[ $(basename "$file") =~ ^((crash|leak|timeout|oom|slow-unit|mismatch)-)?[0-9a-f]{40}$ ]]; then
    found+=("${file#"$root"/}")
  fi
done < <(find "$root" -type f -print0 | sort -z)
if [ ${#found[@]} -eq 0 ]; then exit 0; fi
echo "check-fuzz-seeds: ${#found[@]} file(s) in $root are named as a fuzzer names the inputs it writes," \
  "not as a reviewed seed: keep one only if it reaches code no other seed of its folder does, renamed to say" \
  "what it holds, and remove the rest:" >&2
printf '  %s\n' "${found[@]}" | head -n 20 >&2
if [ ${#found[@]} -gt 20 ]; then echo "  ... and $((${#found[@]} - 20)) more" >&2; fi
exit 1
