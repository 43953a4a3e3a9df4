#!/usr/bin/env bash
# Runs the random script test through the Lua test host.
#
#   run-script-api.sh HOST OUT_DIR --seeds "1 2 3" [--calls N]
#       the given seeds, one after another in one host process (what `make test` runs); fails
#       when the host fails, and then prints the last calls of the log.
#   run-script-api.sh HOST OUT_DIR --seconds S [--first-seed N] [--calls N] [--batch B]
#       new seeds from N on, B to a process, until S seconds have passed (`make fuzz-script`).
#       A batch that fails keeps its log, output and wrappers in OUT_DIR/faults/ and the run goes
#       on; exits non-zero when any batch failed.
#
# Every call is in OUT_DIR/calls.log (or the batch's log), written before the call is made.
set -u
here=$(cd "$(dirname "$0")" && pwd)
name="script API test" log_name=calls.log length_option=--calls length=1500 timeout_s=${SCRIPT_API_TIMEOUT:-240}
# shellcheck source=../seeded_runs.sh
. "$here/../seeded_runs.sh"
seeded_parse "$@"
calls=$length

# A wrapper per seed: the host runs each script file in a fresh interpreter.
write_wrappers() { # dir log seeds...
    local dir=$1 log=$2
    shift 2
    local s
    for s in "$@"; do
        printf 'SCRIPT_API = {seed = %d, calls = %d, log = [==[%s]==], coverage = [==[%s]==], dir = [==[%s]==]}\ndofile(SCRIPT_API.dir .. "driver.lua")\n' \
            "$s" "$calls" "$log" "$out/coverage.txt" "$here/" > "$dir/seed_$s.lua"
        echo "$dir/seed_$s.lua"
    done
}

# The host gets a file system it cannot harm: the random calls reach every file function of the
# script API. In a mount namespace of its own the root is read-only, /tmp a private tmpfs and only
# OUT_DIR writable; its working folder and Documents folder are in OUT_DIR. Where no namespace can
# be made, the driver's own guard on the paths given to functions that change files remains.
# When OUT_DIR is under /tmp, the shared /tmp stays writable instead of a private one.
private_tmp='mount -t tmpfs -o size=1g,mode=1777 script-api-tmp /tmp' writable=$out
case $out in /tmp/*) private_tmp=true writable=/tmp ;; esac
sandbox=(unshare -m -- bash -c "mount --make-rprivate / && $private_tmp && mount --bind \"\$0\" \"\$0\" &&
    mount -o remount,bind,ro / && mount -o remount,bind,rw \"\$0\" && exec \"\$@\"" "$writable")
if ! "${sandbox[@]}" true 2> /dev/null; then
    echo "script API test: no mount namespace here; the driver's own guard on file paths remains"
    sandbox=()
fi

# Runs the host over the wrappers inside the sandbox.
host_prefix=(${sandbox[@]+"${sandbox[@]}"})
run_host() { seeded_run_host "$@"; }

explain() { # status output log
    local status=$1 output=$2 log=$3
    echo "script API test: the host ended with status $status$([ "$status" = 124 ] && echo ' (timed out: a hang)')"
    grep -a -m1 -B2 -A14 "ERROR: AddressSanitizer\|runtime error:\|SEGV\|DEADLYSIGNAL\|^FAIL \|LeakSanitizer\|died running" "$output" | head -n 40
    echo "script API test: the last calls (the last one was running):"
    tail -n 12 "$log"
}

collect() { # log output: the seeds' statistics lines
    grep -a " stats seed=" "$1"
}

report() { # collected: sums of the stats lines, and what the seeds reached together
    awk '/ stats seed=/ { for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[2] != "") sum[kv[1]] += kv[2]; if (kv[1] == "types") types = kv[2] } n++ }
         END { if (n) printf "script API test: %d seeds, %d calls (%d passed, %d raised script errors)\n", n, sum["calls"], sum["passed"], sum["failed"] }' "$1"
    [ -f "$out/coverage.txt" ] && sort -u "$out/coverage.txt" | awk '{ n[$1]++ } END {
        printf "script API test: %d operations called (%d went through), on objects of %d classes; objects made of %d classes\n", n["called"], n["passed"], n["receiver"], n["made"] }'
    [ -n "$seconds" ] || echo "1 passed, 0 failed"
}

: > "$out/coverage.txt"
seeded_main
