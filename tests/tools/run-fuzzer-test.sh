#!/usr/bin/env bash
# tools/run-fuzzer.sh on a stand-in fuzzer that crashes: the script must fail with the fuzzer's
# status, keep the crash input and print its path and bytes; on a clean run it must pass.
set -euo pipefail
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/crashing_fuzzer" <<'FUZZER'
#!/bin/sh
for a in "$@"; do case "$a" in -artifact_prefix=*) p=${a#-artifact_prefix=} ;; esac; done
printf 'AB\001\377' >"${p}crash-0123"
echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
exit 77
FUZZER
printf '#!/bin/sh\necho "Done 10 runs"\n' >"$work/clean_fuzzer"
chmod +x "$work/crashing_fuzzer" "$work/clean_fuzzer"

fail() { echo "FAIL: $*"; exit 1; }

status=0
output=$(bash "$runner" "$work/crashing_fuzzer" "$work/no-corpus" 1 2>&1) || status=$?
echo "$output"
[ "$status" -eq 77 ] || fail "exit status $status instead of the fuzzer's 77"
kept="$work/crashes/crashing_fuzzer-crash-0123"
[ -f "$kept" ] || fail "the crash input was not kept"
[ "$(od -An -tx1 "$kept" | tr -d ' \n')" = "414201ff" ] || fail "the kept input is not the crash input"
grep -qF "kept in $kept" <<<"$output" || fail "the kept input's path is not printed"
grep -qF " 41 42 01 ff" <<<"$output" || fail "the input's bytes are not printed in hex"
grep -qF "heap-buffer-overflow" <<<"$output" || fail "the fuzzer's own report is not shown"

bash "$runner" "$work/clean_fuzzer" "$work/no-corpus" 1 || fail "a clean run failed"
echo "run-fuzzer test passed"
