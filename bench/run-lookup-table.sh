#!/bin/sh
# Name lookups through the script binding on two release builds of the client
# (bench/lua/lookups_bench.lua): the builds take turns RUNS times, pinned to one CPU, and the table
# gives each case's median time per lookup on each and the ratio after/before.
#
#   bench/run-lookup-table.sh [--runs N] [--cpu C] BEFORE_DIR AFTER_DIR
#
# e.g. bench/run-lookup-table.sh /work/old/build/release build/release. LOOKUP_SCENES (e.g.
# "small same") limits the scenes.
set -eu

usage() {
    echo "usage: $0 [--runs N] [--cpu C] BEFORE_DIR AFTER_DIR" >&2
    exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
runs=3
cpu=1
while [ $# -gt 0 ]; do
    case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --cpu) [ $# -ge 2 ] || usage; cpu=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -eq 2 ] || usage
before=$1/runtime-src/mirbolt
after=$2/runtime-src/mirbolt
for client in "$before" "$after"; do
    [ -x "$client" ] || { echo "no client at $client (build it first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bundle/src/ignore_update"
echo "dofile('$here/lua/lookups_bench.lua')" >"$work/bundle/src/ignore_update/main.lua"

run=1
while [ "$run" -le "$runs" ]; do
    for side in before after; do
        if [ "$side" = before ]; then client=$before; else client=$after; fi
        rm -rf "$work/documents"
        taskset -c "$cpu" "$client" --frames 2 --bundle="$work/bundle" --documents="$work/documents" \
            >"$work/log" 2>&1 || { echo "the $side client failed:" >&2; tail -5 "$work/log" >&2; exit 1; }
        grep -a '^\[LUA-print\]' "$work/log" | sed "s/^\[LUA-print\] /$side	/" >>"$work/table"
    done
    run=$((run + 1))
done

python3 - "$work/table" <<'PY'
import collections, statistics, sys
times = collections.defaultdict(lambda: collections.defaultdict(list))
offered = {}
order = []
for line in open(sys.argv[1]):
    side, case, us, got = line.rstrip("\n").split("\t")
    if case not in times:
        order.append(case)
    times[case][side].append(float(us))
    offered[(case, side)] = got
print(f"{'case':34} {'before us':>10} {'after us':>10} {'ratio':>6}  offered")
for case in order:
    b = statistics.median(times[case]["before"])
    a = statistics.median(times[case]["after"])
    same = offered.get((case, "before")) == offered.get((case, "after"))
    note = offered[(case, "after")] + ("" if same else f" (before: {offered.get((case, 'before'))})")
    print(f"{case:34} {b:10.3f} {a:10.3f} {a / b if b else float('nan'):6.2f}  {note}")
# A "first match" lookup that matched nothing times a whole walk under that name.
unmatched = [f"{case} ({side})" for case in order if case.endswith(" (first)")
             for side in ("before", "after") if offered.get((case, side)) != "1"]
if unmatched:
    sys.exit("first-match lookups that did not offer one node: " + ", ".join(unmatched))
PY
