#!/usr/bin/env bash
# run-fuzzer.sh [--runs N --seed S | --seconds T] [--timeout T] FUZZER CORPUS_DIR
#
# Runs a libFuzzer program on its seed corpus, in one of two ways:
#   --runs N --seed S  replays the seeds in file-name order, then runs N inputs mutated from the
#                      fixed seed S: one commit runs the same inputs on every machine (`make test`).
#   --seconds T        explores for T seconds from a random seed (`make fuzz`); the default, 4 s.
# New inputs go to a scratch copy of the corpus, never into the source tree, and the fuzzer's
# temporary and writable folders are in that scratch folder too, removed at the end even after a
# crash, a signal or CTest's kill at its time-out. Fails when the fuzzer finds a crash, a leak or an
# input slower than the time-out (25 s by default); the input that did it is kept (in
# $FUZZ_CRASH_DIR, by default crashes/ beside the fuzzer), and its path and bytes are printed with
# the command that reproduces the failure (`FUZZER FILE` with the run's limits). It fails too when
# the fuzzer would leave inputs unchecked for leaks (a seed that, run again, ends every time with
# more allocations than frees, or libFuzzer giving leak checks up), or when a seed crashes, makes a
# sanitizer report, runs past the time-out or out of memory when it is run again. A fixed run that
# cannot start the fuzzer at fixed addresses (tools/fixed-addresses.sh) runs with a warning, or
# fails with FUZZ_REQUIRE_FIXED_ADDRESSES=1.
#
# Every run prints a digest of its libFuzzer trace (after each input kept: its number, the coverage
# and features so far, the corpus's count and size, the input's length and the mutations that made
# it): two runs of one commit with --runs give the same digest when they ran the same inputs, on any
# machine, from any checkout and whatever TMPDIR is (tools/check-fuzz-determinism.sh compares them).
# With FUZZ_TRACE_DIR set, the trace itself is kept there as <fuzzer>.trace. A fuzzer whose resident
# memory passes FUZZ_RSS_LIMIT_MB, a whole number of MiB (2048 by default), is ended and fails the
# run as out of memory; 0 means no limit, as libFuzzer's -rss_limit_mb=0 does, and any other value
# is refused. Neither FUZZ_CRASH_DIR nor FUZZ_TRACE_DIR may lie in the seed folder, nor anywhere in
# tests/fuzz/corpus: only reviewed seeds belong there (tools/check-fuzz-seeds.sh). A run by hand
# that should keep the inputs it finds gives the fuzzer a scratch folder first, as libFuzzer writes
# them into its first corpus folder: FUZZER -max_total_time=600 NEW_FOLDER tests/fuzz/corpus/NAME.
set -euo pipefail
# Lengths below are counted in bytes.
export LC_ALL=C
source "$(dirname "${BASH_SOURCE[0]}")/fixed-addresses.sh"
runs='' seed='' seconds=4 timeout=25
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "run-fuzzer: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ] || { [ -n "$runs" ] && [ -z "$seed" ]; }; then
  echo "usage: run-fuzzer.sh [--runs N --seed S | --seconds T] [--timeout T] FUZZER CORPUS_DIR" >&2
  exit 2
fi
fuzzer=$1 corpus=$2
name=$(basename "$fuzzer")
keep=${FUZZ_CRASH_DIR:-$(dirname "$fuzzer")/crashes}
if [ ! -x "$fuzzer" ]; then
  echo "run-fuzzer: no fuzzer program at $fuzzer" >&2
  exit 2
fi
# The memory limit, in MiB; 0 is none. Anything but a whole number is refused rather than
# turning the watch off (a comparison with "2G" fails, which ended the watch without a word).
rss_limit_mb=${FUZZ_RSS_LIMIT_MB:-2048}
if ! [[ $rss_limit_mb =~ ^[0-9]{1,9}$ ]]; then
  echo "run-fuzzer: FUZZ_RSS_LIMIT_MB must be a whole number of MiB (0 for no limit), not \"$rss_limit_mb\"" >&2
  exit 2
fi
rss_limit_mb=$((10#$rss_limit_mb))
# What the run writes outside its scratch folder must not land among reviewed seeds: a kept input
# or a trace there would be replayed, and committed, as a seed.
seed_root=$(realpath -m "$(dirname "${BASH_SOURCE[0]}")/../tests/fuzz/corpus")
seed_folder=$(realpath -m "$corpus")
for variable in FUZZ_CRASH_DIR FUZZ_TRACE_DIR; do
  [ -n "${!variable:-}" ] || continue
  place=$(realpath -m "${!variable}")
  for folder in "$seed_folder" "$seed_root"; do
    if [ "$place" = "$folder" ] || [ "${place#"$folder"/}" != "$place" ]; then
      echo "run-fuzzer: $variable (${!variable}) lies in the seed folder $folder: the run would write" \
        "its files among the seeds; give a folder outside it" >&2
      exit 2
    fi
  done
done
program=$(cd "$(dirname "$fuzzer")" && pwd)/$name
# The fuzzer runs with its own path of one length everywhere: the sanitizer runtime reads the
# program's path (/proc/self/exe) at start and keeps it in memory it maps for itself, so the path's
# length decides what it maps first, which moves the memory mapped after it and with it the
# addresses the engine hashes (a longer checkout made the layout fuzzer keep other inputs). It runs
# from a hard link (a copy where no link can be made) in a folder whose path is fixed_length
# characters long, made beside the fuzzer: on its file system, so nothing is copied, whatever file
# system the temporary folder is on. Only where the build tree's path is too long for that is the
# folder made in the scratch folder below.
fixed_length=256
# The scratch folder's path has one length everywhere too (it is not under TMPDIR): the fuzzer's
# corpus, folders and files.
scratch=$(mktemp -d /tmp/bolt-fuzz.XXXXXXXXXX)
program_folder=''
# Removes what the run made. Called on every way out that runs anything: the end, an error, a
# signal.
remove_folders() {
  rm -rf "$scratch"
  if [ -n "$program_folder" ]; then rm -rf "$program_folder"; fi
}
trap remove_folders EXIT
if [ $((${#program} - ${#name} - 1 + 22)) -le $((fixed_length - 2)) ]; then
  program_folder=$(mktemp -d "$(dirname "$program")/bolt-fuzz.XXXXXXXXXX" 2>/dev/null) || program_folder=''
fi
holder=${program_folder:-$scratch}
fixed_folder="$holder/$(printf '%*s' $((fixed_length - ${#holder} - 1)) '' | tr ' ' p)"
mkdir "$fixed_folder"
if ! ln "$program" "$fixed_folder/$name" 2>/dev/null && ! cp "$program" "$fixed_folder/$name"; then
  echo "run-fuzzer: cannot link or copy $program into $fixed_folder" >&2
  exit 2
fi
ln -s "$fixed_folder/$name" "$scratch/$name"

# CTest ends a test that runs past its time with SIGKILL to it and its children, which no trap
# sees. A process of its own session, out of CTest's reach, removes the folders once the pipe it
# reads is closed: the runner and the fuzzer hold its other end until they end, however they end.
if command -v setsid >/dev/null; then
  exec 9> >(exec setsid -f sh -c 'cat >/dev/null; rm -rf "$1" "$2"' sh "$scratch" "$program_folder" >/dev/null 2>&1)
fi
# A signal ends the fuzzer that runs (it runs in the background, so the trap is not held up until
# it ends) and the run, and the folders go.
child=''
on_signal() {
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'on_signal 129' HUP
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

# The folders the engine writes in, empty at the start of each run of the fuzzer.
fresh_folders() {
  rm -rf "$scratch/tmp" "$scratch/files" "$scratch/documents"
  mkdir -p "$scratch/tmp" "$scratch/files" "$scratch/documents/Documents"
}
mkdir -p "$scratch/corpus" "$scratch/artifacts" "$scratch/bundle" "$scratch/home"
fresh_folders

# The fuzzer runs in the scratch folder and is given every path by a name that is the same on every
# machine and in every checkout: relative names for libFuzzer (its program, seeds, corpus and
# artifacts), and for the engine the folder as /proc/self/cwd, which is the scratch folder from
# inside the fuzzer. Readers look files up beside their input and in the bundle, and walk, copy and
# compare the paths they build; the heap then holds strings of other lengths, which moves the
# objects the engine hashes and orders by address. A path that followed TMPDIR or the checkout
# would change the inputs a fixed run keeps. The bundle is an empty folder: the readers see only
# their input.
here=/proc/self/cwd
environment=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$here/home" TMPDIR="$here/tmp"
  MIRBOLT_DOCUMENTS="$here/documents/Documents/" MIRBOLT_BUNDLE="$here/bundle/" BOLT_FUZZ_SCRATCH="$here/files/")
# The environment is this list and the sanitizers' settings, if any: nothing else of the caller's.
# Its strings lie on the stack above the program's first frame, and below them an array of pointers
# to them, so both their length and their number move every frame, and the sanitized frames are
# realigned as they go: the stack depth libFuzzer counts as a feature would follow the caller's
# environment. A setting the caller has not made is stood in for by an empty variable of another
# name (an empty setting is not always no setting: an empty symbolizer path turns symbolizing off),
# so the number is always the same, and the strings are padded to one size.
for variable in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS ASAN_SYMBOLIZER_PATH; do
  if [ -n "${!variable+set}" ]; then
    environment+=("$variable=${!variable}")
  else
    environment+=("BOLT_FUZZ_NO_$variable=")
  fi
done
bytes=0
for entry in "${environment[@]}"; do bytes=$((bytes + ${#entry} + 1)); done
padding=$((8192 - bytes - 19))  # what "BOLT_FUZZ_PADDING=" and its closing NUL leave
if [ "$padding" -lt 0 ]; then
  echo "run-fuzzer: the sanitizers' settings are too long for the fuzzer's fixed environment" >&2
  exit 2
fi
environment+=("BOLT_FUZZ_PADDING=$(printf '%*s' "$padding" '' | tr ' ' x)")

# The memory limit: libFuzzer's own in an exploring run. A fixed run starts no thread of libFuzzer's
# (-rss_limit_mb=0): libFuzzer counts every thread's allocations while an input runs and runs an input
# again when more were made than freed, and its memory-limit thread, scheduled late on a loaded
# machine, made a seed's first run look so now and then, which added a run and moved every input
# after it. The runner watches a fixed run's memory from outside instead (watch_memory). Without a
# memory limit libFuzzer purges the sanitizer's allocator once a second, which hands later inputs
# other addresses at times that follow the machine's speed: a fixed run never purges
# (-purge_allocator_interval=-1). The limit is 2048 MiB, or FUZZ_RSS_LIMIT_MB (0: none).
limits=(-timeout="$timeout" -malloc_limit_mb=1024 -artifact_prefix=artifacts/ -print_final_stats=1)
# The command printed to reproduce a kept input carries the run's limits, the memory watch's as
# libFuzzer's own: without them an input that ran past the time-out or out of memory here runs to
# its end there (libFuzzer's defaults are 1200 s and 2048 MiB).
reproduce=(-timeout="$timeout" -malloc_limit_mb=1024 -rss_limit_mb="$rss_limit_mb")
if [ -n "$runs" ]; then
  # libFuzzer lists a corpus folder in the file system's order, which differs between machines:
  # the seeds are handed over as a list in file-name order instead, named inside a link to the
  # seed folder. The count of runs includes the seeds and one empty input. The corpus folder is
  # never read again during the run (-reload=0). Mutations from the values the program compared
  # are left out (-use_cmp=0): some of those values are addresses, which differ from run to run.
  # The functions an input reaches first are not named (-print_funcs=0): naming them asks the
  # symbolizer, whose answers (or whose absence, as with an empty ASAN_SYMBOLIZER_PATH) make
  # allocations of other sizes, which move the objects the engine hashes by address.
  seeds=()
  if [ -d "$corpus" ]; then
    ln -s "$(cd "$corpus" && pwd)" "$scratch/seeds"
    while IFS= read -r -d '' f; do seeds+=("seeds/${f#./}"); done < <(cd "$corpus" && find . -type f -size +0 -print0 | LC_ALL=C sort -z)
  fi
  for f in "${seeds[@]}"; do
    case $f in *,*) echo "run-fuzzer: a seed's name must not hold a comma: $corpus/${f#seeds/}" >&2; exit 2 ;; esac
  done
  (IFS=,; printf '%s' "${seeds[*]}") >"$scratch/seeds.txt"
  mode=(-seed="$seed" -runs=$((runs + ${#seeds[@]} + 1)) -reload=0 -use_cmp=0 -rss_limit_mb=0 -print_funcs=0 \
    -purge_allocator_interval=-1)
  if [ ${#seeds[@]} -gt 0 ]; then mode+=(-seed_inputs=@seeds.txt); fi
else
  if [ -d "$corpus" ]; then cp -r "$corpus"/. "$scratch/corpus/" 2>/dev/null || true; fi
  mode=(-max_total_time="$seconds" -rss_limit_mb="$rss_limit_mb")
fi

# A fixed run is made without address-space randomisation and with one stack limit. The fuzzers
# are linked at a fixed address and the sanitizer's heap lies at one, but the system's libraries
# still move with randomisation and with the caller's stack limit (tools/fixed-addresses.sh): the
# sanitizer's type checks hash the address of each object's vtable into a small cache, its hits and
# misses count as coverage, and objects of a library's classes (the XML parser's) share that cache
# with ours. A run that cannot fix the addresses may keep other inputs than the same commit does
# elsewhere: it runs and says so, and fails only where FUZZ_REQUIRE_FIXED_ADDRESSES asks for fixed
# addresses. The stack limit is the usual 8 MiB default: the readers bound how deep they go
# themselves, so no fuzzer needs a deeper stack. Where the hard limit is lower the fuzzer gets that:
# the libraries still lie where they lie at 8 MiB (tools/fixed-addresses.sh).
norandom=()
stack_kib=''
random_reason=''
if [ -n "$runs" ]; then
  random_reason=$(fixed_addresses_refused)
  if fixed_addresses_setarch_works; then norandom=("$(command -v setarch)" "$(uname -m)" -R); fi
  stack_kib=$(fixed_addresses_stack_kib)
fi

# Ends the fuzzer PID, as libFuzzer's memory-limit thread would, once its resident memory passes
# rss_limit_mb; looks once a second, from outside the fuzzer, until it ends. What it saw is left in
# $scratch/memory-watch, so that the run is told as out of memory rather than as a crash.
watch_memory() {
  local pid=$1 mb
  while sleep 1; do
    mb=$(awk '/^VmRSS:/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null) || return 0
    [ -n "$mb" ] || return 0
    if [ "$mb" -gt "$rss_limit_mb" ]; then
      echo "$mb" >"$scratch/memory-watch"
      echo "==$pid== ERROR: libFuzzer: out-of-memory (used: ${mb}Mb; exceeds: ${rss_limit_mb}Mb), seen by run-fuzzer.sh"
      kill -KILL "$pid" 2>/dev/null
      return 0
    fi
  done
}

# What the memory watch saw when it ended the last fuzzer run, or nothing when it did not.
memory_watch_note() {
  if [ -s "$scratch/memory-watch" ]; then
    echo "its resident memory reached $(cat "$scratch/memory-watch") MiB, over the limit of $rss_limit_mb MiB" \
      "(FUZZ_RSS_LIMIT_MB), so run-fuzzer.sh ended it"
  fi
}

# Starts the fuzzer with the given arguments in the scratch folder, with its fixed environment, and
# in a fixed run its stack limit, fixed addresses and watch_memory; waits for it and gives its status.
start_fuzzer() {
  (
    if [ -n "$stack_kib" ]; then ulimit -S -s "$stack_kib"; fi
    cd "$scratch" && exec env -i "${environment[@]}" "${norandom[@]}" "./$name" "$@"
  ) &
  child=$!
  local status=0 watcher=''
  rm -f "$scratch/memory-watch"
  if [ -n "$runs" ] && [ "$rss_limit_mb" -gt 0 ]; then
    watch_memory "$child" &
    watcher=$!
  fi
  # Quiet: bash would tell a fuzzer the watch ended as "Killed", with the source of this subshell,
  # into the fuzzer's log; the watch's own line says what happened.
  wait "$child" 2>/dev/null || status=$?
  child=''
  # The watcher goes with SIGKILL: a subshell signalled before it has reset the traps it was forked
  # with runs this script's own, and the TERM trap's exit would remove the run's folders.
  if [ -n "$watcher" ]; then
    kill -KILL "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
  fi
  return "$status"
}

# Keeps INPUT in $keep under the fuzzer's name and NAME, and prints where, its bytes and the command
# that reproduces it (the fuzzer with the given arguments and the kept input).
keep_input() {
  local input=$1 kept="$keep/$name-$2"
  shift 2
  mkdir -p "$keep"
  cp "$input" "$kept"
  echo "run-fuzzer: the input is kept in $kept ($(stat -c %s "$kept") bytes); reproduce with: $fuzzer${*:+ $*} $kept" >&2
  echo "run-fuzzer: its bytes in hex (the first 4096):" >&2
  head -c 4096 "$kept" | od -An -tx1 -v >&2
}

# libFuzzer checks an input for leaks when it ends with more allocations than frees, and gives that
# up for the rest of the run after a thousand such inputs: a fuzzer that keeps state across inputs
# (an interpreter, a cache, a library's leak) goes unchecked from then on. Each seed is run three
# times first, counting: its first run may set up what lasts (a library's tables); a seed fails when
# every later run ends with more allocations than frees. The counts take in every thread's
# allocations, so this run starts no thread of libFuzzer's own (-rss_limit_mb=0): its memory-limit
# thread, started as the run begins, was at times first scheduled during the first seed's runs on a
# loaded machine, and what a thread allocates and frees as it starts made that seed look unbalanced
# once. An input that keeps what it made is unbalanced every time; a one-off is not what makes
# libFuzzer give leak checks up.
# A seed that crashes or makes a sanitizer report here fails the fuzzer too, and is kept like any
# other failing input: the fixed run below runs each seed once, so a seed that fails only when run
# again would pass there. The process ends with it; the seeds after it are counted in a new one.
count_status=0
if [ -n "$runs" ] && [ ${#seeds[@]} -gt 0 ]; then
  : >"$scratch/balance.log"
  left=("${seeds[@]}")
  while [ ${#left[@]} -gt 0 ]; do
    status=0
    start_fuzzer -runs=3 -trace_malloc=1 -timeout="$timeout" -rss_limit_mb=0 -malloc_limit_mb=1024 \
      -artifact_prefix=artifacts/ "${left[@]}" >"$scratch/count.log" 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      cat "$scratch/count.log" >>"$scratch/balance.log"
      break
    fi
    count_status=$status
    # The seed it was running: none when it ended before the first or after the last.
    failed=$(awk '/^Running: /{seed=substr($0, 10)} /^Executed /{seed=""} END{print seed}' "$scratch/count.log")
    # The seeds before it were counted whole.
    awk -v seed="$failed" 'seed != "" && $0 == "Running: " seed {exit} {print}' "$scratch/count.log" >>"$scratch/balance.log"
    if [ -z "$failed" ]; then
      # Before the first seed (the program's start) or after the last (a leak found at exit): no one
      # seed to keep, but the same run shows it again.
      tail -n 25 "$scratch/count.log" >&2
      when="after its last seed"
      grep -q '^Running: ' "$scratch/count.log" || when="before its first seed"
      watched=$(memory_watch_note)
      echo "run-fuzzer: $name FAILED (exit status $status) $when, while its seeds were run three times each" \
        "to count their allocations${watched:+: $watched}; reproduce with:" \
        "$fuzzer -runs=3$(printf ' %s' "${reproduce[@]}")$(printf ' %q' "${left[@]/#seeds/$corpus}")" >&2
      break
    fi
    awk -v seed="$failed" '$0 == "Running: " seed {found=1} found' "$scratch/count.log" | tail -n 25 >&2
    watched=$(memory_watch_note)
    if [ -n "$watched" ]; then
      kind=oom what="ran out of memory: $watched,"
    elif grep -q 'ERROR: LeakSanitizer' "$scratch/count.log"; then
      kind=leak what="leaked (LeakSanitizer's report is above)"
    elif grep -q 'ERROR: libFuzzer: timeout' "$scratch/count.log"; then
      kind=timeout what="ran longer than the time-out of $timeout s"
    elif grep -q 'ERROR: libFuzzer: out-of-memory' "$scratch/count.log"; then
      kind=oom what="ran out of memory (libFuzzer's report is above)"
    else
      kind=crash what="crashed or made a sanitizer report"
    fi
    echo "run-fuzzer: $name FAILED (exit status $status): $corpus/${failed#seeds/} $what" \
      "while it was run three times in a row to count its allocations" >&2
    keep_input "$scratch/$failed" "$kind-$(sha1sum <"$scratch/$failed" | cut -c1-40)" -runs=3 "${reproduce[@]}"
    rest=()
    after=0
    for f in "${left[@]}"; do
      if [ "$after" -eq 1 ]; then rest+=("$f"); elif [ "$f" = "$failed" ]; then after=1; fi
    done
    if [ "$after" -eq 0 ]; then break; fi
    left=("${rest[@]}")
    rm -rf "$scratch/artifacts"/*
    fresh_folders
  done
  unbalanced=$(awk '/^Running: /{seed=substr($0, 10); n=0; if (!(seed in later)) {order[++count]=seed; later[seed]=0; kept[seed]=0}; next}
    /^MallocFreeTracer: STOP/{if (++n > 1) {later[seed]++; if ($3 + 0 > $4 + 0) {kept[seed]++; shown[seed]=$3 " allocations, " $4 " frees"}}}
    END {for (i = 1; i <= count; i++) {s=order[i]; if (later[s] > 0 && kept[s] == later[s]) print "  " s ": " shown[s]}}' \
    "$scratch/balance.log")
  if [ -n "$unbalanced" ]; then
    echo "run-fuzzer: $name FAILED: run again, these seeds end every time with more allocations than frees, so" \
      "libFuzzer would soon stop checking inputs for leaks; the fuzzer must free what each input makes:" >&2
    echo "$unbalanced" >&2
  fi
  if [ "$count_status" -ne 0 ]; then exit "$count_status"; fi
  if [ -n "$unbalanced" ]; then exit 1; fi
  rm -rf "$scratch/artifacts"/*
  fresh_folders
fi

# The fuzzer's own status, not the pipeline's: under `set -e` a failing pipeline would end the
# script here, before the crash input is shown.
status=0
start_fuzzer "${mode[@]}" "${limits[@]}" corpus >"$scratch/log" 2>&1 || status=$?
tail -n 25 "$scratch/log"
# Pulse lines come at a time, not at a count: they are left out.
grep -E '^#[0-9]+|^stat::(number_of_executed_units|new_units_added)' "$scratch/log" | grep -vE '^#[0-9]+[[:space:]]+pulse' |
  sed -E 's/ exec\/s: [0-9]+//; s/ rss: [0-9]+Mb//' >"$scratch/trace" || true
if [ -n "${FUZZ_TRACE_DIR:-}" ]; then mkdir -p "$FUZZ_TRACE_DIR" && cp "$scratch/trace" "$FUZZ_TRACE_DIR/$name.trace"; fi
echo "run-fuzzer: $name trace $(sha256sum <"$scratch/trace" | cut -c1-16)"
if [ -n "$random_reason" ]; then
  if fixed_addresses_required; then
    echo "run-fuzzer: ERROR: $(fixed_addresses_note "$name ran" "$random_reason")" >&2
    if [ "$status" -eq 0 ]; then exit 1; fi
  else
    echo "run-fuzzer: WARNING: $(fixed_addresses_note "$name ran" "$random_reason")" >&2
  fi
fi
# The same, for the inputs the run made.
if [ "$status" -eq 0 ] && grep -q 'libFuzzer disabled leak detection' "$scratch/log"; then
  echo "run-fuzzer: $name FAILED: libFuzzer stopped checking inputs for leaks, as most of them ended with" \
    "more allocations than frees; the fuzzer must free what each input makes" >&2
  exit 1
fi
if [ "$status" -eq 0 ]; then
  exit 0
fi

watched=$(memory_watch_note)
if [ -n "$watched" ]; then
  # Ended from outside, the fuzzer wrote no input: the fixed run itself is what reproduces it.
  command=("${BASH_SOURCE[0]}")
  if [ -n "$runs" ]; then command+=(--runs "$runs" --seed "$seed"); fi
  echo "run-fuzzer: $name FAILED (exit status $status): it ran out of memory: $watched; which input grew it" \
    "is not known. Reproduce with: FUZZ_RSS_LIMIT_MB=$rss_limit_mb$(printf ' %q' "${command[@]}" --timeout "$timeout" \
    "$fuzzer" "$corpus")" >&2
  exit "$status"
fi
echo "run-fuzzer: $name FAILED (exit status $status)" >&2
found=0
for f in "$scratch"/artifacts/*; do
  [ -f "$f" ] || continue
  found=1
  keep_input "$f" "$(basename "$f")" "${reproduce[@]}"
done
if [ "$found" -eq 0 ]; then
  echo "run-fuzzer: the fuzzer left no input behind; see its output above" >&2
fi
exit "$status"
