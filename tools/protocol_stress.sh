#!/usr/bin/env bash
# The long form of the protocol stress test (tests/e2e/protocol_stress_test.sh):
# a well-behaved fast client sending position, go, stop and waiting for
# bestmove, for many cycles. Not part of the test suite: a run of ten
# thousand cycles takes a few minutes.
#
#   tools/protocol_stress.sh [CYCLES [ENGINE [SEED]]]
#
# CYCLES defaults to 10000, ENGINE to build/vorn, SEED (the choice of
# positions, limits and ways of stopping) to that of the test. Exits with
# the test's status and prints its summary line (and any failure).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cycles=${1:-10000}
engine=${2:-$root/build/vorn}
seed=${3:-7}
start=$SECONDS
VORN_STRESS_CYCLES=$cycles VORN_STRESS_SEED=$seed bash "$root/tests/e2e/protocol_stress_test.sh" "$engine"
status=$?
echo "seed $seed, exit status $status, $((SECONDS - start)) s in all"
exit $status
