# What the runners of the seeded random tests share (sourced by script_api/run-script-api.sh and
# scene_model/run-scene-model.sh): their command line and the two ways of running.
#
#   RUNNER HOST OUT_DIR --seeds "1 2 3" [--LENGTH N]
#       the given seeds, one after another in one host process (what `make test` runs); fails
#       when a seed fails, saying why.
#   RUNNER HOST OUT_DIR --seconds S [--first-seed N] [--LENGTH N] [--batch B]
#       new seeds from N on, B to a process, until S seconds have passed (the make targets). A
#       failing batch keeps its log and output in OUT_DIR/faults/ with the command that replays
#       it, and the run goes on; exits non-zero when any batch failed.
#
# The runner sets `name` (its messages start with it), `log_name` (the step log's file name),
# `length_option` and `length` (the option of a seed's size, --calls or --frames, and its default)
# and defines, before calling `seeded_parse "$@"` and then `seeded_main`:
#   write_wrappers DIR LOG SEEDS...   a wrapper script per seed in DIR, their paths on stdout
#   run_host OUTPUT WRAPPERS...       runs the host on them, its output to OUTPUT; answers its status
#   explain STATUS OUTPUT LOG         says why a batch failed
#   collect LOG OUTPUT                (optional) the lines of a run worth keeping for report
#   report COLLECTED                  (optional) sums up those lines at the end

seeded_parse() {
    host=$(readlink -f "$1")
    out=$2
    shift 2
    seeds="" seconds="" first=1 batch=4
    while [ $# -gt 0 ]; do
        case $1 in
            --seeds) seeds=$2; shift 2 ;;
            "$length_option") length=$2; shift 2 ;;
            --seconds) seconds=$2; shift 2 ;;
            --first-seed) first=$2; shift 2 ;;
            --batch) batch=$2; shift 2 ;;
            *) echo "$name: unknown option $1" >&2; exit 2 ;;
        esac
    done
    [ -x "$host" ] || { echo "$name: no test host at $host" >&2; exit 2; }
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
}

# Whether a host run failed: a non-zero status, a script that did not pass, or a sanitizer report.
seeded_failed() { # status output count
    [ "$1" -ne 0 ] || ! grep -q "of $3 Lua test scripts passed" "$2" ||
        grep -qa "^FAIL \|runtime error:\|ERROR: AddressSanitizer\|ERROR: LeakSanitizer" "$2"
}

seeded_report() { # log output collected
    declare -F collect > /dev/null || return 0
    collect "$1" "$2" > "$3"
    if declare -F report > /dev/null; then report "$3"; fi
}

seeded_main() {
    local status wrappers
    if [ -z "$seconds" ]; then
        [ -n "$seeds" ] || { echo "$name: give --seeds or --seconds" >&2; exit 2; }
        local log="$out/$log_name"
        : > "$log"
        mkdir -p "$out/wrappers"
        # shellcheck disable=SC2086
        mapfile -t wrappers < <(write_wrappers "$out/wrappers" "$log" $seeds)
        run_host "$out/host.out" "${wrappers[@]}"
        status=$?
        if seeded_failed $status "$out/host.out" ${#wrappers[@]}; then
            explain $status "$out/host.out" "$log"
            exit 1
        fi
        seeded_report "$log" "$out/host.out" "$out/collected.log"
        exit 0
    fi

    local end=$(( $(date +%s) + seconds )) seed=$first faults=0 batches=0 list keep
    mkdir -p "$out/faults" "$out/run"
    local collected="$out/collected.log"
    : > "$collected"
    while [ "$(date +%s)" -lt $end ]; do
        list=$(seq "$seed" $((seed + batch - 1)))
        rm -f "$out/run/"*
        local log="$out/run/$log_name"
        : > "$log"
        # shellcheck disable=SC2086
        mapfile -t wrappers < <(write_wrappers "$out/run" "$log" $list)
        run_host "$out/run/host.out" "${wrappers[@]}"
        status=$?
        if declare -F collect > /dev/null; then collect "$log" "$out/run/host.out" >> "$collected"; fi
        if seeded_failed $status "$out/run/host.out" ${#wrappers[@]}; then
            faults=$((faults + 1))
            keep="$out/faults/seeds-$seed-$((seed + batch - 1))"
            rm -rf "$keep"
            cp -r "$out/run" "$keep"
            { explain $status "$out/run/host.out" "$log"
              echo "$name: again with: bash $0 $host $out/again --seeds \"$(echo $list)\" $length_option $length"
            } | tee "$keep/summary.txt"
            echo "$name: kept in $keep"
        fi
        batches=$((batches + 1))
        seed=$((seed + batch))
    done
    if declare -F report > /dev/null; then report "$collected"; fi
    echo "$name: seeds $first to $((seed - 1)), $faults failing batch(es) of $batches"
    [ $faults -eq 0 ]
}
