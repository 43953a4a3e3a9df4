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
host=$(readlink -f "$1")
out=$2
shift 2
seeds="" frames=400 seconds="" first=1 batch=4 timeout_s=${SCENE_MODEL_TIMEOUT:-300}
while [ $# -gt 0 ]; do
    case $1 in
        --seeds) seeds=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --first-seed) first=$2; shift 2 ;;
        --batch) batch=$2; shift 2 ;;
        *) echo "run-scene-model.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -x "$host" ] || { echo "run-scene-model.sh: no test host at $host" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A wrapper per seed: the host runs each script file in a fresh interpreter. Only the last may end
# the director, which leaves the host without a view.
write_wrappers() { # dir log seeds...
    local dir=$1 log=$2
    shift 2
    local s last=${*: -1}
    for s in "$@"; do
        printf 'SCENE_MODEL = {seed = %d, frames = %d, log = [==[%s]==], mayEnd = %s}\ndofile([==[%s]==])\n' \
            "$s" "$frames" "$log" "$([ "$s" = "$last" ] && echo true || echo false)" "$here/model.lua" > "$dir/seed_$s.lua"
        echo "$dir/seed_$s.lua"
    done
}

run_host() { # output wrappers...
    local output=$1
    shift
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1" \
        LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../../lsan.supp}" \
        timeout -k 10 "$timeout_s" "$host" "$@" > "$output" 2>&1
}

failed() { # status output count
    [ "$1" -ne 0 ] || ! grep -q "of $3 Lua test scripts passed" "$2" ||
        grep -qa "^FAIL \|runtime error:\|ERROR: AddressSanitizer\|ERROR: LeakSanitizer" "$2"
}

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

if [ -z "$seconds" ]; then
    [ -n "$seeds" ] || { echo "run-scene-model.sh: give --seeds or --seconds" >&2; exit 2; }
    log="$out/ops.log"
    : > "$log"
    mkdir -p "$out/wrappers"
    # shellcheck disable=SC2086
    mapfile -t wrappers < <(write_wrappers "$out/wrappers" "$log" $seeds)
    run_host "$out/host.out" "${wrappers[@]}"
    status=$?
    if failed $status "$out/host.out" ${#wrappers[@]}; then
        explain $status "$out/host.out" "$log"
        exit 1
    fi
    grep -a "scene model: seed" "$out/host.out" | sed 's/^\[LUA-print\] //'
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
    if failed $status "$out/run/host.out" ${#wrappers[@]}; then
        faults=$((faults + 1))
        keep="$out/faults/seeds-$seed-$((seed + batch - 1))"
        rm -rf "$keep"
        cp -r "$out/run" "$keep"
        { explain $status "$out/run/host.out" "$log"
          echo "scene model: again with: bash $0 $host $out/again --seeds \"$(echo $list)\" --frames $frames"
        } | tee "$keep/summary.txt"
        echo "scene model: kept in $keep"
    fi
    batches=$((batches + 1))
    seed=$((seed + batch))
done
echo "scene model: seeds $first to $((seed - 1)), $faults failing batch(es) of $batches"
[ $faults -eq 0 ]
