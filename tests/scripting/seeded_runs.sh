# What the runners of the seeded random tests share (sourced by script_api/run-script-api.sh and
# scene_model/run-scene-model.sh): their command line and the two ways of running.
#
#   RUNNER HOST OUT_DIR --seeds "1 2 3" [--LENGTH N]
#       the given seeds, one after another in one host process (what `make test` runs); fails
#       when a seed fails, saying why.
#   RUNNER HOST OUT_DIR --seconds S [--first-seed N] [--LENGTH N] [--batch B]
#       new seeds from N on, B to a process, until S seconds have passed (the make targets). A
#       failing batch keeps its log and output in OUT_DIR/faults/ with the command that replays
#       it, and the run goes on; exits non-zero when any batch failed. The last line counts the
#       seeds run and those that failed, whatever the runner's report says of them.
#
# The runner sets `name` (its messages start with it), `log_name` (the step log's file name),
# `length_option` and `length` (the option of a seed's size, --calls or --frames, and its default)
# and defines, before calling `seeded_parse "$@"` and then `seeded_main`:
#   write_wrappers DIR LOG SEEDS...   a wrapper script per seed in DIR, their paths on stdout
#   run_host OUTPUT WRAPPERS...       runs the host on them, its output to OUTPUT; answers its status
#                                     (seeded_run_host does it as `make test` would)
#   explain STATUS OUTPUT LOG         says why a batch failed
#   collect LOG OUTPUT                (optional) the lines of a run worth keeping for report
#   report COLLECTED                  (optional) sums up those lines at the end
#   runner_option OPTION VALUE        (optional) takes an option of its own; answers 0 when it did
#   failing_seeds OUTPUT LOG          (optional) the seeds of a failed run to replay (else all)
# and may set `also_failed` (a grep pattern of more lines that fail a run) and `replay_options`
# (what a replay command needs besides the seeds and the length).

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
            *)
                if [ $# -ge 2 ] && declare -F runner_option > /dev/null && runner_option "$1" "$2"; then
                    shift 2
                else
                    echo "$name: unknown option $1" >&2
                    exit 2
                fi ;;
        esac
    done
    [ -x "$host" ] || { echo "$name: no test host at $host" >&2; exit 2; }
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
}

# Runs the host on the wrappers, its output to the given file, with the sanitizer options `make test`
# sets (unless the caller set its own) and its memory capped, so that a script making the engine
# allocate without bound is a reported fault and not a machine out of memory; in a home and
# Documents folder of its own under OUT_DIR; `host_prefix` (an array, empty by default) goes before
# the host (a sandbox). Answers the host's status.
seeded_run_host() { # output wrappers...
    local output=$1
    shift
    local home="$out/home"
    rm -rf "$home"
    mkdir -p "$home/cwd" "$home/docs"
    local environment=(
        "ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}:allocator_may_return_null=1:hard_rss_limit_mb=3000"
        "UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
        "LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../../lsan.supp}"
        "HOME=$home" "XDG_DATA_HOME=$home/docs" "MIRBOLT_DOCUMENTS=$home/docs/")
    (cd "$home/cwd" && env "${environment[@]}" timeout -k 10 "$timeout_s" ${host_prefix[@]+"${host_prefix[@]}"} "$host" "$@") \
        > "$output" 2>&1
}

# Whether a host run failed: a non-zero status, a script that did not pass, or a sanitizer report.
seeded_failed() { # status output count
    [ "$1" -ne 0 ] || ! grep -q "of $3 Lua test scripts passed" "$2" ||
        grep -qa "^FAIL \|runtime error:\|ERROR: AddressSanitizer\|ERROR: LeakSanitizer${also_failed:+\|$also_failed}" "$2"
}

# The command that replays the seeds of a failed run.
seeded_replay() { # output log seeds...
    local output=$1 log=$2 seeds
    shift 2
    seeds=$(declare -F failing_seeds > /dev/null && failing_seeds "$output" "$log")
    echo "bash $0 $host $out/again --seeds \"${seeds:-$*}\" $length_option $length${replay_options:+ $replay_options}"
}

seeded_report() { # log output collected
    declare -F collect > /dev/null || return 0
    collect "$1" "$2" > "$3"
    if declare -F report > /dev/null; then report "$3"; fi
}

# Adds a batch's seeds to the counts of seeds run and failed: those the host named as passed or
# failed, and the one it was running when it died or hung (those after it never ran).
seeded_count() { # output wrappers
    local results failed
    results=$(grep -ac '^PASS \|^FAIL ' "$1")
    failed=$(grep -ac '^FAIL ' "$1")
    if [ "$results" -lt "$2" ]; then
        results=$((results + 1)) failed=$((failed + 1))
    fi
    seeds_run=$((seeds_run + results)) seeds_failed=$((seeds_failed + failed))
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
            # shellcheck disable=SC2086
            echo "$name: again with: $(seeded_replay "$out/host.out" "$log" $seeds)"
            exit 1
        fi
        seeded_report "$log" "$out/host.out" "$out/collected.log"
        exit 0
    fi

    local end=$(( $(date +%s) + seconds )) seed=$first faults=0 batches=0 list keep
    seeds_run=0 seeds_failed=0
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
        seeded_count "$out/run/host.out" ${#wrappers[@]}
        if declare -F collect > /dev/null; then collect "$log" "$out/run/host.out" >> "$collected"; fi
        if seeded_failed $status "$out/run/host.out" ${#wrappers[@]}; then
            faults=$((faults + 1))
            keep="$out/faults/seeds-$seed-$((seed + batch - 1))"
            rm -rf "$keep"
            cp -r "$out/run" "$keep"
            # shellcheck disable=SC2086
            { explain $status "$out/run/host.out" "$keep/$log_name"
              echo "$name: again with: $(seeded_replay "$out/run/host.out" "$keep/$log_name" $list)"
            } | tee "$keep/summary.txt"
            echo "$name: kept in $keep"
        fi
        batches=$((batches + 1))
        seed=$((seed + batch))
    done
    if declare -F report > /dev/null; then report "$collected"; fi
    echo "$name: seeds $first to $((seed - 1)): $seeds_run run, $seeds_failed failed; $faults failing batch(es) of $batches"
    [ $faults -eq 0 ]
}
