#!/usr/bin/env bash
# fixed-addresses.sh: whether a fixed fuzz run (tools/run-fuzzer.sh --runs) can start its fuzzer at
# the same addresses as on any other machine. Run, it says so once when it cannot: a warning, or,
# with FUZZ_REQUIRE_FIXED_ADDRESSES=1 (CI), an error and a failure (`make test` runs it before the
# fuzzers). Sourced, it gives the runner the same check and the same words.
#
# Two things move the system's libraries in a fuzzer's address space: address-space randomisation,
# which `setarch -R` turns off where it is allowed (a container's default seccomp profile forbids
# it), and the stack limit: the kernel places the libraries below a gap the size of the stack limit
# (at least 128 MiB), and with no limit at all it lays them out from the bottom up. The runner
# starts each fuzzer with one stack limit, fuzz_stack_kib, the usual default.
fuzz_stack_kib=8192

fixed_addresses_setarch_works() { setarch "$(uname -m)" -R true 2>/dev/null; }
# Only the soft limit is set, so this fails only where the hard limit is lower.
fixed_addresses_stack_settable() { (ulimit -S -s "$fuzz_stack_kib") 2>/dev/null; }

# Why the fuzzers' addresses cannot be fixed here; nothing when they can.
fixed_addresses_refused() {
  if ! fixed_addresses_setarch_works; then
    echo "setarch -R is not allowed here"
  elif ! fixed_addresses_stack_settable; then
    echo "the stack limit cannot be set to $fuzz_stack_kib KiB here (the hard limit is $(ulimit -H -s))"
  fi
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
  reason=$(fixed_addresses_refused)
  if [ -z "$reason" ]; then exit 0; fi
  if fixed_addresses_required; then
    echo "error: $(fixed_addresses_note "the fixed fuzz runs would go" "$reason")" >&2
    exit 1
  fi
  echo "warning: $(fixed_addresses_note "the fixed fuzz runs go" "$reason")" >&2
fi
