#!/usr/bin/env bash
# The client queries while the computer is moving, on two search threads:
# "checklegalitymatedraw", "convertmovestosan", "gamestate" and "boardtypes" are
# answered, the other queries wait with the please-wait line, and the
# queries leave the game alone: after a console search the move list and
# the backup hold the game's moves and the computer's move only, and a
# client's search answers a legal move of the position it was given. In a
# siege game the queries answer during a search as they do idle: the
# tower and win squares they set up are their position's own.
# Arguments: the engine, and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
AT_ONCE=$((5 * SLOW))
WAIT=' is still making a move...please wait (type q to quit search)'
START_FEN='w1wwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1'
SHUFFLE=$(for ((i = 0; i < 25; ++i)); do printf 'g2f3 e8f7 f3g2 f7e8 '; done)

fail=0

# The queries answered during a search, each with the form of its answer.
answered_queries() {
  send "checklegalitymatedraw g3e3 startpos moves g2f3 c7d6"
  expect '^0 0 \^ \^ \^ \^f2e3 ' "$AT_ONCE" || failure "$1: illegal move not answered"
  send "checklegalitymatedraw g3g2 startpos moves g2f3 c7d6"
  expect '^1 0 \^ \^ \^ \^f2e3 .* \^128 \^Ng2 \^$' "$AT_ONCE" || failure "$1: legal move not answered"
  send "checklegalitymatedraw g2f3 startpos moves $SHUFFLE"
  expect '^1 0 \^' "$AT_ONCE" || failure "$1: move after a long game text not answered"
  send "convertmovestosan $START_FEN moves $SHUFFLE"
  expect '^(Kf3 A8f7 Kg2 Afe8 ){25} $' "$AT_ONCE" || failure "$1: short forms not answered"
  send boardtypes
  expect '^basic magician powermagician rescuegeneral rescuevorn $' "$AT_ONCE" || failure "$1: boardtypes not answered"
  send "gamestate startpos moves g2f3 c7d6"
  expect '^gamestate \^[^ ]+ w 2 1 \^playing \^none \^ \^.*g3g2,Ng2,normal,none .* \^' "$AT_ONCE" ||
    failure "$1: gamestate not answered"
}

# The queries (and the game commands) that wait until the search is over,
# refused with the name of the side to move.
refused_queries() {  # NAME SIDE
  local mark waiting=(key dms leg qc qu ev nev cap eval showmoves "perft 1")
  mark=$(log_mark)
  send "${waiting[@]}" isready
  expect '^readyok$' "$AT_ONCE" || failure "$1: isready not answered"
  local refusals
  refusals=$(log_since "$mark" | grep -cxF "$2$WAIT")
  ((refusals == ${#waiting[@]})) || failure "$1: $refusals refusals for ${#waiting[@]} waiting queries"
}

session_open "$engine" "$AT_ONCE" || failure "start-up: no prompt"
send "setoption name OwnBook value false" "setoption name Threads value 2"

# A console game: two moves, then the computer thinks while the queries
# come, each with a game of its own.
send "m g2f3" "m c7d6" showmoves
expect '^1\.\. g2f3 c7d6$' "$AT_ONCE" || failure "console game: moves not listed"
send "g 60" isready
expect '^readyok$' "$AT_ONCE" || failure "console search: isready not answered"
answered_queries "console search"
refused_queries "console search" WHITE
send stop
expect '^  WHITE moves ' "$AT_ONCE" || failure "console search: no computer move"
computer_move=${LINE#  WHITE moves }
send showmoves
expect '^1\.\. g2f3 c7d6$' "$AT_ONCE" || failure "console search: first moves changed"
expect '^2\.\. ' "$AT_ONCE"
[[ $LINE == "2.. $computer_move" ]] || failure "console search: move list after the search is '$LINE'"
send isready
expect '^readyok$' "$AT_ONCE" || failure "console search: isready after showmoves"
backup=$(cat "$SESSION_DIR/backup.txt" 2>/dev/null)
[[ $backup =~ startpos\ moves\ +g2f3\ +c7d6\ +$computer_move\ *$ ]] ||
  failure "console search: backup after the search: $backup"

# A client's search: the queries leave its position alone.
send "position startpos moves g2f3" "go infinite" isready
expect '^readyok$' "$AT_ONCE" || failure "client search: isready not answered"
answered_queries "client search"
refused_queries "client search" BLACK
send stop
expect '^bestmove' "$AT_ONCE" || failure "client search: no bestmove"
send "checklegalitymatedraw $BEST startpos moves g2f3"
expect '^[01] [01] \^' "$AT_ONCE"
[[ $LINE == "1 "* ]] || failure "client search: bestmove $BEST is not legal after g2f3"

# A siege game: the queries answer alike during a search and idle, the
# one on a board with a tower of its own too.
siege_queries() {
  send "checklegalitymatedraw g2f3 startpos moves"
  expect '^[01] [01] \^' "$AT_ONCE"
  [[ $LINE == "1 0 ^ ^ ^ ^f2e3 "*" ^128 ^Kf3 ^" ]] || failure "$1: query answered '$LINE'"
  send "convertmovestosan 7k/8/8/8/8/3M4/8/K7 w 0 1 - Tower { d4 } moves d3d4" isready
  expect '^(readyok|.* )$' "$AT_ONCE"
  [[ $LINE == "Md4<%  " ]] || failure "$1: short forms answered '$LINE'"
}
send "ucinewgame board rescuegeneral" "position startpos" "go infinite" isready
expect '^readyok$' "$AT_ONCE" || failure "siege search: isready not answered"
siege_queries "siege search"
send stop
expect '^bestmove' "$AT_ONCE" || failure "siege search: no bestmove"
siege_queries "siege game"

session_quit "$AT_ONCE" || failure "quit: exit status $SESSION_STATUS"
[[ -s $SESSION_DIR/err ]] && failure "standard error: $(head -c 2000 "$SESSION_DIR/err")"
exit $fail
