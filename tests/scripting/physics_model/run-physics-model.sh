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
# --transitions: 'safe' (the default) leaves out the transitions whose end in the frame of a push keeps
# the scene they replaced alive (a fault of the director's scene switch), 'all' takes them too,
# 'none' changes scenes without transitions.
#
# Every operation is in OUT_DIR/ops.log (or the batch's), written before it is made. A failure
# prints the last operations of the seed that failed and the command that runs it again.
set -u
here=$(cd "$(dirname "$0")" && pwd)
host=$(readlink -f "$1")
out=$2
shift 2
seeds="" frames=400 seconds="" first=1 batch=4 transitions=safe timeout_s=${PHYSICS_MODEL_TIMEOUT:-300}
while [ $# -gt 0 ]; do
    case $1 in
        --seeds) seeds=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --first-seed) first=$2; shift 2 ;;
        --batch) batch=$2; shift 2 ;;
        --transitions) transitions=$2; shift 2 ;;
        *) echo "run-physics-model.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -x "$host" ] || { echo "run-physics-model.sh: no test host at $host" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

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

run_host() { # output wrappers...
    local output=$1
    shift
    local home="$out/home"
    rm -rf "$home"
    mkdir -p "$home/cwd" "$home/docs"
    # Sanitizer options as `make test` sets them, unless the caller set its own; memory is capped.
    local environment=(
        "ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}:allocator_may_return_null=1:hard_rss_limit_mb=3000"
        "UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
        "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../../lsan.supp}"
        "HOME=$home" "XDG_DATA_HOME=$home/docs" "MIRBOLT_DOCUMENTS=$home/docs/")
    (cd "$home/cwd" && env "${environment[@]}" timeout -k 10 "$timeout_s" "$host" "$@") > "$output" 2>&1
}

failed_run() { # status output
    [ "$1" -ne 0 ] || grep -qa "^FAIL \|runtime error:\|ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|Chipmunk error" "$2"
}

# The seeds that failed: those the host names as failed, else (it died) the one running.
failing_seeds() { # output log
    local named
    named=$(grep -ao '^FAIL .*/seed_[0-9]*\.lua' "$1" | sed 's/.*seed_\([0-9]*\)\.lua/\1/' | tr '\n' ' ')
    if [ -n "$named" ]; then echo "${named% }"; else tail -n 1 "$2" | sed -n 's/^\[\([0-9]*\) .*/\1/p'; fi
}

# What went wrong, and the operations of the failing seed that led to it.
explain() { # status output log again
    local status=$1 output=$2 log=$3 again=$4
    echo "physics model: the host ended with status $status$([ "$status" = 124 ] && echo ' (timed out: a hang)')"
    grep -a -m1 -B2 -A16 "ERROR: AddressSanitizer\|runtime error:\|Chipmunk error\|SEGV\|DEADLYSIGNAL\|^FAIL \|LeakSanitizer\|died running" "$output" | head -n 40
    local last
    last=$(failing_seeds "$output" "$log")
    last=${last%% *}
    echo "physics model: the last operations of seed ${last:-?} (the last one was running):"
    grep -a "^\[${last:-} " "$log" | tail -n "${PHYSICS_MODEL_SHOWN:-40}"
    echo "physics model: every operation is in $log; again with: $again"
}

if [ -z "$seconds" ]; then
    [ -n "$seeds" ] || { echo "run-physics-model.sh: give --seeds or --seconds" >&2; exit 2; }
    log="$out/ops.log"
    : > "$log"
    mkdir -p "$out/wrappers"
    # shellcheck disable=SC2086
    mapfile -t wrappers < <(write_wrappers "$out/wrappers" "$log" $seeds)
    run_host "$out/host.out" "${wrappers[@]}"
    status=$?
    if failed_run $status "$out/host.out" || ! grep -q "of ${#wrappers[@]} Lua test scripts passed" "$out/host.out"; then
        explain $status "$out/host.out" "$log" \
            "bash $0 $host $out/again --seeds \"$(failing_seeds "$out/host.out" "$log")\" --frames $frames --transitions $transitions"
        exit 1
    fi
    echo "physics model: seeds $seeds, $frames frames each, $(grep -ac '^\[' "$log") operations"
    echo "1 passed, 0 failed"
    exit 0
fi

# Timed: new seeds until the time is up.
end=$(( $(date +%s) + seconds ))
seed=$first faults=0 batches=0
mkdir -p "$out/faults" "$out/run"
while [ "$(date +%s)" -lt $end ]; do
    list=$(seq "$seed" $((seed + batch - 1)))
    rm -f "$out/run/"*
    log="$out/run/ops.log"
    : > "$log"
    # shellcheck disable=SC2086
    mapfile -t wrappers < <(write_wrappers "$out/run" "$log" $list)
    run_host "$out/run/host.out" "${wrappers[@]}"
    status=$?
    if failed_run $status "$out/run/host.out"; then
        faults=$((faults + 1))
        keep="$out/faults/seeds-$seed-$((seed + batch - 1))"
        rm -rf "$keep"
        cp -r "$out/run" "$keep"
        failing=$(failing_seeds "$out/run/host.out" "$log")
        explain $status "$out/run/host.out" "$keep/ops.log" \
            "bash $0 $host $out/again --seeds \"${failing:-$(echo $list)}\" --frames $frames --transitions $transitions" |
            tee "$keep/summary.txt"
        echo "physics model: kept in $keep"
    fi
    batches=$((batches + 1))
    seed=$((seed + batch))
done
echo "physics model: seeds $first to $((seed - 1)), $frames frames each, $faults failing batch(es) of $batches"
[ $faults -eq 0 ]
