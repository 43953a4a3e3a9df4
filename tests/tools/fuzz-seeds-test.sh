#!/usr/bin/env bash
# fuzz-seeds-test.sh CHECKER: tools/check-fuzz-seeds.sh passes the project's seed folders, and fails,
# naming them, on files a fuzzer run on a seed folder would have written there.
set -euo pipefail
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The project's own seed folders hold reviewed seeds only.
bash "$checker" || fail "the project's seed folders hold inputs a fuzzer wrote"

# A folder of named seeds passes; each file a fuzzer would write fails it, by name.
sha() { printf '%s' "$1" | sha1sum | cut -c1-40; }
mkdir -p "$work/corpus/reader"
printf 'seed' >"$work/corpus/reader/plain.bin"
printf 'other' >"$work/corpus/reader/$(sha other | cut -c1-39)"
bash "$checker" "$work/corpus" 2>"$work/err" || { cat "$work/err"; fail "named seeds failed the check"; }
for name in "$(sha found)" "crash-$(sha found)" "slow-unit-$(sha found)" "nested/$(sha found)"; do
  rm -rf "$work/bad"
  cp -r "$work/corpus" "$work/bad"
  mkdir -p "$(dirname "$work/bad/reader/$name")"
  printf 'found' >"$work/bad/reader/$name"
  status=0
  bash "$checker" "$work/bad" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] && grep -qxF "  reader/$name" "$work/err" ||
    { cat "$work/err"; fail "a seed named $name passed the check (exit status $status)"; }
done
echo "fuzz seeds test passed"
