#!/usr/bin/env bash
# run-fuzzer-test.sh [--setarch-refused] RUNNER [PROBE]
# tools/run-fuzzer.sh on stand-in fuzzers. One that crashes: the script must fail with the fuzzer's
# status, keep the crash input and print its path and bytes; on a clean run it must pass. One that
# reports what it was given: a fixed run must give it the same arguments, environment, paths and
# stack limit whatever TMPDIR, the caller's environment and stack limit and the seed folder's path
# are; where setarch -R is not allowed it must run with one warning, or fail with
# FUZZ_REQUIRE_FIXED_ADDRESSES=1; and it must fail when a seed run again ends every time with more
# allocations than frees (but not when only one later run does), or when libFuzzer gives up
# checking inputs for leaks. Its memory watch (FUZZ_RSS_LIMIT_MB) must tell a fuzzer it ended as out
# of memory, take 0 as no limit and refuse a value that is not a whole number; and the runner
# must not write kept inputs or traces among seeds. PROBE, a real libFuzzer program
# (run-fuzzer-probe.cpp), shows that a seed that crashes only when run again fails the run, is kept,
# and leaves the seeds after it counted, and that the command printed for a seed the watch ended
# reproduces it.
# With --setarch-refused the whole test runs as in a container whose seccomp profile refuses
# `setarch -R`: every case must pass there too, as `make test` must.
set -euo pipefail
refused=0
if [ "${1:-}" = --setarch-refused ]; then refused=1; shift; fi
runner=$1 probe=${2:-}
tools=$(dirname "$runner")
work=$(mktemp -d)
# A folder among the project's seeds that the guard below must keep the runner from making.
forbidden="$tools/../tests/fuzz/corpus/run-fuzzer-test.$$"
trap 'rm -rf "$work" "$forbidden"' EXIT

# Stand-ins for setarch: one that refuses -R as a container's default profile does, one that runs the
# program as a working setarch would (its addresses do not matter to the shell stand-ins below).
mkdir -p "$work/refused" "$work/allowed"
printf '#!/bin/sh\necho "setarch: failed to set personality: Operation not permitted" >&2\nexit 1\n' >"$work/refused/setarch"
printf '#!/bin/sh\nshift 2\nexec "$@"\n' >"$work/allowed/setarch"
chmod +x "$work/refused/setarch" "$work/allowed/setarch"
if [ "$refused" -eq 1 ]; then PATH="$work/refused:$PATH"; fi

cat >"$work/crashing_fuzzer" <<'FUZZER'
#!/bin/sh
for a in "$@"; do case "$a" in -artifact_prefix=*) p=${a#-artifact_prefix=} ;; esac; done
printf 'AB\001\377' >"${p}crash-0123"
echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
exit 77
FUZZER
printf '#!/bin/sh\necho "Done 10 runs"\n' >"$work/clean_fuzzer"
chmod +x "$work/crashing_fuzzer" "$work/clean_fuzzer"

fail() { echo "FAIL: $*" >&2; exit 1; }
# What the caller (CI, or someone keeping crashes elsewhere) asks of the runner is the test's own
# business here: where inputs and traces are kept, the memory limit, fixed addresses. Every FUZZ_
# variable is the caller's, whichever the runner reads now or later.
while IFS= read -r variable; do unset "$variable"; done < <(compgen -e | grep '^FUZZ_' || true)

status=0
output=$(bash "$runner" "$work/crashing_fuzzer" "$work/no-corpus" 1 2>&1) || status=$?
echo "$output"
[ "$status" -eq 77 ] || fail "exit status $status instead of the fuzzer's 77"
kept="$work/crashes/crashing_fuzzer-crash-0123"
[ -f "$kept" ] || fail "the crash input was not kept"
[ "$(od -An -tx1 "$kept" | tr -d ' \n')" = "414201ff" ] || fail "the kept input is not the crash input"
grep -qF "kept in $kept" <<<"$output" || fail "the kept input's path is not printed"
# The command printed with it has the run's limits: without them, an input that ran past the time-out
# or out of memory runs to its end.
grep -qF "reproduce with: $work/crashing_fuzzer -timeout=25 -malloc_limit_mb=1024 -rss_limit_mb=2048 $kept" <<<"$output" ||
  fail "the command printed to reproduce the input does not carry the run's limits"
grep -qF " 41 42 01 ff" <<<"$output" || fail "the input's bytes are not printed in hex"
grep -qF "heap-buffer-overflow" <<<"$output" || fail "the fuzzer's own report is not shown"

bash "$runner" "$work/clean_fuzzer" "$work/no-corpus" 1 || fail "a clean run failed"

# The stand-in's trace lines hold checksums of its name, arguments and the length of its real path
# (what the sanitizer runtime reads of a real fuzzer), of its environment but for
# the sanitizers' settings, what stands in for those not set and the padding, and of the seeds it can
# read by the names it was given, the environment's size and its number of variables (each one a
# pointer on the stack under the program's first frame), and its stack limit. Given -trace_malloc=1 it reports three runs of each seed: the first
# keeps one allocation (set-up that lasts), a seed "keep" keeps one every time, a seed "once" keeps one
# in its second run only (a thread starting), and while libFuzzer's memory-limit thread runs
# (-rss_limit_mb not 0) it counts that thread's allocations, one kept each time.
cat >"$work/probe_fuzzer" <<'FUZZER'
#!/bin/sh
case " $* " in
  *" -trace_malloc=1 "*)
    thread=1
    case " $* " in *" -rss_limit_mb=0 "*) thread=0 ;; esac
    for a in "$@"; do
      case $a in -*) continue ;; esac
      echo "Running: $a"
      seed=$(cat "$a")
      for run in 1 2 3; do
        if [ "$run" -eq 1 ] || [ "$seed" = keep ] || [ "$thread" -eq 1 ] || { [ "$seed" = once ] && [ "$run" -eq 2 ]; }; then
          echo "MallocFreeTracer: STOP 3 2 (DIFFERENT)"
        else
          echo "MallocFreeTracer: STOP 2 2 (same)"
        fi
      done
    done
    exit 0 ;;
esac
seeds=
for a in "$@"; do case $a in -seed_inputs=@*) seeds=$(tr , ' ' <"${a#-seed_inputs=@}") ;; esac; done
sum() { cksum | cut -d' ' -f1; }
# The environment as the program was given it: the shell adds its working directory.
given() { env | grep -v '^PWD=' | LC_ALL=C sort; }
echo "#1	INITED cov: $(printf '%s\n' "$0" "$@" "$(readlink -f "$0" | wc -c)" | sum) ft: $(given |
  grep -vE '^((BOLT_FUZZ_NO_)?(ASAN|UBSAN|LSAN)_OPTIONS|(BOLT_FUZZ_NO_)?ASAN_SYMBOLIZER_PATH|BOLT_FUZZ_PADDING)=' | sum) corp: 1/1b"
echo "#2	NEW    cov: $(given | wc -c) ft: $(cat $seeds | sum) corp: 2/2b lim: 4 exec/s: 9 rss: 30Mb L: 1/1 MS: 1 ChangeBit-"
echo "#3	NEW    cov: $(ulimit -s) ft: $(given | wc -l) corp: 3/3b lim: 4 exec/s: 9 rss: 30Mb L: 1/1 MS: 1 ChangeBit-"
for seed in $seeds; do [ "$(cat "$seed")" = give-up ] && echo "INFO: libFuzzer disabled leak detection after every mutation."; done
[ -d "$BOLT_FUZZ_SCRATCH" ] && [ -d "$TMPDIR" ] || exit 3
echo "Done 2 runs"
FUZZER
chmod +x "$work/probe_fuzzer"
mkdir -p "$work/a-build-tree-whose-path-is-longer-than-the-first-one"
cp "$work/probe_fuzzer" "$work/a-build-tree-whose-path-is-longer-than-the-first-one/probe_fuzzer"
mkdir -p "$work/seeds" "$work/a-seed-folder-whose-path-is-longer-than-the-other-one/seeds" "$work/short" \
  "$work/a-temporary-folder-whose-path-is-longer-than-the-first-one/and-deeper-still-0123456789"
for folder in "$work/seeds" "$work/a-seed-folder-whose-path-is-longer-than-the-other-one/seeds"; do
  printf one >"$folder/first"
  printf two >"$folder/second"
done

# The digest of a fixed run of the program in the given folder, with the given TMPDIR, seed folder
# and extra variables; of the sanitizers' settings, only those given.
digest() {
  local tree=$1 tmp=$2 seeds=$3
  shift 3
  env -u ASAN_OPTIONS -u UBSAN_OPTIONS -u LSAN_OPTIONS -u ASAN_SYMBOLIZER_PATH "$@" TMPDIR="$tmp" \
    bash "$runner" --runs 5 --seed 1 "$tree/probe_fuzzer" "$seeds" 2>"$work/stderr" | grep -oE 'trace [0-9a-f]+$' || { cat "$work/stderr"; fail "the probe's fixed run failed"; }
}
# The second run's caller has another stack limit as well (none where the hard limit allows it, else
# a low one), and three of the sanitizers' settings where the first has one.
source "$tools/fixed-addresses.sh"
other_stack=1024
if [ "$(ulimit -H -s)" = unlimited ] && [ "$(ulimit -S -s)" != unlimited ]; then other_stack=unlimited; fi
first=$(digest "$work" "$work/short" "$work/seeds" ASAN_OPTIONS=)
second=$(ulimit -S -s "$other_stack" && digest "$work/a-build-tree-whose-path-is-longer-than-the-first-one" \
  "$work/a-temporary-folder-whose-path-is-longer-than-the-first-one/and-deeper-still-0123456789" \
  "$work/a-seed-folder-whose-path-is-longer-than-the-other-one/seeds" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS= EXTRA_VARIABLE="$(printf '%*s' 300 '' | tr ' ' x)" FUZZ_TRACE_DIR="$work/second-trace")
[ "$first" = "$second" ] || fail "the fixed run followed the program's folder, TMPDIR, the environment, the sanitizers'" \
  "settings, the stack limit or the seed folder ($first, $second)"
grep -q "^#3	NEW    cov: $(fixed_addresses_stack_kib) " "$work/second-trace/probe_fuzzer.trace" ||
  fail "under a caller's stack limit of $other_stack the fuzzer's was not $(fixed_addresses_stack_kib) KiB"

# A hard stack limit below the fuzzers' own moves nothing (the libraries lie below the 128 MiB the
# kernel keeps for any limit up to that): the fuzzer starts with that limit, the run neither warns
# nor fails when fixed addresses are required, and the check before the fuzzers gives one note.
# What is checked is the stack limit, so setarch -R is allowed here whatever this machine allows.
if [ "$(fixed_addresses_stack_kib)" -gt 4096 ]; then
  (
    ulimit -S -s 4096 && ulimit -H -s 4096
    PATH="$work/allowed:$PATH"
    third=$(digest "$work" "$work/short" "$work/seeds" ASAN_OPTIONS= FUZZ_REQUIRE_FIXED_ADDRESSES=1 \
      FUZZ_TRACE_DIR="$work/low-stack-trace")
    [ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "under a hard stack limit of 4096 KiB the run warned"; }
    grep -q "^#3	NEW    cov: 4096 " "$work/low-stack-trace/probe_fuzzer.trace" ||
      fail "under a hard stack limit of 4096 KiB the fuzzer's was not 4096 KiB"
    FUZZ_REQUIRE_FIXED_ADDRESSES=1 bash "$tools/fixed-addresses.sh" >"$work/check.out" 2>&1 ||
      { cat "$work/check.out"; fail "the check failed for a hard stack limit of 4096 KiB"; }
    [ "$(grep -c '^note: the hard stack limit here is 4096 KiB' "$work/check.out")" -eq 1 ] &&
      ! grep -qE '^(warning|error):' "$work/check.out" ||
      { cat "$work/check.out"; fail "the check did not give one note for a hard stack limit of 4096 KiB"; }
  )
fi

# The fuzzer runs from a hard link of the program (no copy, whatever file system the temporary
# folder is on) in a folder beside it, by a path of one length. Its folders go when the run ends,
# however it ends: stopped by a signal (the fuzzer with it), or killed with the fuzzer as CTest
# kills a test past its time, which no trap sees.
cat >"$work/sleeping_fuzzer" <<FUZZER
#!/bin/sh
printf '%s %s\n' "\$(readlink -f "\$0")" "\$(stat -L -c %i "\$0")" >"$work/sleeping.exe"
pwd -P >"$work/sleeping.cwd"
echo \$\$ >"$work/sleeping.pid"
exec sleep 60
FUZZER
chmod +x "$work/sleeping_fuzzer"
for how in TERM KILL; do
  rm -f "$work"/sleeping.*
  bash "$runner" --runs 5 --seed 1 "$work/sleeping_fuzzer" "$work/seeds" >/dev/null 2>&1 &
  runner_pid=$!
  for _ in $(seq 200); do [ -s "$work/sleeping.pid" ] && break; sleep 0.05; done
  [ -s "$work/sleeping.pid" ] || fail "the sleeping stand-in did not start"
  read -r exe inode <"$work/sleeping.exe"
  [ "$inode" = "$(stat -c %i "$work/sleeping_fuzzer")" ] || fail "the fuzzer ran from a copy ($exe)"
  [ "${exe#"$work"/bolt-fuzz.}" != "$exe" ] || fail "the fuzzer's link is not beside it: $exe"
  folder=$(dirname "$exe")
  [ ${#folder} -eq 256 ] || fail "the fuzzer's link's folder is not 256 characters long: $exe"
  if [ "$how" = TERM ]; then
    kill -TERM "$runner_pid"
  else
    kill -KILL "$runner_pid" "$(cat "$work/sleeping.pid")"
  fi
  wait "$runner_pid" 2>/dev/null || true
  for _ in $(seq 100); do
    [ -e "$(dirname "$exe")" ] || [ -e "$(cat "$work/sleeping.cwd")" ] || break
    sleep 0.05
  done
  [ ! -e "$(dirname "$exe")" ] && [ ! -e "$(cat "$work/sleeping.cwd")" ] || fail "SIG$how left the run's folders behind"
  if [ "$how" = TERM ]; then
    ! kill -0 "$(cat "$work/sleeping.pid")" 2>/dev/null || fail "SIGTERM to the runner left the fuzzer running"
  fi
done

# Where setarch -R is refused, a fixed run goes on and says so in one warning, or fails when fixed
# addresses are asked for. The check `make test` makes before its fuzzers says the same once, or
# fails; where setarch -R works it says nothing.
PATH="$work/refused:$PATH" bash "$runner" --runs 5 --seed 1 "$work/probe_fuzzer" "$work/seeds" >/dev/null 2>"$work/stderr" ||
  { cat "$work/stderr"; fail "a fixed run without setarch -R failed"; }
[ "$(grep -c 'WARNING: setarch -R is not allowed' "$work/stderr")" -eq 1 ] ||
  { cat "$work/stderr"; fail "a fixed run without setarch -R did not warn once"; }
status=0
PATH="$work/refused:$PATH" FUZZ_REQUIRE_FIXED_ADDRESSES=1 bash "$runner" --runs 5 --seed 1 "$work/probe_fuzzer" \
  "$work/seeds" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -ne 0 ] || fail "FUZZ_REQUIRE_FIXED_ADDRESSES=1 passed a run without setarch -R"
grep -q "ERROR: setarch -R is not allowed" "$work/stderr" ||
  { cat "$work/stderr"; fail "a required fixed run did not say why it failed"; }
checks=("refused 0 0 warning" "refused 1 1 error")
if [ "$(fixed_addresses_stack_kib)" -eq "$fuzz_stack_kib" ]; then checks+=("allowed 1 0 -"); fi
for check in "${checks[@]}"; do
  read -r setarch required want word <<<"$check"
  status=0
  PATH="$work/$setarch:$PATH" FUZZ_REQUIRE_FIXED_ADDRESSES=$required bash "$tools/fixed-addresses.sh" \
    >"$work/check.out" 2>&1 || status=$?
  [ "$status" -eq "$want" ] || fail "the check, setarch $setarch, required $required: exit status $status"
  if [ "$word" = - ]; then
    [ ! -s "$work/check.out" ] || { cat "$work/check.out"; fail "the check said something where setarch -R works"; }
  else
    [ "$(grep -c "^$word: setarch -R is not allowed" "$work/check.out")" -eq 1 ] ||
      { cat "$work/check.out"; fail "the check, setarch $setarch, required $required, did not say \"$word\" once"; }
  fi
done

# A fixed run starts no memory-limit thread in the fuzzer, has it never purge its allocator and
# never symbolize the functions it reaches (all three moved the inputs it ran, with the machine's
# load or the caller's symbolizer): the runner ends a fuzzer whose resident memory passes the limit
# itself.
# The stand-in grows by 150 MB, in the seeds' count while it runs a seed "grow", else in the fixed
# run, and holds it 30 s (3 s as brief_growing_fuzzer).
cat >"$work/growing_fuzzer" <<'FUZZER'
#!/bin/sh
grow() {
  grown=$(head -c 150000000 /dev/zero | tr '\0' x)
  case $0 in *brief*) sleep 3 ;; *) sleep 30 ;; esac
}
case " $* " in
  *" -trace_malloc=1 "*)
    for a in "$@"; do
      case $a in -*) continue ;; esac
      echo "Running: $a"
      if [ "$(cat "$a")" = grow ]; then grow; fi
    done
    exit 0 ;;
esac
for wanted in -rss_limit_mb=0 -purge_allocator_interval=-1 -print_funcs=0; do
  case " $* " in *" $wanted "*) ;; *) echo "no $wanted" >&2; exit 5 ;; esac
done
grow
FUZZER
chmod +x "$work/growing_fuzzer"
cp "$work/growing_fuzzer" "$work/brief_growing_fuzzer"
mkdir -p "$work/grow-seeds"
printf one >"$work/grow-seeds/first"
printf grow >"$work/grow-seeds/second"
# Ended in the fixed run, or in the seeds' count: out of memory, said as such (bash's "Killed" with
# the runner's source is no way to say it), and what is printed to reproduce it carries the limit.
for where in run count; do
  seeds="$work/seeds"
  if [ "$where" = count ]; then seeds="$work/grow-seeds"; fi
  status=0
  start=$(date +%s)
  FUZZ_RSS_LIMIT_MB=100 FUZZ_CRASH_DIR="$work/grow-crashes" bash "$runner" --runs 5 --seed 1 "$work/growing_fuzzer" \
    "$seeds" >"$work/growing.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ "$status" -ne 5 ] ||
    { cat "$work/growing.out"; fail "a fuzzer past the memory limit in the $where: exit status $status"; }
  [ $(($(date +%s) - start)) -lt 20 ] || fail "a fuzzer past the memory limit in the $where ran on"
  grep -q "out-of-memory (used: [0-9]*Mb; exceeds: 100Mb)" "$work/growing.out" &&
    grep -qE "ran out of memory: its resident memory reached [0-9]+ MiB, over the limit of 100 MiB" "$work/growing.out" &&
    ! grep -qE "Killed|crashed or made a sanitizer report" "$work/growing.out" ||
    { cat "$work/growing.out"; fail "a fuzzer past the memory limit in the $where was not said to be"; }
done
grep -qF "grow-seeds/second ran out of memory" "$work/growing.out" || { cat "$work/growing.out"; fail "the seed that grew was not named"; }
kept="$work/grow-crashes/growing_fuzzer-oom-$(printf grow | sha1sum | cut -c1-40)"
cmp -s "$kept" "$work/grow-seeds/second" || { cat "$work/growing.out"; fail "the seed that grew was not kept as $kept"; }
grep -qE "reproduce with: $work/growing_fuzzer( -[a-z_]+=[0-9]+)* -rss_limit_mb=100( -[a-z_]+=[0-9]+)* $kept\$" "$work/growing.out" ||
  { cat "$work/growing.out"; fail "the command printed for the seed that grew does not carry the limit"; }
# 0 is no limit, as libFuzzer's -rss_limit_mb=0; anything but a whole number is refused, by name,
# before the fuzzer starts (a failed comparison turned the watch off).
FUZZ_RSS_LIMIT_MB=0 bash "$runner" --runs 5 --seed 1 "$work/brief_growing_fuzzer" "$work/seeds" >"$work/growing.out" 2>&1 ||
  { cat "$work/growing.out"; fail "FUZZ_RSS_LIMIT_MB=0 ended a fuzzer"; }
for value in 2G -1 1.5 " 64" 0x40 1e3 1234567890; do
  status=0
  FUZZ_RSS_LIMIT_MB=$value bash "$runner" --runs 5 --seed 1 "$work/growing_fuzzer" "$work/seeds" >"$work/growing.out" 2>&1 ||
    status=$?
  [ "$status" -eq 2 ] && grep -qF "FUZZ_RSS_LIMIT_MB must be a whole number of MiB (0 for no limit), not \"$value\"" \
    "$work/growing.out" && ! grep -q ' trace ' "$work/growing.out" ||
    { cat "$work/growing.out"; fail "FUZZ_RSS_LIMIT_MB=\"$value\" was not refused by name (exit status $status)"; }
done

# Kept inputs and traces never go among seeds, the run's own or the project's: they would be
# replayed, and committed, as seeds.
mkdir -p "$work/guarded"
printf one >"$work/guarded/first"
for place in "FUZZ_CRASH_DIR $work/guarded" "FUZZ_TRACE_DIR $work/guarded/traces" "FUZZ_CRASH_DIR $forbidden"; do
  read -r variable folder <<<"$place"
  status=0
  env "$variable=$folder" bash "$runner" --runs 5 --seed 1 "$work/crashing_fuzzer" "$work/guarded" >"$work/guard.out" 2>&1 ||
    status=$?
  [ "$status" -eq 2 ] && grep -qF "run-fuzzer: $variable ($folder) lies in the seed folder" "$work/guard.out" ||
    { cat "$work/guard.out"; fail "$variable=$folder was not refused (exit status $status)"; }
  [ "$(ls "$work/guarded")" = first ] && [ ! -e "$forbidden" ] || fail "$variable=$folder: the run wrote among the seeds"
done

# A seed that keeps what it allocated, and a run in which libFuzzer stops checking inputs for leaks.
for case in keep give-up; do
  mkdir -p "$work/$case"
  printf one >"$work/$case/first"
  printf '%s' "$case" >"$work/$case/second"
  status=0
  bash "$runner" --runs 5 --seed 1 "$work/probe_fuzzer" "$work/$case" >/dev/null \
    2>"$work/$case.stderr" || status=$?
  [ "$status" -ne 0 ] || fail "a run with a seed that does \"$case\" passed"
done
grep -q "seeds/second: 3 allocations, 2 frees" "$work/keep.stderr" || fail "the seed that keeps allocations was not named"
grep -q "stopped checking inputs for leaks" "$work/give-up.stderr" || fail "giving leak checks up was not named"
# A seed that ends one later run with an allocation more, and no other, keeps nothing.
mkdir -p "$work/once"
printf one >"$work/once/first"
printf once >"$work/once/second"
bash "$runner" --runs 5 --seed 1 "$work/probe_fuzzer" "$work/once" >/dev/null \
  2>"$work/once.stderr" || { cat "$work/once.stderr"; fail "a seed unbalanced in one later run only failed the run"; }

# A real libFuzzer program: a seed that aborts, or reads out of bounds, only when it is run again
# fails the run while the seeds' allocations are counted; it is kept like any crash input, and the
# seed after it (one that keeps what it allocates) is still counted. A quiet pair passes.
if [ -n "$probe" ]; then
  for row in "quiet quiet 0" "abort-again grow 1" "overflow-again grow 1"; do
    read -r a b fails <<<"$row"
    dir="$work/real-$a-$b"
    mkdir -p "$dir/seeds"
    printf '%s' "$a" >"$dir/seeds/a"
    printf '%s' "$b" >"$dir/seeds/b"
    status=0
    FUZZ_CRASH_DIR="$dir/crashes" bash "$runner" --runs 20 --seed 1 "$probe" "$dir/seeds" >"$dir/out" 2>&1 || status=$?
    if [ "$fails" -eq 0 ]; then
      [ "$status" -eq 0 ] || { cat "$dir/out"; fail "the real probe's quiet seeds failed"; }
      continue
    fi
    [ "$status" -ne 0 ] || { cat "$dir/out"; fail "a seed that does \"$a\" passed"; }
    kept="$dir/crashes/$(basename "$probe")-crash-$(printf '%s' "$a" | sha1sum | cut -c1-40)"
    cmp -s "$kept" "$dir/seeds/a" || { cat "$dir/out"; fail "the seed that does \"$a\" was not kept as $kept"; }
    grep -qF "kept in $kept" "$dir/out" || fail "the kept seed's path is not printed"
    grep -qE "^  seeds/b: [0-9]+ allocations" "$dir/out" || { cat "$dir/out"; fail "the seed after \"$a\" was not counted"; }
  done
  # A seed that holds 200 MB for 3 s in the seeds' count is ended by the runner's watch; the command
  # printed with it ends it too (libFuzzer's own limit), where the fuzzer on the file alone would
  # run it to the end and pass.
  dir="$work/real-hold"
  mkdir -p "$dir/seeds"
  printf hold >"$dir/seeds/a"
  status=0
  FUZZ_RSS_LIMIT_MB=100 FUZZ_CRASH_DIR="$dir/crashes" bash "$runner" --runs 20 --seed 1 "$probe" "$dir/seeds" >"$dir/out" 2>&1 ||
    status=$?
  [ "$status" -ne 0 ] && grep -qF "seeds/a ran out of memory" "$dir/out" || { cat "$dir/out"; fail "the seed that holds 200 MB passed"; }
  kept="$dir/crashes/$(basename "$probe")-oom-$(printf hold | sha1sum | cut -c1-40)"
  read -ra reproduce <<<"$(sed -n "s|.*kept in $kept .*; reproduce with: ||p" "$dir/out")"
  [ "${#reproduce[@]}" -gt 1 ] && [ "${reproduce[-1]}" = "$kept" ] || { cat "$dir/out"; fail "no command printed for $kept"; }
  status=0
  (cd "$dir" && timeout 60 "${reproduce[@]}") >"$dir/reproduced" 2>&1 || status=$?
  [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && grep -q "ERROR: libFuzzer: out-of-memory" "$dir/reproduced" ||
    { cat "$dir/reproduced"; fail "the printed command ${reproduce[*]} did not end the seed that holds 200 MB (status $status)"; }
fi
echo "run-fuzzer test passed"
