#!/usr/bin/env bash
# Measures how long searches take as a client sees it: the time from
# writing "go" to reading "bestmove". For "go movetime N" it reports the
# overhead (that time minus N); for searches on a clock (wtime, btime,
# winc, binc, movestogo) it reports the time left of the side to move and
# counts the searches that ran past it. Not part of the test suite; a run
# takes about two minutes.
#
#   tools/search_timing.sh [ENGINE [REPEAT]]
#
# ENGINE defaults to build/vorn. REPEAT (default 1) multiplies the number
# of searches of each kind. The times include the client's own reading of
# the engine's lines (a fraction of a millisecond per line). Exits with 1
# if an answer is missing or a search ran past a clock of 20 ms or more
# (the first iteration is always completed, so a clock of a millisecond or
# two is overrun by design).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/lib/engine_session.sh"
engine=${1:-$root/build/vorn}
repeat=${2:-1}

# Positions in rotation, and the side to move in each.
positions=('startpos' 'startpos moves g4f5' 'startpos moves g4f5 d7f5 h4g5 a5b4'
  'startpos moves g4f5 d7f5 h4g5 a5b4 g3e3')
sides=(w b w b)

session_start "$engine"
trap session_cleanup EXIT
expect '^Type \? for help' 10 || { echo "the engine did not start"; exit 1; }
status=0

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# Runs COUNT x REPEAT searches of GO, leaving the times to the answer (in
# microseconds) in TIMES and the clock of the side to move (in ms, empty
# without one) in CLOCKS.
run_searches() {  # COUNT GO
  local i p t0
  TIMES=()
  CLOCKS=()
  for ((i = 0; i < $1 * repeat; ++i)); do
    p=$((i % ${#positions[@]}))
    send "position ${positions[p]}"
    t0=${EPOCHREALTIME/./}
    send "$2"
    if ! expect '^bestmove' 60; then
      echo "no bestmove for $2 in ${positions[p]}"
      status=1
      return 1
    fi
    TIMES+=($((${EPOCHREALTIME/./} - t0)))
    if [[ ${sides[p]} == w && $2 =~ wtime\ (-?[0-9]+) ]] || [[ ${sides[p]} == b && $2 =~ btime\ (-?[0-9]+) ]]; then
      CLOCKS+=("${BASH_REMATCH[1]}")
    else
      CLOCKS+=("")
    fi
  done
}

# One line per kind: the mean and the largest time to the answer, and the
# mean and the largest overhead beyond the move time.
movetime() {  # COUNT N
  local t total=0 max=0
  run_searches "$1" "go movetime $2" || return
  for t in "${TIMES[@]}"; do
    total=$((total + t))
    ((t > max)) && max=$t
  done
  total=$((total / ${#TIMES[@]}))
  printf '%-36s %5d %9s %9s %9s %9s\n' "go movetime $2" ${#TIMES[@]} "$(ms $total)" "$(ms $max)" \
    "$(ms $((total - $2 * 1000)))" "$(ms $((max - $2 * 1000)))"
}

# One line per kind: the mean and the largest time to the answer, the
# least time left on the clock of the side to move, and the number of
# searches that ran past that clock.
clock() {  # COUNT GO
  local i t left least= past=0 total=0 max=0 smallest=
  run_searches "$1" "$2" || return
  for i in "${!TIMES[@]}"; do
    t=${TIMES[i]}
    total=$((total + t))
    ((t > max)) && max=$t
    left=$((CLOCKS[i] * 1000 - t))
    [[ -z $least ]] || ((left < least)) && least=$left
    ((left < 0)) && past=$((past + 1))
    [[ -z $smallest ]] || ((CLOCKS[i] < smallest)) && smallest=${CLOCKS[i]}
  done
  printf '%-52s %5d %9s %9s %9s %5d\n' "$2" ${#TIMES[@]} "$(ms $((total / ${#TIMES[@]})))" "$(ms $max)" \
    "$(ms $least)" $past
  ((past > 0 && smallest >= 20)) && status=1
  return 0
}

echo "go movetime N: time from go to bestmove, and the overhead beyond N (ms)"
printf '%-36s %5s %9s %9s %9s %9s\n' search runs mean max overhead "max over"
movetime 100 100
movetime 10 1000
movetime 50 10
movetime 50 1
echo
echo "Searches on a clock: time from go to bestmove, the least time left of the side to move, the runs past it (ms)"
printf '%-52s %5s %9s %9s %9s %5s\n' search runs mean max "least left" past
clock 20 'go wtime 1000 btime 1000'
clock 20 'go wtime 100 btime 100'
clock 20 'go wtime 1 btime 1'
clock 20 'go wtime 0 btime 0'
clock 20 'go wtime 300 btime 300 winc 1000 binc 1000'
clock 20 'go wtime 500 btime 500 winc 100 binc 100 movestogo 1'
clock 20 'go wtime 1000 btime 1000 movestogo 1'
clock 20 'go wtime 2000 btime 2000 movestogo 2'
clock 20 'go wtime 400 btime 400 movestogo 40'
clock 20 'go wtime 60000 btime 200'
clock 20 'go wtime 200 btime 60000'

session_quit 10 || { echo "quit: exit status $SESSION_STATUS"; status=1; }
exit $status
