#!/usr/bin/env bash
# runner-test.sh: run-physics-model.sh on a stand-in for the test host whose batch has a seed that
# fails a check and a later one that kills the host. The replay line and the operations printed
# must name both, the one the host died running too; a batch that passes must sum up each seed's
# contact handler counts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each seed as the model logs it: seed 2 fails a check, seed 4 ends the host mid-run, the others
# pass (with their summary line); DIE_AT empty lets every seed pass.
cat >"$work/host" <<'HOST'
#!/usr/bin/env bash
for wrapper in "$@"; do
    log=$(sed -n 's/.*log = \[==\[\(.*\)\]==\], transitions.*/\1/p' "$wrapper")
    seed=$(sed -n 's/.*seed = \([0-9]*\),.*/\1/p' "$wrapper")
    echo "[$seed f0 #1 main] physics model: seed $seed, 600 frames, transitions: all" >>"$log"
    echo "[$seed f1 #2 main] W1:addJoint(j1)" >>"$log"
    if [ "$seed" = "${FAIL_AT:-}" ]; then
        echo "[$seed f1 #3 check] CHECK FAILED: j1 is gone" >>"$log"
        echo "FAIL $wrapper"
    elif [ "$seed" = "${DIE_AT:-}" ]; then
        echo "[$seed f2 #3 main] W1:removeBody(b1)" >>"$log"
        echo "ERROR: AddressSanitizer: heap-use-after-free"
        exit 1
    else
        echo "[$seed f601 #4 end] physics model: seed $seed passed, 4 operations, 10 contact handler calls, 3 acted, 1 scene changes from them" >>"$log"
        echo "PASS $wrapper"
    fi
done
echo "$# of $# Lua test scripts passed"
HOST
chmod +x "$work/host"

status=0
output=$(FAIL_AT=2 DIE_AT=4 bash "$here/run-physics-model.sh" "$work/host" "$work/out" --seeds "1 2 3 4 5" --frames 600 2>&1) ||
    status=$?
echo "$output"
[ "$status" -ne 0 ] || fail "the batch passed"
grep -q 'again with: .* --seeds "2 4" ' <<<"$output" || fail "the replay does not name seeds 2 and 4"
for seed in 2 4; do
    grep -q "the last operations of seed $seed " <<<"$output" || fail "no operations of seed $seed"
done
grep -q '^\[4 f2 #3 main\] W1:removeBody(b1)$' <<<"$output" || fail "the operation seed 4 died in is not printed"

output=$(bash "$here/run-physics-model.sh" "$work/host" "$work/clean" --seeds "1 3" --frames 600 2>&1)
echo "$output"
grep -q '2 passed: 8 operations; a seed 10 contact handler calls, 3.0 that acted, 1.0 scene changes' <<<"$output" ||
    fail "the summary does not sum up the seeds"
echo "runner test passed"
