#!/bin/sh
# The script path's before/after table, from two release builds (with benchmarks) of the client:
# each build's script-to-engine call figures (bench/lua-call-figures.sh over bench/bolt_bench_lua_calls:
# node:setPosition(x, y) and node:setColor(table), ns per call), then the scripted sprite scene
# (bench/lua_sprites, batch nodes on) of each build and the native scene (bench/sprites) of the
# second, through bench/run-sprite-table.sh: median frame time, main-thread CPU per sprite and its
# split, memory per sprite. Builds take turns (before, after, before, after...) RUNS times, all
# pinned with taskset to the same CPUs; every figure is the median over the runs.
#
#   bench/run-lua-table.sh [--runs N] [--frames M] [--counts "1000 5000"] [--cpus LIST] BEFORE_DIR AFTER_DIR
#
# e.g. bench/run-lua-table.sh /work/wt/luaspeed-base/build/release build/release
# Defaults: 3 runs, 300 frames, counts 1000 5000 20000 50000, CPUs 0-3. A build that lacks a
# figure (an older bench program) shows n/a or nan for it. The raw lines go to $LUA_TABLE_LOG
# (default: lua-table.log) and $SPRITE_TABLE_LOG (default: sprite-table.log) in the current folder.
set -eu

usage() {
    echo "usage: $0 [--runs N] [--frames M] [--counts \"N...\"] [--cpus LIST] BEFORE_DIR AFTER_DIR" >&2
    exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
runs=3
frames=300
counts="1000 5000 20000 50000"
cpus=0-3
while [ $# -gt 0 ]; do
    case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --frames) [ $# -ge 2 ] || usage; frames=$2; shift 2 ;;
    --counts) [ $# -ge 2 ] || usage; counts=$2; shift 2 ;;
    --cpus) [ $# -ge 2 ] || usage; cpus=$2; shift 2 ;;
    --*) usage ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || usage
before=$1
after=$2
for dir in "$before" "$after"; do
    for program in bench/bolt_bench_lua_calls bench/lua_sprites; do
        if [ ! -x "$dir/$program" ]; then
            echo "$0: $dir/$program: missing (a release build with benchmarks?)" >&2
            exit 2
        fi
    done
done
[ -x "$after/bench/sprites" ] || { echo "$0: $after/bench/sprites: missing" >&2; exit 2; }
log=${LUA_TABLE_LOG:-lua-table.log}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), CPUs $cpus" >&2
: >"$log"
run=1
while [ "$run" -le "$runs" ]; do
    for build in before after; do
        if [ "$build" = before ]; then dir=$before; else dir=$after; fi
        line=$(taskset -c "$cpus" "$here/lua-call-figures.sh" "$dir/bench/bolt_bench_lua_calls")
        echo "$build $line" | tee -a "$log" >&2
    done
    run=$((run + 1))
done

python3 - "$log" <<'PY'
import statistics
import sys

figures = {}
for line in open(sys.argv[1]):
    fields = line.split()
    for field in fields[2:]:
        key, value = field.split("=", 1)
        if value != "n/a":
            figures.setdefault((fields[0], key), []).append(float(value))


def cell(build, key):
    values = figures.get((build, key))
    return f"{statistics.median(values):.1f}" if values else "n/a"


print("| build | setPosition(x, y) ns | setColor(table) ns |")
print("|---|---|---|")
for build in ("before", "after"):
    print(f"| {build} | {cell(build, 'setPosition_ns')} | {cell(build, 'setColor_table_ns')} |")
print()
PY

taskset -c "$cpus" "$here/run-sprite-table.sh" --runs "$runs" --frames "$frames" --counts "$counts" --batch on \
    "before=$before/bench/lua_sprites" "after=$after/bench/lua_sprites" "native=$after/bench/sprites"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
