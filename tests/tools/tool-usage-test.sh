#!/usr/bin/env bash
# tool-usage-test.sh PYTHON BINDINGS_PYTHON PROJECT_DIR TOOL...
# Every tool the README names, asked for --help and for -h in an empty folder: it exits with 0, prints
# its usage on standard output (first) and leaves the folder empty (no file named "--help", no folder
# "--help/" made to write into). TOOL... are the built programs; the scripts are taken from
# PROJECT_DIR/tools/.
set -uo pipefail
python=$1 bindings_python=$2 project=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

commands=()
for tool in "$@"; do commands+=("$tool"); done
commands+=("$python $project/tools/make-skeleton-page.py"
           "$python $project/tools/make-fuzz-font.py"
           "$python $project/tools/check-layering.py"
           "bash $project/tools/install-deps.sh"
           "$bindings_python $project/tools/bindings-generator/generate_bindings.py")

failures=0
for command in "${commands[@]}"; do
  for flag in --help -h; do
    dir=$scratch/run
    rm -rf "$dir" && mkdir "$dir"
    status=0
    # Word splitting of $command is wanted: an interpreter and its script.
    (cd "$dir" && $command $flag >"$scratch/out" 2>"$scratch/err") || status=$?
    left=$(ls -A "$dir")
    problem=""
    [ "$status" -eq 0 ] || problem="exit status $status"
    head -n 1 "$scratch/out" | grep -qi '^usage:' || problem="${problem:+$problem; }no usage on standard output"
    [ -z "$left" ] || problem="${problem:+$problem; }left: $left"
    if [ -n "$problem" ]; then
      echo "tool-usage-test: $command $flag: $problem" >&2
      sed 's/^/  | /' "$scratch/out" "$scratch/err" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "tool-usage-test: passed"
