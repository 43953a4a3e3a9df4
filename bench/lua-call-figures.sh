#!/bin/sh
# The two figures of a script-to-engine call, from a build's bench/bolt_bench_lua_calls, on one line:
#
#   lua_calls setPosition_ns=<ns per node:setPosition(x, y)> setColor_table_ns=<ns per node:setColor(t)>
#
#   bench/lua-call-figures.sh PROGRAM [benchmark flags...]
# Each figure is the benchmark's ns_per_call (the script loop's own cost included).
set -eu
[ $# -ge 1 ] && [ -x "$1" ] || { echo "usage: $0 PROGRAM [benchmark flags...]" >&2; exit 2; }
program=$1
shift
"$program" --benchmark_filter='^BM_ScriptCalls(SetPosition|SetColorFromTable)$' "$@" 2>/dev/null | awk '
    /ns_per_call=/ {
        for (i = 1; i <= NF; i++) if ($i ~ /^ns_per_call=/) { split($i, kv, "="); figure[$1] = kv[2] }
    }
    END {
        position = ("BM_ScriptCallsSetPosition" in figure) ? figure["BM_ScriptCallsSetPosition"] : "n/a"
        color = ("BM_ScriptCallsSetColorFromTable" in figure) ? figure["BM_ScriptCallsSetColorFromTable"] : "n/a"
        printf "lua_calls setPosition_ns=%s setColor_table_ns=%s\n", position, color
    }'
