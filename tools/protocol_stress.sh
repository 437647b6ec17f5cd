#!/usr/bin/env bash
# The long forms of the protocol stress tests. Not part of the test suite:
# a run of a hundred thousand lines takes several minutes.
#
#   tools/protocol_stress.sh [LINES [ENGINE [SEED [THREADS]]]]
#
# First the mixed conversation of tests/e2e/protocol_mix_test.sh for LINES
# lines (default 100000): client and console searches, queries, options,
# new games, console commands and odd lines in random order, switching
# between the thread counts THREADS (default "1 2 4"). Then the fast
# client of tests/e2e/protocol_stress_test.sh (position, go, stop, wait
# for bestmove) for LINES / 10 cycles, ending with its files that are no
# game files (FIFOs, devices, links, endless and oversized inputs) opened,
# saved onto and named as the search log. ENGINE defaults to build/vorn, SEED
# (every random choice) to 7. Prints the totals of each run (lines sent,
# searches, thread counts, wall time, whether the contract held), any
# failure with the lines around it, and exits 0 only when both held.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
lines=${1:-100000}
engine=${2:-$root/build/vorn}
seed=${3:-7}
threads=${4:-1 2 4}
start=$SECONDS
VORN_MIX_LINES=$lines VORN_STRESS_SEED=$seed VORN_MIX_THREADS=$threads \
  bash "$root/tests/e2e/protocol_mix_test.sh" "$engine" release
mix=$?
VORN_STRESS_CYCLES=$((lines / 10)) VORN_STRESS_SEED=$seed bash "$root/tests/e2e/protocol_stress_test.sh" "$engine" release
cycles=$?
echo "seed $seed: mixed run exit status $mix, stop cycles exit status $cycles, $((SECONDS - start)) s in all"
((mix == 0 && cycles == 0))
