#!/usr/bin/env bash
# The results of searches as a client reads them: for positions whose
# outcome is known (proved over the whole move tree by the unit tests of
# the search), the score of the last "info depth" line and the move of the
# "bestmove" line, after "ucinewgame" with the game type and a "position"
# with its past moves, as a client sends them.
# Arguments: the engine, and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
SHORT=$((20 * SLOW))

fail=0
failure() {
  echo "FAIL $*"
  fail=1
}

session_open "$engine" "$SHORT" || failure "start-up: no prompt"

TOWER='Tower { d4 e4 d5 e5 } Breached { d4 } WinSquaresWhite { a4 } WinSquaresBlack { h5 }'

# game type | position | go | score | bestmove ("-" for any legal move)
while IFS='|' read -r game pos go score best; do
  name="$game, $pos, $go"
  send "ucinewgame board $game" "position $pos" "$go"
  mark=$(log_mark)
  expect '^bestmove' "$SHORT" || { failure "$name: no bestmove"; continue; }
  shown=$(log_since "$mark" | grep '^info depth ' | tail -n 1 | sed -E 's/.* score (.*) nodes .*/\1/; s/^info depth 0 score //')
  [[ $shown == "$score" ]] || failure "$name: score '$shown', expected '$score'"
  [[ $best == - || $BEST == "$best" ]] || failure "$name: bestmove $BEST, expected $best"
  others=$(log_since "$mark" | grep -v -e '^info ' -e '^bestmove ')
  [[ -z $others ]] || failure "$name: lines besides info and bestmove: $others"
done <<EOF
magician|fen 8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1|go depth 4|mate 2|e2e5
magician|fen 3k4/8/8/1N5I/W7/8/8/7W w 0 1|go depth 3|mate -1|-
rescuegeneral|fen 6F1/1k6/8/8/8/6H1/M1G5/1S6 w 0 1 a2 $TOWER|go depth 4|mate 2|a2a3
rescuegeneral|fen 8/3f3f/A7/8/6M1/8/1a1F4/8 w 0 1 a6 $TOWER|go depth 5|mate 3|a6a5
rescuevorn|fen 8/8/2k1I3/8/2M5/4F3/8/8 w 0 1 - 1 - 1|go depth 6|mate 3|c4c6
magician|fen 5a2/8/2f1n3/2a5/8/8/8/3J4 w 97 1|go depth 6|cs -100|-
magician|fen 8/a2w4/8/8/6J1/8/3k4/8 b 1 1 moves a7a6 g4h5 a6a7 h5g4 a7a6 g4h5 a6a7|go depth 6|cs -100|h5g4
magician|fen 8/8/8/8/8/2k5/1A6/J7 w 0 1 moves b2c3|go depth 3|mate 0|(none)
rescuegeneral|fen 7k/8/8/8/A7/8/8/J7 b 0 1 a4 $TOWER|go depth 3|mate 0|(none)
EOF

# The search log ends each search with the best move and the reply it
# expects, in short form: "(none)" when the line has no reply (here the
# capture of the only leader ends the game).
send "setoption name Use Search Log value true" "setoption name Search Log Filename value search.log"
# position | best move | reply (patterns)
while IFS='|' read -r pos best reply; do
  rm -f "$SESSION_DIR/search.log"
  send "ucinewgame board magician" "position $pos" "go depth 2"
  expect '^bestmove' "$SHORT" || { failure "search log, $pos: no bestmove"; continue; }
  summary=$(grep -A 1 '^Best move: ' "$SESSION_DIR/search.log" 2>/dev/null)
  [[ $summary =~ ^"Best move: "$best$'\n'"Ponder move: "$reply$ ]] ||
    failure "search log, $pos: summary '$summary', expected best move $best and reply $reply"
done <<EOF
fen 8/8/8/8/8/2k5/1A6/J7 w 0 1|Axc3|\(none\)
fen 8/8/4N3/7k/3A4/1g6/4F2w/5F2 w 0 1|Fe5\+|K[a-h][1-8]
EOF
send "setoption name Use Search Log value false"

session_quit "$SHORT" || failure "quit: exit status $SESSION_STATUS"
[[ $fail -eq 0 ]] && echo "search results: every check passed"
exit $fail
