#!/usr/bin/env bash
# Runs the random model of scene changes (model.lua) through the Lua test host.
#
#   run-scene-model.sh HOST OUT_DIR --seeds "1 2 3" [--frames N]
#       the given seeds, one after another in one host process (what `make test` runs); the last
#       one may end the director. Fails when a seed fails, printing what led to it.
#   run-scene-model.sh HOST OUT_DIR --seconds S [--first-seed N] [--frames N] [--batch B]
#       new seeds from N on, B to a process, until S seconds have passed (`make fuzz-scenes`). A
#       failing batch keeps its log and output in OUT_DIR/faults/ and the run goes on; exits
#       non-zero when any batch failed.
#
# Every operation and every call a scene hears is in the batch's ops.log, written as it happens, so
# that a crash leaves the steps that led to it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
name="scene model" log_name=ops.log length_option=--frames length=400 timeout_s=${SCENE_MODEL_TIMEOUT:-300}
# shellcheck source=../seeded_runs.sh
. "$here/../seeded_runs.sh"
seeded_parse "$@"

# A wrapper per seed: the host runs each script file in a fresh interpreter. Only the last may end
# the director, which leaves the host without a view.
write_wrappers() { # dir log seeds...
    local dir=$1 log=$2
    shift 2
    local s last=${*: -1}
    for s in "$@"; do
        printf 'SCENE_MODEL = {seed = %d, frames = %d, log = [==[%s]==], mayEnd = %s}\ndofile([==[%s]==])\n' \
            "$s" "$length" "$log" "$([ "$s" = "$last" ] && echo true || echo false)" "$here/model.lua" > "$dir/seed_$s.lua"
        echo "$dir/seed_$s.lua"
    done
}

run_host() { seeded_run_host "$@"; }

explain() { # status output log
    local status=$1 output=$2 log=$3
    echo "scene model: the host ended with status $status$([ "$status" = 124 ] && echo ' (timed out: a hang)')"
    grep -a -m1 -A90 "^FAIL \|ERROR: AddressSanitizer\|runtime error:\|SEGV\|DEADLYSIGNAL\|LeakSanitizer\|died running" "$output" |
        head -n 100
    if ! grep -qa "^FAIL " "$output"; then
        echo "scene model: the last steps (the last one was under way):"
        tail -n 40 "$log"
    fi
}

collect() { # log output: each passing seed's line, and the frames every seed got to (failing ones too)
    grep -a "scene model: seed" "$2" | sed 's/^\[LUA-print\] //'
    awk '$1 == "seed" && $3 == "frame" { frames[$2] = $4 + 0 } END { for (s in frames) print "frames of seed", s, frames[s] }' "$1"
}

report() { # collected
    if [ -n "$seconds" ]; then
        awk '/^frames of seed / { frames += $5; n++ } /^scene model: seed/ { scenes += $7; passed++ }
             END { printf "scene model: %d seeds logged %d frames; the %d that passed made %d scenes\n", n, frames, passed, scenes }' "$1"
    else
        grep -a "^scene model: seed" "$1"
    fi
}

seeded_main
