#!/usr/bin/env bash
# Instructions per script call on a physics joint, a physics world and a node, counted by callgrind
# in the loops of bench/physics_calls (physics_calls_bench.cpp) of one or two release trees:
#
#   bench/physics-call-instructions.sh RELEASE_DIR [OTHER_RELEASE_DIR]
#
# Each loop runs twice, over 2,000 and over 12,000 calls, collecting only inside the measured
# function; the difference over 10,000 calls is the count per call, the same on every run and every
# machine with the same compiler. "call" is the loop's count less the empty loop's: what the call
# itself costs. Given two trees (before, after), it prints both and the difference.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 RELEASE_DIR [OTHER_RELEASE_DIR]" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "$0: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
loops="loop node_setPosition world_setGravity joint_setMin joint_setStiffness joint_setMaxForce"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Collected instructions of one run: the "totals:" line of callgrind's output file.
count() { # program loop calls
    local out="$scratch/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=physicsCallsMeasuredLoop \
        --callgrind-out-file="$out" "$1" --only "$2" --calls "$3" > /dev/null 2>&1 || {
        echo "$0: $1 --only $2 failed" >&2
        exit 1
    }
    awk '/^totals:/ { print $2 }' "$out"
}

per_call() { # program loop
    local a b
    a=$(count "$1" "$2" 2000)
    b=$(count "$1" "$2" 12000)
    echo $(((b - a) / 10000))
}

measure() { # dir -> "loop=N name=N ..." in $scratch/<n>
    local program="$1/bench/physics_calls"
    [ -x "$program" ] || { echo "$0: no $program (build the release tree's physics_calls)" >&2; exit 2; }
    local name
    for name in $loops; do echo "$name $(per_call "$program" "$name")"; done
}

measure "$1" > "$scratch/first"
if [ $# -ge 2 ]; then measure "$2" > "$scratch/second"; fi
awk -v two=$# -v first="$1" -v second="${2:-}" '
    FNR == 1 { file++ }
    file == 1 { a[$1] = $2; order[++n] = $1 }
    file == 2 { b[$1] = $2 }
    END {
        if (two < 2) {
            printf "%-20s %12s %8s\n", "instructions", "per loop", "call"
            for (i = 1; i <= n; i++) { k = order[i]; printf "%-20s %12d %8d\n", k, a[k], a[k] - a["loop"] }
        } else {
            printf "before: %s\nafter:  %s\n", first, second
            printf "%-20s %10s %10s %8s\n", "call instructions", "before", "after", "change"
            for (i = 1; i <= n; i++) {
                k = order[i]; if (k == "loop") continue
                x = a[k] - a["loop"]; y = b[k] - b["loop"]
                printf "%-20s %10d %10d %+8d\n", k, x, y, y - x
            }
            printf "%-20s %10d %10d %+8d\n", "(empty loop)", a["loop"], b["loop"], b["loop"] - a["loop"]
        }
    }' "$scratch/first" ${2:+"$scratch/second"}
