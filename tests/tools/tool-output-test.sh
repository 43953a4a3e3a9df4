#!/usr/bin/env bash
# tool-output-test.sh PYTHON PROJECT_DIR SLB_CONVERT BJSON_WRITE MODEL_WRITE BITMAP_FONT ARMATURE_SHEET
#                     DEMO_MODEL DEMO_PARTICLE SCORES_SCREEN BTBI_SAMPLE
# Every tool that writes files, given an output folder that does not exist yet (as the README's
# example paths are in a fresh copy of bundle/): it makes the folder, writes its files there and
# says nothing on standard error. Given one that cannot be made (a file is in its place): status 1
# and one line on standard error that names the tool, the folder and the reason; nothing on
# standard output.
set -uo pipefail
python=$1 project=$2 slb_convert=$3 bjson_write=$4 model_write=$5 bitmap_font=$6 armature_sheet=$7
demo_model=$8 demo_particle=$9 scores_screen=${10} btbi_sample=${11}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Inputs of our own: the demo's layout project, a JSON document and the fuzz seed font.
mkdir "$scratch/in"
echo '{"name": "panel", "children": []}' > "$scratch/in/panel.json"
"$python" "$project/tools/make-fuzz-font.py" "$scratch/in/font.ttf" || exit 1

# Each: the tool's name as it says it, the command (@ stands for the output folder) and the files it
# writes there.
cases=(
  "bolt-slb-convert|$slb_convert $project/bundle/layouts/settings.sld @/settings.slb|settings.slb"
  "bolt-bjson-write|$bjson_write $scratch/in/panel.json @/panel.slb|panel.slb"
  "bolt-model-write|$model_write @|cube.c3b cube.c3t cube.obj cube.mtl arm.c3b two_meshes.c3t"
  "bolt-model-write|$model_write --seeds @|c3b_model/cube.c3b c3b_model/arm_02.c3b c3t_model/arm.c3t obj_model/cube.obj"
  "make-bitmap-font|$bitmap_font $scratch/in/font.ttf 16 @ score|score.fnt score.png"
  "make-armature-sheet|$armature_sheet @ robot|robot.png robot.plist"
  "make-demo-model|$demo_model @ gem|gem.c3b gem.png"
  "make-demo-particle|$demo_particle @ droplet|droplet.png"
  "make-scores-screen|$scores_screen @ scores|scores.btbi"
  "make-btbi-sample|$btbi_sample @/sample.btbi|sample.btbi"
  "make-skeleton-page.py|$python $project/tools/make-skeleton-page.py @/walker.png|walker.png"
  "make-fuzz-font.py|$python $project/tools/make-fuzz-font.py @/seed.ttf|seed.ttf"
)

failures=0
fail() {
  echo "tool-output-test: $*" >&2
  sed 's/^/  | /' "$scratch/output" "$scratch/error" >&2
  failures=$((failures + 1))
}
for case in "${cases[@]}"; do
  IFS='|' read -r tool command files <<<"$case"
  rm -rf "$scratch/run" && mkdir "$scratch/run"

  out=$scratch/run/new/deeper
  status=0
  # Word splitting of the command is wanted: a program (or an interpreter and its script) and its arguments.
  ${command//@/$out} >"$scratch/output" 2>"$scratch/error" || status=$?
  [ "$status" -eq 0 ] || fail "$tool into a new folder: status $status"
  [ -s "$scratch/error" ] && fail "$tool into a new folder: said something on standard error"
  for file in $files; do
    [ -s "$out/$file" ] || fail "$tool into a new folder: $file not written"
  done

  touch "$scratch/run/blocked"
  out=$scratch/run/blocked/inner
  status=0
  ${command//@/$out} >"$scratch/output" 2>"$scratch/error" || status=$?
  [ "$status" -eq 1 ] || fail "$tool into a folder that cannot be made: status $status, not 1"
  [ -s "$scratch/output" ] && fail "$tool into a folder that cannot be made: wrote on standard output"
  [ "$(wc -l <"$scratch/error")" -eq 1 ] || fail "$tool into a folder that cannot be made: not one line"
  grep -q "$tool: .*$scratch/run/blocked.*: Not a directory\$" "$scratch/error" ||
    fail "$tool into a folder that cannot be made: the line names not the tool, the place or the reason"
done
[ "$failures" -eq 0 ] || exit 1
echo "tool-output-test: passed"
