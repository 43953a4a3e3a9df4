#!/usr/bin/env bash
# Runs the physics model (model.lua) through the Lua test host.
#
#   run-physics-model.sh HOST OUT_DIR --seeds "1 2 3" [--frames N] [--transitions all|safe|none]
#       the given seeds, one after another in one host process (what `make test` runs); fails
#       when the host fails, a check fails or a sanitizer reports, and prints what led to it.
#   run-physics-model.sh HOST OUT_DIR --seconds S [--first-seed N] [--frames N] [--batch B] [--transitions ...]
#       new seeds from N on, B to a process, until S seconds have passed (`make fuzz-physics`).
#       A failing batch keeps its log and output in OUT_DIR/faults/ and the run goes on; exits
#       non-zero when any batch failed.
#
# --transitions: 'all' (the default) changes scenes through every kind the model knows, also while
# a transition runs; 'safe' keeps to a few kinds and makes no change while one runs; 'none' changes
# scenes without transitions.
#
# Every operation is in OUT_DIR/ops.log (or the batch's), written before it is made. A failure
# prints the last operations of the seed that failed and the command that runs it again.
set -u
here=$(cd "$(dirname "$0")" && pwd)
name="physics model" log_name=ops.log length_option=--frames length=400 timeout_s=${PHYSICS_MODEL_TIMEOUT:-300}
transitions=all also_failed="Chipmunk error"
runner_option() { # option value
    [ "$1" = --transitions ] || return 1
    transitions=$2
}
# shellcheck source=../seeded_runs.sh
. "$here/../seeded_runs.sh"
seeded_parse "$@"
frames=$length replay_options="--transitions $transitions"

# A wrapper per seed: the host runs each script file in a fresh interpreter.
write_wrappers() { # dir log seeds...
    local dir=$1 log=$2
    shift 2
    local s
    for s in "$@"; do
        printf 'PHYSICS_MODEL = {seed = %d, frames = %d, log = [==[%s]==], transitions = [==[%s]==]}\ndofile([==[%s/model.lua]==])\n' \
            "$s" "$frames" "$log" "$transitions" "$here" > "$dir/seed_$s.lua"
        echo "$dir/seed_$s.lua"
    done
}

run_host() { seeded_run_host "$@"; }

# The seeds that failed: every seed that began and did not pass (one that failed a check, and one
# the host died running), in the order they ran; else (the host failed after the last one passed)
# the last one.
failing_seeds() { # output log
    local failed
    failed=$(awk '/\] physics model: seed [0-9]+, / { match($0, /seed [0-9]+/); s = substr($0, RSTART + 5, RLENGTH - 5); order[++n] = s }
                  /\] physics model: seed [0-9]+ passed/ { match($0, /seed [0-9]+/); passed[substr($0, RSTART + 5, RLENGTH - 5)] = 1 }
                  END { for (i = 1; i <= n; i++) if (!(order[i] in passed)) printf "%s ", order[i] }' "$2")
    if [ -n "$failed" ]; then echo "${failed% }"; else tail -n 1 "$2" | sed -n 's/^\[\([0-9]*\) .*/\1/p'; fi
}

# What went wrong, and the operations of each failing seed that led to it.
explain() { # status output log
    local status=$1 output=$2 log=$3
    echo "physics model: the host ended with status $status$([ "$status" = 124 ] && echo ' (timed out: a hang)')"
    grep -a -m1 -B2 -A16 "ERROR: AddressSanitizer\|runtime error:\|Chipmunk error\|SEGV\|DEADLYSIGNAL\|^FAIL \|LeakSanitizer\|died running" "$output" | head -n 40
    local failed seed
    failed=$(failing_seeds "$output" "$log")
    for seed in ${failed:-?}; do
        grep -a "^\[$seed .*CHECK FAILED" "$log" | head -n 1
        echo "physics model: the last operations of seed $seed (the last one was running):"
        grep -a "^\[$seed " "$log" | tail -n "${PHYSICS_MODEL_SHOWN:-40}"
    done
    echo "physics model: every operation is in $log"
}

collect() { # log output: each seed's summary (operations, contact handler calls, those that acted, scene changes from them)
    sed -n 's/.*\] physics model: seed [0-9]* passed, \([0-9]*\) operations, \([0-9]*\) contact handler calls, \([0-9]*\) acted, \([0-9]*\) scene.*/\1 \2 \3 \4/p' "$1"
}

report() { # collected
    awk -v seeds="${seeds:-$first and on}" -v frames="$frames" '{ n++; ops += $1; calls += $2; acted += $3; scenes += $4 } END {
        printf "physics model: seeds %s, %d frames each, %d passed: %d operations", seeds, frames, n, ops
        if (n) printf "; a seed %.0f contact handler calls, %.1f that acted, %.1f scene changes from them", calls / n, acted / n, scenes / n
        printf "\n" }' "$1"
    [ -n "$seconds" ] || echo "1 passed, 0 failed"
}

seeded_main
