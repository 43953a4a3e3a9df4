#!/usr/bin/env bash
# fixed-addresses.sh: whether a fixed fuzz run (tools/run-fuzzer.sh --runs) can start its fuzzer at
# the same addresses as on any other machine. Run, it says so once when it cannot: a warning, or,
# with FUZZ_REQUIRE_FIXED_ADDRESSES=1 (CI), an error and a failure (`make test` runs it before the
# fuzzers); a hard stack limit below the fuzzers' own gets a note, as it moves nothing. Sourced, it
# gives the runner the same check and the same words.
#
# Two things move the system's libraries in a fuzzer's address space: address-space randomisation,
# which `setarch -R` turns off where it is allowed (a container's default seccomp profile forbids
# it), and the stack limit: the kernel places the libraries below a gap the size of the stack limit
# (at least 128 MiB), and with no limit at all it lays them out from the bottom up. The runner
# starts each fuzzer with one stack limit, fuzz_stack_kib, the usual default; where the hard limit
# is lower it starts them with the hard limit, which leaves the libraries where they are at
# fuzz_stack_kib (any limit below 128 MiB gets the 128 MiB gap).
fuzz_stack_kib=8192

fixed_addresses_setarch_works() { setarch "$(uname -m)" -R true 2>/dev/null; }

# The stack limit the fuzzers start with here, in KiB: fuzz_stack_kib, or a lower hard limit. Only
# the soft limit is set, which can always be lowered.
fixed_addresses_stack_kib() {
  local hard
  hard=$(ulimit -H -s)
  if [ "$hard" != unlimited ] && [ "$hard" -lt "$fuzz_stack_kib" ]; then echo "$hard"; else echo "$fuzz_stack_kib"; fi
}

# Why the fuzzers' addresses cannot be fixed here; nothing when they can.
fixed_addresses_refused() {
  if ! fixed_addresses_setarch_works; then echo "setarch -R is not allowed here"; fi
}

# What a hard stack limit below fuzz_stack_kib changes, when it is: not the addresses, only how
# deep an input may go. Nothing otherwise.
fixed_addresses_stack_note() {
  local kib
  kib=$(fixed_addresses_stack_kib)
  if [ "$kib" -ge "$fuzz_stack_kib" ]; then return 0; fi
  echo "the hard stack limit here is $kib KiB, so the fuzzers start with $kib KiB of stack rather than"
  echo "  $fuzz_stack_kib KiB: their addresses are fixed all the same (the kernel keeps 128 MiB for the stack"
  echo "  below any limit up to that), but an input that needs more stack than that crashes here only."
}

# Whether the caller asked for a failure rather than a run at moving addresses: any value but 0.
fixed_addresses_required() { [ "${FUZZ_REQUIRE_FIXED_ADDRESSES:-0}" != 0 ]; }

# The words for WHAT (one fuzzer, or all of them) running without fixed addresses, for REASON.
fixed_addresses_note() {
  local what=$1 reason=$2 then="FUZZ_REQUIRE_FIXED_ADDRESSES=1 makes such runs fail."
  if fixed_addresses_required; then then="FUZZ_REQUIRE_FIXED_ADDRESSES is set, so such runs fail."; fi
  echo "$reason, so $what without fixed addresses:"
  echo "  the inputs mutated after the seeds may differ from the same commit's on another machine (a crash"
  echo "  or a leak still fails a run). A container needs a seccomp profile that permits"
  echo "  personality(ADDR_NO_RANDOMIZE); $then"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  note=$(fixed_addresses_stack_note)
  if [ -n "$note" ]; then echo "note: $note" >&2; fi
  reason=$(fixed_addresses_refused)
  if [ -z "$reason" ]; then exit 0; fi
  if fixed_addresses_required; then
    echo "error: $(fixed_addresses_note "the fixed fuzz runs would go" "$reason")" >&2
    exit 1
  fi
  echo "warning: $(fixed_addresses_note "the fixed fuzz runs go" "$reason")" >&2
fi
