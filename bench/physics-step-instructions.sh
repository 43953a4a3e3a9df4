#!/usr/bin/env bash
# Instructions per physics step of a level of 5,000 static tiles under 50 balls, counted by
# callgrind in bench/physics_world (physics_world_bench.cpp) of one or two release trees:
#
#   bench/physics-step-instructions.sh RELEASE_DIR [OTHER_RELEASE_DIR]
#
# The level is stepped twice, 100 and 600 steps after the same warm-up, collecting only inside the
# measured function; the difference over 500 steps is the count per step, the same on every run and
# every machine with the same compiler and Chipmunk. Given two trees (before, after), it prints both
# and the change.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 RELEASE_DIR [OTHER_RELEASE_DIR]" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "$0: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Collected instructions of one run: the "totals:" line of callgrind's output file.
count() { # program steps
    local out="$scratch/callgrind.out"
    valgrind --tool=callgrind --collect-atstart=no --toggle-collect=physicsWorldMeasuredSteps \
        --callgrind-out-file="$out" "$1" --tile-steps "$2" > /dev/null 2>&1 || {
        echo "$0: $1 --tile-steps $2 failed" >&2
        exit 1
    }
    awk '/^totals:/ { print $2 }' "$out"
}

per_step() { # dir
    local program="$1/bench/physics_world"
    [ -x "$program" ] || { echo "$0: no $program (build the release tree's physics_world)" >&2; exit 2; }
    local a b
    a=$(count "$program" 100)
    b=$(count "$program" 600)
    echo $(((b - a) / 500))
}

first=$(per_step "$1")
if [ $# -lt 2 ]; then
    printf "instructions per step (5,000 static tiles, 50 balls): %d\n" "$first"
    exit 0
fi
second=$(per_step "$2")
awk -v a="$first" -v b="$second" -v first="$1" -v second="$2" 'BEGIN {
    printf "before: %s\nafter:  %s\n", first, second
    printf "instructions per step (5,000 static tiles, 50 balls): %d before, %d after, %+d (%+.2f %%)\n",
        a, b, b - a, (b - a) * 100 / a
}'
