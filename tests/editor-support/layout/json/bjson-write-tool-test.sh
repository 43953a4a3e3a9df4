#!/usr/bin/env bash
# bjson-write-tool-test.sh TOOL
# Runs the binary-JSON writer program on documents written here: a layout becomes a file holding its
# texts (plain, or with a compressed body); wrong use, a document that does not parse and one the
# format cannot hold fail with a message and leave no file.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() { echo "bjson-write-tool-test: $*" >&2; exit 1; }
field() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }

cat >"$dir/layout.json" <<'JSON'
{"classname": "Panel", "options": {"name": "toolPanelName", "width": 480, "visible": true},
 "children": [{"classname": "Button", "options": {"text": "toolButtonText"}, "children": []}]}
JSON
"$tool" "$dir/layout.json" "$dir/plain.bjson" || fail "a good document was not written"
for text in toolPanelName toolButtonText classname children 480; do
  grep -q "$text" "$dir/plain.bjson" || fail "the file lacks $text"
done
[ "$(field "$dir/plain.bjson" 68)" -eq 0 ] || fail "a plain file states a compressed size"
body=$(field "$dir/plain.bjson" 64)
[ "$(stat -c %s "$dir/plain.bjson")" -eq $((88 + body)) ] || fail "the plain file is not its header and body"

"$tool" "$dir/layout.json" "$dir/packed.bjson" --compress || fail "a good document was not compressed"
[ "$(field "$dir/packed.bjson" 64)" -eq "$body" ] || fail "the compressed file states another body size"
packed=$(field "$dir/packed.bjson" 68)
[ "$packed" -gt 0 ] || fail "the compressed file states no compressed size"
[ "$(stat -c %s "$dir/packed.bjson")" -eq $((88 + packed)) ] || fail "the compressed file is not its header and stream"

printf '{"a": [1, 2,]}' >"$dir/broken.json"
printf '[%s1]' "$(printf '1,%.0s' $(seq 255))" >"$dir/wide.json"
check_refused() {
  local expected=$1 out=$2 message=$3
  shift 3
  local status=0
  "$tool" "$@" 2>"$dir/err" || status=$?
  [ "$status" -eq "$expected" ] || fail "exit status $status instead of $expected for: $*"
  grep -q -- "$message" "$dir/err" || fail "no message '$message' for: $* ($(cat "$dir/err"))"
  [ -z "$out" ] || [ ! -e "$out" ] || fail "$out written for: $*"
}
check_refused 2 "" usage
check_refused 2 "$dir/x.bjson" usage "$dir/layout.json" "$dir/x.bjson" --zip
check_refused 1 "$dir/missing.bjson" "cannot read" "$dir/missing.json" "$dir/missing.bjson"
check_refused 1 "$dir/broken.bjson" "offset" "$dir/broken.json" "$dir/broken.bjson"
check_refused 1 "$dir/wide.bjson" "at most 255" "$dir/wide.json" "$dir/wide.bjson"
echo "bjson-write-tool-test: passed"
