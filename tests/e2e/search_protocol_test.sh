#!/usr/bin/env bash
# The search as a client sees it: every accepted "go" is answered by one
# "bestmove" line, whose move is legal in the position searched and whose
# ponder move is legal after it; "stop", "ponderhit", "isready" and "quit"
# act while a search runs, everything else is refused then; and no input,
# however odd, loses an answer, adds one, crashes or hangs the engine.
# Waits have deadlines; nothing waits a fixed time for an answer.
# Arguments: the engine, and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
AT_ONCE=$((5 * SLOW))  # an answer due at once: after "stop", "isready", ...
SHORT=$((20 * SLOW))   # a small search that ends by itself

# Positions, as the words after "position".
START='startpos'
BLACK='startpos moves g4f5'
MATE_IN_ONE='fen k7/8/7s/8/f7/8/W1a5/J7 b 0 1'          # Black mates with c2b2
MATED="$MATE_IN_ONE moves c2b2"                         # White to move, in check, no move
STALEMATED='fen 6nk/8/8/8/8/8/3f4/J7 w 0 1'            # White to move, no move, no check
FOUR_MOVES='fen k7/8/8/8/4f3/3w4/2AA4/4KAm1 w 0 1'      # White has four legal moves
PROMOTING='fen s6k/8/2J5/8/8/8/8/8 w 0 1'               # White's vorn archer can promote
REFUSED_BLACK='BLACK is still making a move...please wait (type q to quit search)'

fail=0

GOES=0  # the "go" commands accepted so far: each owes exactly one bestmove

session_open "$engine" "$AT_ONCE" || failure "start-up: no prompt"

# The answer just read must be legal: its move in POS, its ponder move
# after that move. "(none)" is right only when POS has no legal move.
# The position of the loop is POS again afterwards.
check_answer() {  # NAME POS
  local mark
  if [[ $BESTMOVES -ne $GOES ]]; then
    failure "$1: $BESTMOVES bestmove lines for $GOES accepted go commands"
    GOES=$BESTMOVES
  fi
  if [[ -z $BEST ]]; then
    failure "$1: malformed bestmove line: $LINE"
    return
  fi
  if [[ $BEST == "(none)" ]]; then
    [[ $PONDER == "(none)" ]] || failure "$1: ponder move $PONDER without a move"
    send "position $2" leg
    expect '^legal moves:' "$AT_ONCE" || failure "$1: no move list"
    [[ $LINE =~ ^legal\ moves:\ (\.\.)?$ ]] || failure "$1: bestmove (none), but ${LINE}"
    return
  fi
  mark=$(log_mark)
  send "position $(with_moves "$2" "$BEST")"
  [[ $PONDER != "(none)" ]] && send "position $(with_moves "$2" "$BEST" "$PONDER")"
  send "position $2" isready
  expect '^readyok$' "$AT_ONCE" || failure "$1: no readyok after the legality check"
  if log_since "$mark" | grep -q '^?Illegal'; then
    failure "$1: bestmove $BEST ponder $PONDER is not legal in position $2"
  fi
}

# Sends the position and the go, then waits for the answer, checks that
# it arrived as MODE says and that it is legal:
#   self  the search ends by itself
#   stop  it runs until "stop", which answers at once
#   any   either (a "stop" is sent if it has not ended soon)
search() {  # NAME POS GO MODE
  local name=$1 pos=$2 go=$3 mode=$4
  send "position $pos" "$go"
  GOES=$((GOES + 1))
  case $mode in
    self)
      expect '^bestmove' "$SHORT" || { failure "$name: no bestmove within $SHORT s"; return 1; }
      ;;
    stop)
      expect '^info' "$SHORT" || { failure "$name: no info line"; return 1; }
      if expect '^bestmove' 0.3; then
        failure "$name: the search ended before stop"
      else
        stop_search "$name" || return 1
      fi
      ;;
    any)
      expect '^(info|bestmove)' "$SHORT" || { failure "$name: neither info nor bestmove"; return 1; }
      if [[ $LINE != bestmove* ]] && ! expect '^bestmove' 0.5; then
        stop_search "$name" || return 1
      fi
      ;;
  esac
  check_answer "$name" "$pos"
}

stop_search() {  # NAME
  send stop
  expect '^bestmove' "$AT_ONCE" && return
  failure "$1: no bestmove within $AT_ONCE s of stop"
  return 1
}

# --- Opening moves without a search -----------------------------------------
# On the start board, and after one white move, the engine's own opening
# rules answer at once, whatever the depth asked: one legal bestmove and no
# iteration. The other searches of this script are the subject, so the
# rules are switched off for them.
for pos in "$START" "$BLACK"; do
  mark=$(log_mark)
  search "opening move in $pos" "$pos" 'go depth 60' self
  log_since "$mark" | grep -q '^info depth' && failure "opening move in $pos: the position was searched"
done
send "setoption name OwnBook value false"

# --- Answers to searches with each kind of limit -------------------------
while IFS='|' read -r pos go; do
  search "$go in $pos" "$pos" "$go" self
done <<EOF
$START|go depth 4
$BLACK|go depth 3
$START|go nodes 3000
$BLACK|go movetime 50
$START|go wtime 300 btime 300
$BLACK|go wtime 2000 btime 400 winc 50 binc 50 movestogo 3
$PROMOTING|go depth 5
$FOUR_MOVES|go depth 5
$START|go
EOF

search "searchmoves" "$START" "go depth 3 searchmoves nonsense g4f5" self
[[ $BEST == g4f5 ]] || failure "searchmoves g4f5: bestmove $BEST"

# --- Positions without a legal move ---------------------------------------
while IFS='|' read -r pos go mode score; do
  mark=$(log_mark)
  search "$go in $pos" "$pos" "$go" "$mode"
  log_since "$mark" | grep -qx "info depth 0 score $score" ||
    failure "$go in $pos: no line 'info depth 0 score $score'"
  [[ $(log_since "$mark" | grep -m1 '^bestmove') == "bestmove (none) ponder (none)" ]] ||
    failure "$go in $pos: answer is not 'bestmove (none) ponder (none)'"
done <<EOF
$MATED|go depth 3|self|mate 0
$MATED|go wtime 100 btime 100|self|mate 0
$MATED|go infinite|stop|mate 0
$STALEMATED|go|self|cs 0
EOF

# --- go mate 1 -------------------------------------------------------------
mark=$(log_mark)
search "go mate 1" "$MATE_IN_ONE" "go mate 1" self
log_since "$mark" | grep -q '^info .* score mate 1 ' || failure "go mate 1: no 'score mate 1'"
send "position $(with_moves "$MATE_IN_ONE" "$BEST")" leg
expect '^legal moves:' "$AT_ONCE"
[[ $LINE == 'legal moves: ' ]] || failure "go mate 1: $BEST does not mate, White has $LINE"

# Found while pondering, the mate is kept until "ponderhit".
send "position $MATE_IN_ONE" "go ponder mate 1"
GOES=$((GOES + 1))
expect '^info .* score mate 1 ' "$SHORT" || failure "go ponder mate 1: no 'score mate 1'"
expect '^bestmove' 0.5 && failure "go ponder mate 1: ended before ponderhit"
send ponderhit
expect '^bestmove' "$AT_ONCE" || failure "go ponder mate 1 then ponderhit: no bestmove within $AT_ONCE s"
check_answer "go ponder mate 1 then ponderhit" "$MATE_IN_ONE"

# --- Several lines ----------------------------------------------------------
# Each iteration prints one line per principal variation (as many as the
# option asks, at most one per legal move), numbered from 1, each with
# its own first move.
multipv_lines() {  # NAME POS DEPTH LINES
  local mark problems
  mark=$(log_mark)
  search "$1" "$2" "go depth $3" self || return
  problems=$(log_since "$mark" | awk -v depth="$3" -v lines="$4" '
    /^info depth [0-9]+ .* multipv [0-9]+ pv / {
      d = $3
      for (i = 1; i <= NF; ++i) {
        if ($i == "multipv") k = $(i + 1)
        if ($i == "pv") first = $(i + 1)
      }
      if (k != ++seen[d]) print "depth " d ": line " k " where " seen[d] " was due"
      if ((d, first) in taken) print "depth " d ": first move " first " twice"
      taken[d, first] = 1
    }
    END {
      for (d = 1; d <= depth; ++d)
        if (seen[d] != lines) print "depth " d ": " seen[d] + 0 " lines, not " lines
    }')
  [[ -z $problems ]] || failure "$1: $problems"
}

send "setoption name MultiPV value 3"
multipv_lines "MultiPV 3" "$START" 4 3
send "setoption name MultiPV value 500"
multipv_lines "MultiPV above the legal moves" "$FOUR_MOVES" 3 4
send "setoption name MultiPV value 1"
multipv_lines "MultiPV back to 1" "$BLACK" 3 1

# --- stop, ponderhit and isready during a search ---------------------------
for go in 'go infinite' 'go ponder' 'go ponder wtime 300 btime 300'; do
  send "position $START" "$go"
  GOES=$((GOES + 1))
  expect '^info' "$SHORT" || failure "$go: no info line"
  send isready
  expect '^(readyok|bestmove)' "$AT_ONCE" || failure "$go: isready not answered"
  [[ $LINE == readyok ]] || failure "$go: ended before stop"
  expect '^bestmove' 0.5 && failure "$go: ended before stop"
  stop_search "$go then stop" && check_answer "$go then stop" "$START"
done

# A pondering search runs whatever its clock; on "ponderhit" it becomes a
# timed search that ends by itself (at once here: the small clock counts
# from the start), or ends at once if it had already finished.
for go in 'go ponder wtime 300 btime 300' 'go ponder depth 2' 'go ponder wtime 1000 btime 1000 movestogo 1' \
  'go ponder nodes 5000'; do
  send "position $BLACK" "$go"
  GOES=$((GOES + 1))
  expect '^info' "$SHORT" || failure "$go: no info line"
  expect '^bestmove' 0.5 && failure "$go: ended before ponderhit"
  send ponderhit
  expect '^bestmove' "$SHORT" || failure "$go then ponderhit: no bestmove within $SHORT s"
  check_answer "$go then ponderhit" "$BLACK"
done

# "q", the console's way to stop, is refused like any console command and
# stops the search as well.
send "position $START" "go infinite"
GOES=$((GOES + 1))
expect '^info' "$SHORT" || failure "q: no info line"
send q
expect '^bestmove' "$AT_ONCE" || failure "q: no bestmove within $AT_ONCE s"
check_answer "q" "$START"

# With no search running "stop" and "ponderhit" are answered by nothing.
mark=$(log_mark)
send stop ponderhit isready
expect '^readyok$' "$AT_ONCE" || failure "idle stop: no readyok"
[[ -z $(log_since "$mark" | grep -v '^readyok$') ]] || failure "idle stop or ponderhit printed: $(log_since "$mark")"

# --- Odd "go" commands: each is one search with one legal answer ----------
while IFS='|' read -r mode go; do
  search "$go" "$START" "$go" "$mode"
done <<'EOF'
self|go foo 17 bar -3 infinitely
self|go depth 0
self|go depth -4
self|go depth
self|go depth x3
self|go movetime 0
self|go movetime -50
self|go nodes 1
self|go nodes -1
self|go wtime 1 btime 1
self|go wtime 0 btime 0
self|go wtime 0
self|go wtime -100 btime -100 winc -5 binc -5
self|go wtime 300 btime 300 movestogo 0
self|go wtime 300 btime 300 movestogo -5
self|go wtime 300 btime 300 movestogo 2147483647
self|go depth 2 searchmoves a1a1 zz99 (none) 0000 h8h8
self|go depth 2 searchmoves
any|go wtime 2147483647 btime 2147483647
any|go wtime 99999999999999999999 btime -99999999999999999999
any|go depth 99999999999
any|go movetime 2147483647
any|go nodes 99999999999
any|go mate -1
any|go mate 0 depth 3
EOF

# --- Commands refused during a search -------------------------------------
long_line=$(head -c 1000000 /dev/zero | tr '\0' 'x')
refused=('go depth 1' 'go infinite' 'position startpos' 'setoption name MultiPV value 3'
  'setoption name Hash value 64' 'ucinewgame' 'uci' 'perft 3' "$long_line")

# While the search is quiet (a mate found, every iteration done, waiting
# for "stop"), each refused command is answered by exactly one line that
# names the side to move, and none of them changes what the search or the
# next one uses.
send "position $MATE_IN_ONE" "go infinite"
GOES=$((GOES + 1))
expect '^info depth 100 ' "$SHORT" || failure "refused: the mate search did not reach depth 100"
mark=$(log_mark)
send "${refused[@]}" isready
expect '^(readyok|bestmove)' "$AT_ONCE" || failure "refused: isready not answered"
[[ $LINE == readyok ]] || failure "refused: the search ended before stop"
answers=$(log_since "$mark" | grep -vx readyok)
expected=$(for _ in "${refused[@]}"; do echo "$REFUSED_BLACK"; done)
[[ $answers == "$expected" ]] ||
  failure "refused: expected ${#refused[@]} lines '$REFUSED_BLACK', got: ${answers:0:500}"
stop_search "refused"
[[ $BEST == c2b2 ]] || failure "refused: the search did not keep its mate, bestmove $BEST"
# The next search, without a new position, searches the position set
# before the refused one (the mate again), with a single line.
mark=$(log_mark)
send "go depth 2"
GOES=$((GOES + 1))
expect '^bestmove' "$SHORT" || failure "after refused: no bestmove"
check_answer "after refused" "$MATE_IN_ONE"
[[ $BEST == c2b2 ]] || failure "after refused: bestmove $BEST, not the mate"
log_since "$mark" | grep -Eq ' multipv ([02-9]|[1-9][0-9]+) ' && failure "after refused: the refused MultiPV took effect"
log_since "$mark" | grep -q '^uciok' && failure "after refused: the refused uci was answered"

# While the search is busy printing, the refused commands are still each
# answered once (the please-wait text may share a line with an info line),
# and "stop" then gives the one answer.
send "position $START" "go infinite"
GOES=$((GOES + 1))
expect '^info' "$SHORT" || failure "refused busy: no info line"
send "${refused[@]}"
for ((i = 0; i < ${#refused[@]}; ++i)); do
  expect 'is still making a move\.\.\.please wait' "$AT_ONCE" || {
    failure "refused busy: only $i of ${#refused[@]} commands answered"
    break
  }
done
stop_search "refused busy" && check_answer "refused busy" "$START"

# --- The end: one answer per go, then quit --------------------------------
ENDING=quit
session_quit "$AT_ONCE" ||
  failure "quit: exit status $SESSION_STATUS; standard error: $(head -c 2000 "$SESSION_DIR/err")"
[[ $BESTMOVES -eq $GOES ]] || failure "$BESTMOVES bestmove lines for $GOES accepted go commands"
[[ $BAD_BESTMOVES -eq 0 ]] || failure "$BAD_BESTMOVES malformed bestmove lines"
session_cleanup

# --- quit or end of input during a search ----------------------------------
# The process prints the answer of the running search, then ends with 0.
for ENDING in quit 'end of input'; do
  for go in 'go infinite' 'go ponder' 'go depth 60'; do
    session_start "$engine"
    send "setoption name OwnBook value false" "position $START" "$go"
    expect '^info' "$SHORT" || failure "$ENDING during $go: no info line"
    if [[ $ENDING == quit ]]; then
      session_quit "$AT_ONCE"
    else
      session_close_input "$AT_ONCE"
    fi
    [[ $SESSION_STATUS -eq 0 ]] || failure "$ENDING during $go: exit status $SESSION_STATUS"
    [[ $BESTMOVES -eq 1 && $BAD_BESTMOVES -eq 0 ]] ||
      failure "$ENDING during $go: $BESTMOVES bestmove lines ($BAD_BESTMOVES malformed)"
    [[ $(tail -n 1 "$SESSION_LOG") == bestmove* ]] || failure "$ENDING during $go: output after the bestmove"
    session_cleanup
  done
done

# A search given as the command line's only command ends with the line.
for go in 'go infinite' 'go ponder'; do
  out=$(cd "${TMPDIR:-/tmp}" && timeout $((4 * AT_ONCE)) "$engine" $go </dev/null)
  status=$?
  [[ $status -eq 0 ]] || failure "command line $go: exit status $status"
  [[ $(grep -c '^bestmove [^ ]* ponder [^ ]*$' <<<"$out") -eq 1 ]] || failure "command line $go: not one bestmove"
done

[[ $fail -eq 0 ]] && echo "search protocol: every check passed"
exit $fail
