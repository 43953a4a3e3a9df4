#!/bin/sh
# The sprite benchmark's comparison table: runs builds of bench/sprites in turn (each build with
# the batch node, then each without, and again) at each sprite count, RUNS times each, and prints one
# table row per build, count and mode with the median over the runs of each figure (for frame time:
# the median of the runs' medians). Memory per sprite is measured against runs of the same build
# and mode with 1 sprite (the first sprite drawn brings the driver's fixed costs, such as compiled
# shaders): (VmHWM at N - VmHWM at 1) / (N - 1), and the same for the C heap in use.
#
#   bench/run-sprite-table.sh [--runs N] [--frames M] [--counts "1000 5000"] [--batch "on off"] NAME=PROGRAM...
#
# e.g. bench/run-sprite-table.sh before=/tmp/before-rel/bench/sprites after=build/release/bench/sprites
# Defaults: 3 runs, 300 frames, counts 1000 5000 20000 50000, both modes. The raw lines go to
# $SPRITE_TABLE_LOG (default: sprite-table.log in the current folder). The scripted scene
# (bench/lua_sprites) takes the same flags; its rows add the main thread's CPU time per sprite, the
# split of that time into script, glue and engine, and the interpreter's memory per sprite (lua_kb,
# against its run with 1 sprite). Figures a program does not print show as nan.
set -eu

usage() {
    echo "usage: $0 [--runs N] [--frames M] [--counts \"N...\"] [--batch \"on off\"] NAME=PROGRAM..." >&2
    exit 2
}

runs=3
frames=300
counts="1000 5000 20000 50000"
modes="on off"
while [ $# -gt 0 ]; do
    case $1 in
    --batch) [ $# -ge 2 ] || usage; modes=$2; shift 2 ;;
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --frames) [ $# -ge 2 ] || usage; frames=$2; shift 2 ;;
    --counts) [ $# -ge 2 ] || usage; counts=$2; shift 2 ;;
    --*) usage ;;
    *) break ;;
    esac
done
[ $# -ge 1 ] || usage
for batch in $modes; do
    case $batch in on | off) ;; *) usage ;; esac
done
for build in "$@"; do
    name=${build%%=*}
    program=${build#*=}
    case $name in "" | *[!A-Za-z0-9_-]*) usage ;; esac
    if [ "$name" = "$build" ] || [ ! -x "$program" ]; then
        echo "$0: $build: not NAME=PROGRAM with PROGRAM a program" >&2
        exit 2
    fi
done
log=${SPRITE_TABLE_LOG:-sprite-table.log}

: >"$log"
# Both modes and every build take turns within each run, so a change in the machine's load over
# the sitting falls on all of them alike.
for count in 1 $counts; do
    run=1
    while [ "$run" -le "$runs" ]; do
        for batch in $modes; do
            for build in "$@"; do
                line=$("${build#*=}" --count "$count" --frames "$frames" --batch "$batch")
                echo "${build%%=*} $line" | tee -a "$log" >&2
            done
        done
        run=$((run + 1))
    done
done

order=""
for build in "$@"; do order="$order ${build%%=*}"; done
python3 - "$log" $order <<'EOF'
import statistics
import sys

rows = {}
for line in open(sys.argv[1]):
    fields = line.split()
    name, values = fields[0], dict(f.split("=", 1) for f in fields[2:])
    rows.setdefault((name, values["batch"], int(values["count"])), []).append(values)
names = sys.argv[2:]


def median(runs, field):
    numbers = [float(r[field]) for r in runs if r.get(field, "n/a") != "n/a"]
    return statistics.median(numbers) if numbers else float("nan")


def per_sprite(runs, base, field, count):
    if not base:
        return float("nan")
    return (median(runs, field) - median(base, field)) * 1024 / (count - 1)


print("| build | batch | sprites | median ms | mean ms | update ms | submit ms | GL wait ms | main CPU ms "
      "| CPU us/sprite | script ms | glue ms | engine ms "
      "| draw calls | new/frame | engine malloc/frame | malloc/frame | minflt/frame | main-thread minflt/frame "
      "| peak MB | peak B/sprite | heap B/sprite | Lua B/sprite |")
print("|" + "---|" * 23)
for batch in ("on", "off"):
    for count in sorted({k[2] for k in rows if k[2] > 1}):
        for name in names:
            runs = rows.get((name, batch, count))
            if not runs:
                continue
            base = rows.get((name, batch, 1))
            cells = [name, batch, str(count)]
            cells += [f"{median(runs, f):.2f}" for f in ("median_ms", "frame_ms", "update_ms", "submit_ms",
                                                          "gl_wait_ms", "main_cpu_ms")]
            cells.append(f"{median(runs, 'main_cpu_ms') * 1000 / count:.3f}")
            cells += [f"{median(runs, f):.2f}" for f in ("script_ms", "glue_ms", "engine_ms")]
            cells.append(f"{median(runs, 'draw_calls'):.0f}")
            cells += [f"{median(runs, f):.2f}" for f in ("new_per_frame", "engine_malloc_per_frame",
                                                          "malloc_per_frame")]
            cells += [f"{median(runs, f):.1f}" for f in ("minflt_per_frame", "main_minflt_per_frame")]
            cells.append(f"{median(runs, 'peak_kb') / 1024:.1f}")
            cells.append(f"{per_sprite(runs, base, 'peak_kb', count):.0f}")
            cells.append(f"{per_sprite(runs, base, 'heap_kb', count):.0f}")
            cells.append(f"{per_sprite(runs, base, 'lua_kb', count):.0f}")
            print("| " + " | ".join(cells) + " |")
EOF
