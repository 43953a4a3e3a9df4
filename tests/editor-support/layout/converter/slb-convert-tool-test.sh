#!/usr/bin/env bash
# slb-convert-tool-test.sh TOOL
# Runs the layout converter program on a project written here: it writes a layout file that holds
# the project's names, and fails with a message and no file on wrong use or a project without content.
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() { echo "slb-convert-tool-test: $*" >&2; exit 1; }

cat >"$dir/scene.sld" <<'XML'
<GameFile>
  <PropertyGroup Name="scene" Type="Layer" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="20" Speed="1.0">
        <Timeline ActionTag="11" Property="FrameEvent"><EventFrame FrameIndex="3" Value="toolEventName"/></Timeline>
      </Animation>
      <ObjectData Name="Layer" ctype="GameLayerObjectData">
        <Children>
          <AbstractNodeData Name="child" ctype="SpriteObjectData" CustomClassName="toolCustomClass"/>
          <AbstractNodeData Name="label" ctype="TextObjectData" LabelText="toolLabelText"/>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
XML
"$tool" "$dir/scene.sld" "$dir/scene.slb" || fail "conversion of a good project failed"
[ -s "$dir/scene.slb" ] || fail "no layout file written"
# toolLabelText is written by the text's reader, which the program finds by its class name.
for name in toolEventName toolCustomClass FrameEvent 3.10.0.0 toolLabelText; do
  grep -q "$name" "$dir/scene.slb" || fail "the layout file lacks $name"
done

echo '<GameFile><PropertyGroup Version="1"/></GameFile>' >"$dir/empty.sld"
check_refused() {
  local expected=$1 out=$2
  shift 2
  local status=0
  "$tool" "$@" 2>"$dir/err" || status=$?
  [ "$status" -eq "$expected" ] || fail "exit status $status instead of $expected for: $*"
  [ -s "$dir/err" ] || fail "no message for: $*"
  [ -z "$out" ] || [ ! -e "$out" ] || fail "$out written for: $*"
}
check_refused 2 ""
check_refused 2 "" "$dir/scene.sld"
check_refused 1 "$dir/missing.slb" "$dir/missing.sld" "$dir/missing.slb"
check_refused 1 "$dir/empty.slb" "$dir/empty.sld" "$dir/empty.slb"

# A misspelt widget kind converts, with a warning naming the file, the line and the node; an end tag
# misspelt is an error naming the file and the line of the element it should end.
sed 's/SpriteObjectData/SpritObjectData/' "$dir/scene.sld" >"$dir/typo.sld"
"$tool" "$dir/typo.sld" "$dir/typo.slb" 2>"$dir/err" || fail "a project with an unknown kind was refused"
grep -qF "warning: SldToSlbConverter: $dir/typo.sld:10: node \"child\" has the unknown kind \"SpritObjectData\"" \
  "$dir/err" || fail "no warning naming the unknown kind's file, line and node: $(cat "$dir/err")"
[ "$(wc -l <"$dir/err")" -eq 1 ] || fail "more than one line for one unknown kind: $(cat "$dir/err")"
# Every attribute and element the converter does not read is a warning naming the file, the line and
# the name (a project written by hand reads a misspelt name as absent), with the name it most likely
# meant; the project converts.
sed -e 's/CustomClassName=/CustomClasName=/' \
  -e 's#LabelText="toolLabelText"/>#LabelText="toolLabelText"><Positon X="1" Y="2"/></AbstractNodeData>#' \
  "$dir/scene.sld" >"$dir/names.sld"
"$tool" "$dir/names.sld" "$dir/names.slb" 2>"$dir/err" || fail "a project with unknown names was refused"
[ -s "$dir/names.slb" ] || fail "no layout file written for a project with unknown names"
cat >"$dir/expected" <<EOF
warning: SldToSlbConverter: $dir/names.sld:10: unknown attribute "CustomClasName" in node "child" (did you mean "CustomClassName"?); the converter does not read it
warning: SldToSlbConverter: $dir/names.sld:11: unknown element "Positon" in node "label" (did you mean "Position"?); the converter does not read it
EOF
diff "$dir/expected" "$dir/err" >&2 || fail "not one warning for each unknown name"
sed 's#</Children>#</Childrn>#' "$dir/scene.sld" >"$dir/broken.sld"
check_refused 1 "$dir/broken.slb" "$dir/broken.sld" "$dir/broken.slb"
grep -qF "error: bolt-slb-convert: $dir/broken.sld:9: not well-formed XML" "$dir/err" ||
  fail "the error does not name the file and the line: $(cat "$dir/err")"
echo "slb-convert-tool-test: passed"
