#!/usr/bin/env bash
# The thread and skill options as a client sets them: values out of range
# or not numbers are ignored, the largest thread count works, the pool may
# grow and shrink between searches, a thread count sent during a search is
# refused until it ends, and every "go" still gets one legal "bestmove".
# Arguments: the engine, and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
AT_ONCE=$((5 * SLOW))
SHORT=$((30 * SLOW))
REFUSED='WHITE is still making a move...please wait (type q to quit search)'

fail=0

GOES=0
session_open "$engine" "$AT_ONCE" || failure "start-up: no prompt"

# The answer of the search just read is one per "go", and legal from the
# start position (with its ponder move after it).
check_answer() {  # NAME
  local mark
  [[ $BESTMOVES -eq $GOES ]] || failure "$1: $BESTMOVES bestmove lines for $GOES go commands"
  GOES=$BESTMOVES
  [[ -n $BEST && $BEST != "(none)" ]] || {
    failure "$1: bad bestmove line: $LINE"
    return
  }
  mark=$(log_mark)
  send "position startpos moves $BEST $PONDER" isready
  expect '^readyok$' "$AT_ONCE" || failure "$1: no readyok after the legality check"
  log_since "$mark" | grep -q '^?Illegal' && failure "$1: bestmove $BEST ponder $PONDER is not legal"
}

search_after() {  # NAME SETOPTION-LINE...
  local name=$1
  shift
  send "$@" "position startpos" "go depth 6"
  GOES=$((GOES + 1))
  expect '^bestmove' "$SHORT" || failure "$name: no bestmove"
  check_answer "$name"
}

# Refused values leave the pool as it was; each is followed by a search.
for value in 0 -1 65 1000000000000 four '' '4 threads'; do
  search_after "Threads '$value'" "setoption name Threads value $value"
done
search_after "Threads 64" "setoption name Threads value 64"
search_after "Threads 1" "setoption name Threads value 1"
search_after "Threads 8" "setoption name Threads value 8"
search_after "Threads 2" "setoption name Threads value 2"
search_after "split options" "setoption name Min Split Depth value 4" \
  "setoption name Max Threads per Split Point value 8" "setoption name Use Sleeping Threads value false"
for value in -1 21 ''; do
  search_after "Skill Level '$value'" "setoption name Skill Level value $value"
done
# A word reads as the number 0, the weakest level.
search_after "Skill Level 'weak'" "setoption name Skill Level value weak"
search_after "Skill Level 20" "setoption name Skill Level value 20"

# During a search the thread count is refused and the search goes on,
# with the threads it started with, to its one answer.
send "setoption name Threads value 4" "position startpos" "go infinite"
GOES=$((GOES + 1))
expect '^info depth' "$SHORT" || failure "go infinite: no info line"
mark=$(log_mark)
send "setoption name Threads value 1" "setoption name Threads value 64" "isready"
expect '^readyok$' "$AT_ONCE" || failure "no readyok during the search"
[[ $(log_since "$mark" | grep -cxF "$REFUSED") -eq 2 ]] || failure "Threads during a search not refused twice"
send stop
expect '^bestmove' "$AT_ONCE" || failure "no bestmove after stop"
check_answer "stopped search"
search_after "after the refusal" "setoption name Threads value 3"

send "setoption name Threads value 4" "position startpos" "go infinite"
GOES=$((GOES + 1))
expect '^info depth' "$SHORT" || failure "quit: no info line"
session_quit "$AT_ONCE" || failure "quit during a threaded search: exit status $SESSION_STATUS"
[[ $BESTMOVES -eq $GOES ]] || failure "quit: $BESTMOVES bestmove lines for $GOES go commands"

exit $fail
