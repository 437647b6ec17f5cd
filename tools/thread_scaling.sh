#!/usr/bin/env bash
# Measures how the search scales with threads: the time the benchmark
# searches take to reach a fixed depth on its positions (time to depth),
# the nodes they search and the nodes per second, with 1, 2, 4 and 8
# threads (or the counts given), each the mean of REPEAT runs, and the
# speed-up of each count over one thread. Not part of the test suite: a
# run at the default depth takes a few minutes. Measure on an idle machine
# with a release build.
#
#   tools/thread_scaling.sh [ENGINE [DEPTH [REPEAT [THREADS...]]]]
#
# ENGINE defaults to build/vorn, DEPTH to 13, REPEAT to 3. Options for the
# runs (one "setoption" line each, such as
# "setoption name Use Sleeping Threads value false") may be given in the
# environment variable SCALING_OPTIONS, separated by newlines.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
engine=${1:-$root/build/vorn}
depth=${2:-13}
repeat=${3:-3}
shift $(($# < 3 ? $# : 3))
counts=("$@")
((${#counts[@]})) || counts=(1 2 4 8)

# One benchmark run: its total time (ms) and nodes.
run() {  # THREADS
  local out
  out=$(printf '%s\nbench 64 %s %s\nquit\n' "${SCALING_OPTIONS:-}" "$1" "$depth" | "$engine" 2>&1 >/dev/null)
  awk -F': *' '/^Total time/ {t = $2} /^Nodes searched/ {n = $2} END {print t, n}' <<<"$out"
}

printf '%-8s %12s %14s %12s %10s %10s\n' threads "time (ms)" nodes "nodes/s" speed-up nps-gain
base_time=0
base_nps=0
for t in "${counts[@]}"; do
  total_time=0
  total_nodes=0
  for ((r = 0; r < repeat; ++r)); do
    read -r ms nodes < <(run "$t")
    total_time=$((total_time + ms))
    total_nodes=$((total_nodes + nodes))
  done
  time=$((total_time / repeat))
  nodes=$((total_nodes / repeat))
  nps=$((total_nodes * 1000 / (total_time > 0 ? total_time : 1)))
  if ((base_time == 0)); then
    base_time=$time
    base_nps=$nps
  fi
  awk -v t="$t" -v ms="$time" -v n="$nodes" -v nps="$nps" -v bt="$base_time" -v bn="$base_nps" \
    'BEGIN {printf "%-8s %12d %14d %12d %10.2f %10.2f\n", t, ms, n, nps, bt / ms, nps / bn}'
done
