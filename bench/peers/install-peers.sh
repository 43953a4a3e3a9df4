#!/usr/bin/env bash
# Installs the comparison peers the benchmarks under bench/peers run against: LÖVE 11.4 (Debian's
# "love") for the particle scene. Not part of the build or the tests, only for whoever runs a peer.
# Idempotent: nothing is installed when the packages are already there.
set -euo pipefail
exec "$(dirname "$0")/../../tools/install-deps.sh" love
