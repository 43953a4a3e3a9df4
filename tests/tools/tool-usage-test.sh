#!/usr/bin/env bash
# tool-usage-test.sh PYTHON BINDINGS_PYTHON PROJECT_DIR TOOL...
# Every tool the README names, run in an empty folder. Asked for --help or -h: it exits with 0 and
# prints its usage on standard output (first). Given a dash-word that is none of its options (-help,
# --HELP, --help=x): it exits with 2, prints its usage on standard error (first) and nothing on
# standard output. Either way it leaves the folder empty (no file named "--help", no folder "-help/"
# made to write into). TOOL... are the built programs; the scripts are taken from PROJECT_DIR/tools/.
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

# Each argument, the status it ends with and the stream its usage goes to.
cases=("--help 0 output" "-h 0 output" "-help 2 error" "--HELP 2 error" "--help=x 2 error")

failures=0
for command in "${commands[@]}"; do
  for case in "${cases[@]}"; do
    read -r flag expected stream <<<"$case"
    dir=$scratch/run
    rm -rf "$dir" && mkdir "$dir"
    status=0
    # Word splitting of $command is wanted: an interpreter and its script.
    (cd "$dir" && $command $flag >"$scratch/output" 2>"$scratch/error") || status=$?
    left=$(ls -A "$dir")
    problem=""
    [ "$status" -eq "$expected" ] || problem="exit status $status, not $expected"
    head -n 1 "$scratch/$stream" | grep -qi '^usage:' || problem="${problem:+$problem; }no usage on standard $stream"
    if [ "$stream" = error ] && [ -s "$scratch/output" ]; then problem="${problem:+$problem; }standard output not empty"; fi
    [ -z "$left" ] || problem="${problem:+$problem; }left: $left"
    if [ -n "$problem" ]; then
      echo "tool-usage-test: $command $flag: $problem" >&2
      sed 's/^/  | /' "$scratch/output" "$scratch/error" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "tool-usage-test: passed"
