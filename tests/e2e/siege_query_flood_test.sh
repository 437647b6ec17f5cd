#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A client's queries in the siege games while a console search finishes:
# the finishing search counts the game's moves on a position of its own
# while the queries set up theirs, and neither may touch what the other,
# or the search, reads (the tower and win squares of the siege games are
# the position's own). Every query answers as it does on an idle engine,
# the search plays its move, and the engine ends cleanly with nothing on
# standard error (a race report of the thread-sanitizer build goes there
# and ends the engine).
# Arguments: the engine, and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
AT_ONCE=$((5 * SLOW))
# Queries sent after each bestmove, so that the flood spans the search's
# last steps whatever the timing.
AFTER=20
# Computer moves per game: the first two come from the opening rules, the
# third from a search.
ROUNDS=3

fail=0

# NAME GAME QUERY: the answer of QUERY on the idle engine, then ROUNDS
# times "g" with QUERY sent over and over until its bestmove and AFTER
# queries more, each answer read before the next query is sent.
flood() {
  local name=$1 game=$2 query=$3 idle answers=0 after round bestmoves
  send "new $game" "$query"
  expect '^[01] [01] \^' "$AT_ONCE" || failure "$name: no idle answer"
  idle=$LINE
  [[ $idle == "1 0 ^"* ]] || failure "$name: idle answer '$idle'"
  for ((round = 1; round <= ROUNDS; ++round)); do
    bestmoves=$BESTMOVES
    after=0
    send "g 1 depth 3"
    while ((after < AFTER)); do
      send "$query"
      if ! expect '^[01] [01] \^' "$AT_ONCE"; then
        failure "$name: query $((answers + 1)) not answered"
        return
      fi
      [[ $LINE == "$idle" ]] || failure "$name: answer $((answers + 1)) during move $round: '$LINE'"
      answers=$((answers + 1))
      ((BESTMOVES > bestmoves)) && after=$((after + 1))
    done
    ((BESTMOVES == bestmoves + 1 && BAD_BESTMOVES == 0)) ||
      failure "$name: move $round: $((BESTMOVES - bestmoves)) bestmove lines, $BAD_BESTMOVES malformed"
  done
}

session_open "$engine" "$AT_ONCE" || failure "start-up: no prompt"
flood rescuegeneral rescuegeneral "checklegalitymatedraw g2f3 startpos moves"
flood rescuevorn rescuevorn "checklegalitymatedraw h3g2 startpos moves"

session_quit "$AT_ONCE" || failure "quit: exit status $SESSION_STATUS"
[[ -s $SESSION_DIR/err ]] && failure "standard error: $(head -c 2000 "$SESSION_DIR/err")"
exit $fail
