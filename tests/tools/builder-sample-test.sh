#!/usr/bin/env bash
# builder-sample-test.sh MAKE_BTBI_SAMPLE CLIENT
# The file make-btbi-sample writes, loaded from a game script in the client as the README loads a
# builder file: bt.BTBProxy:create():createBTBReader():load(name). The screen comes with its three
# nodes, their outlets and the button's callback.
set -euo pipefail
tool=$1 client=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "builder-sample-test: $*" >&2; exit 1; }

mkdir -p "$dir/bundle/builder" "$dir/bundle/src/ignore_update"
"$tool" "$dir/bundle/builder/sample.btbi" || fail "the tool did not write the sample"
cat >"$dir/bundle/src/ignore_update/main.lua" <<'LUA'
local screen = bt.BTBProxy:create():createBTBReader():load('builder/sample.btbi')
if not screen then
    release_print('sample: nil')
    return
end
local kinds = {}
for _, child in ipairs(screen:getChildren()) do kinds[#kinds + 1] = tolua.type(child) end
local manager = screen:getUserObject()
release_print('sample: ' .. table.concat(kinds, ','))
release_print('outlets: ' .. table.concat(manager:getDocumentOutletNames(), ','))
release_print('callbacks: ' .. table.concat(manager:getDocumentCallbackNames(), ','))
LUA
out=$("$client" --bundle="$dir/bundle" --documents="$dir/docs" --frames 2 --screenshot "$dir/last.png" 2>&1) ||
  fail "the client failed: $out"
echo "$out" | grep -F '[LUA-print] sample:' || fail "the script did not run: $out"
echo "$out" | grep -qF '[LUA-print] sample: bt.Label,bt.ControlButton,bt.Node' || fail "the sample did not load as written: $out"
echo "$out" | grep -qF '[LUA-print] outlets: title,button,tableHolder' || fail "outlets: $out"
echo "$out" | grep -qF '[LUA-print] callbacks: onPress' || fail "callbacks: $out"
if echo "$out" | grep -qE 'no corresponding node loader|malformed'; then fail "the reader complained: $out"; fi
echo "builder-sample-test: passed"
