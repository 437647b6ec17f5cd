#!/usr/bin/env bash
# A mixed conversation, chosen at random from a seed: client searches
# (position, go with every kind of limit, stop, ponderhit), console
# searches ("g"), isready, options (the thread count among them, changed
# between searches), new games of every type, the client queries, console
# commands (d, leg, eval, m, undo, redo, start, end, showmoves, hint) and
# odd lines (unknown words, empty lines, very long lines, binary bytes),
# idle and while a search runs. What must hold throughout:
#
# - every search started is answered by exactly one bestmove, legal in the
#   position searched (the engine's own "leg" listing, taken just before),
#   and no bestmove comes without a search;
# - every "isready" is answered by "readyok" within a deadline: it is the
#   point at which the lines sent before it are judged;
# - while a search cannot end by itself ("go infinite", "go ponder"), every
#   command that must wait is refused, once each, and the others answered;
#   when idle every odd line is answered "Unknown command: ...";
# - a query answers in its one-line form, or "Unknown command: ..." (or a
#   refusal during a search) where the engine does not know it; it answers
#   alike idle and during a search, in the siege games too;
# - the engine exits with status 0 after "quit", with nothing on standard
#   error.
#
# Arguments: the engine and the kind of build ("release" or "checked").
# VORN_MIX_LINES (the number of lines to send, 600 by default, 300
# in the checked builds), VORN_STRESS_SEED and VORN_MIX_THREADS (the
# thread counts to switch between, "1 2 4" by default) choose the run;
# tools/protocol_stress.sh runs the long form. The last line printed holds
# the totals.
set -u
export LC_ALL=C  # the answers to binary lines are bytes, not text
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
lines=${VORN_MIX_LINES:-$((SLOW > 1 ? 300 : 600))}
seed=${VORN_STRESS_SEED:-11}
RANDOM=$seed # a failure reruns with the same choices
read -r -a thread_counts <<<"${VORN_MIX_THREADS:-1 2 4}"
AT_ONCE=$((5 * SLOW))
# Searches with a small limit end by themselves; in a checked build even
# depth 4 with a few threads takes a while.
NATURAL=$((10 * SLOW))
unset VORN_E2E_THREADS # this run chooses its thread counts itself

fail=0
failure() {
  ((fail)) || first_failure_line=$SENT
  echo "FAIL (seed $seed, line $SENT sent): $*"
  fail=1
}

# ---------------------------------------------------------------------------
# What is sent

SENT=0
put() {
  send "$@"
  SENT=$((SENT + $#))
}

# Positions for client searches; those from the magician start board only
# while that is the game played, the FENs under any game type.
fen_positions=(
  'fen 8/1k6/8/8/8/8/8/6K1 w 0 1'
  'fen k7/8/8/8/4f3/3w4/2AA4/4KAm1 w 0 1'
  'fen k7/8/7s/8/f7/8/W1a5/J7 b 0 1'
  'fen k7/8/8/8/f7/8/Wsa5/J7 w 0 1'
  'fen 8/8/8/8/3A4/2k5/1s6/J7 w 0 1'
  'fen k7/8/8/8/2H5/8/8/7K w 0 1'
)
start_positions=(
  'startpos'
  'startpos moves g4f5'
  'startpos moves g4f5 d7f5 h4g5'
)
# Searches that end by themselves soon; "go mate 1" ends only when it finds
# the mate, so it is always stopped.
bounded_goes=(
  'go' 'go depth 1' 'go depth 3' 'go nodes 1' 'go nodes 300' 'go movetime 1' 'go movetime 10'
  'go wtime 40 btime 40' 'go wtime 0 btime 0' 'go wtime 200 btime 200 winc 10 binc 10 movestogo 2'
  'go mate 1' 'go depth 2 searchmoves'
)
open_goes=('go infinite' 'go ponder' 'go ponder wtime 60 btime 60' 'go infinite searchmoves')
game_settings=(
  '' 'board magician' 'board basic' 'board powermagician' 'board rescuegeneral' 'board rescuevorn'
  'board magician exchanges 0' 'board magician capturePromotions 0 basePromotions 0'
  'board magician exchanges 1 capturePromotions 1 basePromotions 1'
)
options=(
  'Hash value 1' 'Hash value 8' 'MultiPV value 3' 'MultiPV value 1' 'Skill Level value 5' 'Skill Level value 20'
  'Min Split Depth value 4' 'Min Split Depth value 6' 'Max Threads per Split Point value 8'
  'Use Sleeping Threads value false' 'Use Sleeping Threads value true' 'Ponder value true'
)

pick() {  # ARRAY-NAME: one element, left in PICK
  local -n array=$1
  PICK=${array[RANDOM % ${#array[@]}]}
}

# An odd line, left in ODD: an unknown word, blanks with a word, a very
# long line, binary bytes. None starts with a command word.
odd_line() {
  case $((RANDOM % 10)) in
    0 | 1) ODD="frobnicate $RANDOM" ;;
    2) ODD="   	 gox depth 3" ;;
    3) ODD="Go depth 1" ;;
    4) printf -v ODD '%*s' $((1000 + RANDOM % 20000)) ''
       ODD="zz${ODD// /x} end" ;;
    5) if ((RANDOM % 4)); then
         ODD="isready-not-quite"
       else
         printf -v ODD '%*s' $((100000 + RANDOM % 100000)) ''
         ODD="Q${ODD// /y}"
       fi ;;
    *) local i bytes=
       for ((i = 0; i < 1 + RANDOM % 60; ++i)); do
         local b=$((RANDOM % 256))
         # Not a line end nor white space (which could leave a command word
         # in front) nor a NUL (which a shell variable cannot hold), never a
         # first byte that is printable.
         ((b == 0 || b == 10 || b == 9 || b == 11 || b == 12 || b == 13 || b == 32)) && b=1
         ((i == 0 && b > 32 && b < 127)) && b=127
         printf -v b '\\x%02x' "$b"
         bytes+=$b
       done
       printf -v ODD '%b' "$bytes" ;;
  esac
}

# ---------------------------------------------------------------------------
# What is read: every line goes through note_mix, which counts the kinds of
# answer and checks each bestmove against the position searched.

SEARCHES=0         # searches started
SEARCHING=0        # a search may be running
OPEN=0             # ... and it cannot end by itself
search_legal=      # the legal moves of the position searched, blank-separated
search_what=       # how it was started, for the reports
READYOK=0
REFUSED=0
UNKNOWN=0          # "Unknown command" answers to odd lines
declare -A QANSWER=() QUNKNOWN=()
clmd_expect=()     # the result each answered "checklegalitymatedraw" must give
seen_bestmoves=0

refusal='is still making a move\.\.\.please wait \(type q to quit search\)$'
clmd_form='^([01]) ([01]) \^([^^]* \^){6}[0-9]+ \^[^^]* \^$'
cmts_form='^(<none>|([^ ]+ )+)? $'
dms_form='^Move:.* dropoff:[01],transfer:[01],pickup:[01],isDemotion:[01],isPromotion:[01],isExchange:[01],isSiege1Exchange:[01]$'
queries='checklegalitymatedraw|convertmovestosan|dms|boardtypes|key'

SPOKEN=0           # lines read that are not empty
note_mix() {
  [[ -n $LINE ]] && SPOKEN=$((SPOKEN + 1))
  if ((BESTMOVES != seen_bestmoves)); then
    seen_bestmoves=$BESTMOVES
    if ((BESTMOVES > SEARCHES)); then
      failure "bestmove without a search: $LINE"
    elif [[ -z $BEST ]]; then
      failure "$search_what: malformed bestmove line: $LINE"
    elif [[ $BEST == "(none)" ]]; then
      [[ -z ${search_legal// /} ]] || failure "$search_what: bestmove (none) with legal moves $search_legal"
    elif [[ " $search_legal " != *" $BEST "* ]]; then
      failure "$search_what: bestmove $BEST is not among the legal moves: $search_legal"
    fi
    SEARCHING=0
    OPEN=0
    return
  fi
  case $LINE in
    readyok) READYOK=$((READYOK + 1)); return ;;
    info*) return ;;
    "Unknown command: "*)
      if [[ $LINE =~ ^Unknown\ command:\ ($queries)( |$) ]]; then
        QUNKNOWN[${BASH_REMATCH[1]}]=$((${QUNKNOWN[${BASH_REMATCH[1]}]:-0} + 1))
      else
        UNKNOWN=$((UNKNOWN + 1))
      fi
      return ;;
    "basic magician powermagician rescuegeneral rescuevorn ") QANSWER[boardtypes]=$((${QANSWER[boardtypes]:-0} + 1)); return ;;
    "position key: "*)
      [[ $LINE =~ ^position\ key:\ [0-9a-f]+$ ]] || failure "malformed key answer: $LINE"
      QANSWER[key]=$((${QANSWER[key]:-0} + 1))
      return ;;
    "Move:"*)
      [[ $LINE =~ $dms_form ]] || failure "malformed first line of dms: $LINE"
      QANSWER[dms]=$((${QANSWER[dms]:-0} + 1))
      return ;;
  esac
  if [[ $LINE =~ $refusal ]]; then
    REFUSED=$((REFUSED + 1))
  elif [[ $LINE =~ ^[01]\ [01]\ \^ ]]; then
    QANSWER[checklegalitymatedraw]=$((${QANSWER[checklegalitymatedraw]:-0} + 1))
    if ! [[ $LINE =~ $clmd_form ]]; then
      failure "malformed checklegalitymatedraw answer: ${LINE:0:300}"
    elif ((${#clmd_expect[@]} == 0)); then
      failure "checklegalitymatedraw answered once too often: ${LINE:0:300}"
    else
      local want=${clmd_expect[0]}
      clmd_expect=("${clmd_expect[@]:1}")
      case $want in
        legal) [[ $LINE == "1 "* ]] || failure "checklegalitymatedraw refused a legal move: ${LINE:0:300}" ;;
        illegal) [[ $LINE == "0 0 ^"* ]] || failure "checklegalitymatedraw accepted an illegal move: ${LINE:0:300}" ;;
      esac
    fi
  elif [[ $LINE =~ $cmts_form ]]; then
    QANSWER[convertmovestosan]=$((${QANSWER[convertmovestosan]:-0} + 1))
  fi
}

# Reads until a line matches, every line through note_mix.
expect_mix() {  # REGEX SECONDS
  set_deadline "$2"
  local deadline=$DEADLINE
  while read_line "$deadline"; do
    note_mix
    [[ $LINE =~ $1 ]] && return 0
  done
  return 1
}

# A line longer than the pipe holds is written by a process of its own
# while the answers are read: the engine echoes an unknown line whole, and
# with both pipes full neither side would move.
put_long() {  # LINE
  trap '' PIPE
  printf '%s\n' "$1" >&"$SESSION_W" 2>/dev/null &
  local writer=$! deadline
  trap - PIPE
  set_deadline "$AT_ONCE"
  deadline=$DEADLINE
  while kill -0 "$writer" 2>/dev/null; do
    if (($(now_us) > deadline)); then
      failure "a line of ${#1} characters not read within $AT_ONCE s"
      kill "$writer" 2>/dev/null
      break
    fi
    set_deadline 0.01
    read_line "$DEADLINE" && note_mix
  done
  wait "$writer" 2>/dev/null
  SENT=$((SENT + 1))
}

# ---------------------------------------------------------------------------
# Batches: lines sent together, then "isready", whose answer closes the
# batch; the answers between are judged by their counts.

batch=()
exp_unknown=0   # odd lines that must be answered as unknown
exp_refused=0   # lines that wait while a search that cannot end runs:
                # refused, or answered by a query the engine knows
declare -A qsent=()

add() {  # LINE
  batch+=("$1")
}
add_query() {  # NAME LINE
  qsent[$1]=$((${qsent[$1]:-0} + 1))
  add "$2"
}

close_batch() {
  # The state when the batch is sent: a search may end meanwhile.
  local searching=$SEARCHING open=$OPEN
  local before_unknown=$UNKNOWN before_refused=$REFUSED q l readies=$((READYOK + 1))
  for l in "${batch[@]}"; do [[ $l == isready ]] && readies=$((readies + 1)); done
  local -A before_answer=() before_qunknown=()
  for q in "${!qsent[@]}"; do
    before_answer[$q]=${QANSWER[$q]:-0}
    before_qunknown[$q]=${QUNKNOWN[$q]:-0}
  done
  local what="batch [${batch[*]:0:12}]"
  what=${what:0:400}
  for l in "${batch[@]}"; do
    if ((${#l} > 4096)); then put_long "$l"; else put "$l"; fi
  done
  put isready
  while ((READYOK < readies)); do
    if ! expect_mix '^readyok$' "$AT_ONCE"; then
      failure "isready in or after $what not answered within $AT_ONCE s"
      return 1
    fi
  done
  local refused=$((REFUSED - before_refused)) answered_while_open=0
  for q in "${!qsent[@]}"; do
    local answered=$((${QANSWER[$q]:-0} - before_answer[$q])) unknown=$((${QUNKNOWN[$q]:-0} - before_qunknown[$q]))
    # "dms" prints nothing for a game without a move; every other query
    # answers once, in its form or as unknown (or, during a search, is
    # refused when the engine does not know it).
    if ((open)); then
      ((answered + unknown <= qsent[$q])) || failure "$what: $q answered $answered times, unknown $unknown, sent ${qsent[$q]}"
      [[ $q == checklegalitymatedraw || $q == convertmovestosan ]] && answered_while_open=$((answered_while_open + answered))
    elif ((!searching)) && [[ $q != dms ]] && ((answered + unknown != qsent[$q])); then
      failure "$what: $q answered $answered times in its form and $unknown as unknown, sent ${qsent[$q]}"
    fi
  done
  if ((open)); then
    ((refused + answered_while_open == exp_refused)) ||
      failure "$what, during ${search_what}: $refused refusals and $answered_while_open query answers for $exp_refused lines that wait"
    ((UNKNOWN == before_unknown)) || failure "$what: unknown-command answers during a search"
  elif ((!searching)); then
    ((refused == 0)) || failure "$what: $refused lines refused with no search running"
    ((UNKNOWN - before_unknown == exp_unknown)) ||
      failure "$what: $((UNKNOWN - before_unknown)) unknown-command answers for $exp_unknown odd lines"
  fi
  # Answers come in the order of the questions, and all before readyok:
  # what is left was refused or unknown.
  clmd_expect=()
  batch=()
  qsent=()
  exp_unknown=0
  exp_refused=0
  return 0
}

# ---------------------------------------------------------------------------
# The session's state as the client knows it.

game=magician      # the game type being played
threads=${thread_counts[0]}
declare -A threads_used=()
listed_pos=        # the last position listed with "leg", and its moves
listed_legal=

# "position P" and "leg", read at once: the moves of P under the rules now.
# A set-up that speaks was refused (the game type may not allow the FEN):
# the listing is then that of another position, which stays unnamed.
list_position() {  # POSITION-WORDS
  local before=$SPOKEN
  put "position $1" leg
  if ! expect_mix '^legal moves: ' "$AT_ONCE"; then
    failure "no move list for position $1"
    return 1
  fi
  listed_pos=$1
  ((SPOKEN - before == 1)) || listed_pos=
  listed_legal=${LINE#legal moves: }
  listed_legal=${listed_legal#..}
  return 0
}

random_position() {
  if [[ $game == magician ]] && ((RANDOM % 3 == 0)); then
    pick start_positions
  else
    pick fen_positions
  fi
}

# One of the moves, left in MOVE ("" when there is none). Not through a
# command substitution: a subshell draws other random numbers, and a run
# would no longer follow its seed.
random_legal() {  # MOVES
  local -a m
  read -r -a m <<<"$1"
  MOVE=
  ((${#m[@]})) && MOVE=${m[RANDOM % ${#m[@]}]}
  return 0
}

# The game text of the listed position, as "checklegalitymatedraw" reads it.
listed_game_text() {
  case $listed_pos in
    startpos) echo "startpos moves" ;;
    startpos*) echo "$listed_pos" ;;
    *) local fen=${listed_pos#fen }
       [[ $fen == *" moves "* ]] && fen="${fen/ moves / startpos moves }"
       echo "$fen" ;;
  esac
}

# A query on the listed position (answered idle, and during a search by
# the engine that knows it).
add_position_query() {
  local move
  PQ=checklegalitymatedraw
  case $((RANDOM % 3)) in
    0) random_legal "$listed_legal"
       move=${MOVE:-a1a1}
       if [[ -n $MOVE ]]; then
         clmd_expect+=(legal)
       else
         clmd_expect+=(illegal)
       fi
       add_query checklegalitymatedraw "checklegalitymatedraw $move $(listed_game_text)" ;;
    1) clmd_expect+=(illegal)
       add_query checklegalitymatedraw "checklegalitymatedraw h8h8 $(listed_game_text)" ;;
    2) if [[ $listed_pos == fen* && $listed_pos != *" moves "* ]]; then
         random_legal "$listed_legal"
         move=$MOVE
         PQ=convertmovestosan
         add_query convertmovestosan "convertmovestosan ${listed_pos#fen }${move:+ moves $move}"
       else
         PQ=boardtypes
         add_query boardtypes boardtypes
       fi ;;
  esac
}

# A line for an idle engine.
add_idle_line() {
  local r=$((RANDOM % 100)) move
  if ((r < 10)); then
    odd_line
    add "$ODD"
    exp_unknown=$((exp_unknown + 1))
  elif ((r < 14)); then
    add ""
  elif ((r < 24)); then
    [[ -n $listed_pos ]] && add_position_query || add_query boardtypes boardtypes
  elif ((r < 27)); then
    add_query key key
  elif ((r < 30)); then
    add_query dms dms
  elif ((r < 34)); then
    pick options
    add "setoption name $PICK"
  elif ((r < 40)); then
    threads=${thread_counts[RANDOM % ${#thread_counts[@]}]}
    add "setoption name Threads value $threads"
  elif ((r < 44)); then
    pick game_settings
    add "ucinewgame${PICK:+ $PICK}"
    [[ $PICK == board* ]] && { game=${PICK#board }; game=${game%% *}; }
    listed_pos=  # the rules may have changed what is legal
  elif ((r < 46)); then
    pick game_settings
    [[ $PICK == board* ]] || PICK='board magician'
    game=${PICK#board }
    game=${game%% *}
    add "new $game"
    listed_pos=
  else
    local console=(d leg eval undo redo showmoves hint 'start 2' end 'msglevel 0' 'msglevel 1' 'msglevel 2' flipb game isready)
    if ((r < 60)) && [[ -n $listed_pos ]]; then
      # A move of the console game: "m" plays it when it is legal there
      # and explains why not otherwise.
      random_legal "$listed_legal"
      add "m ${MOVE:-a2a3}"
    else
      pick console
      add "$PICK"
    fi
  fi
}

# A line while a search runs. While it cannot end by itself the answer is
# known: refused, or answered at once.
add_search_line() {
  local r=$((RANDOM % 100))
  local waits=(leg eval undo redo showmoves hint 'm a2a3' 'setoption name Threads value 2' 'setoption name Hash value 4'
               'ucinewgame board basic' 'go depth 1' 'g 1' key dms 'start 1' end '?' bench perft)
  if ((r < 12)); then
    add d
  elif ((r < 20)); then
    add isready
  elif ((r < 30)); then
    add_query boardtypes boardtypes
  elif ((r < 40)) && [[ -n $listed_pos ]]; then
    # Answered during the search by the engine that knows it; refused as
    # unknown otherwise.
    add_position_query
    ((OPEN)) && [[ $PQ != boardtypes ]] && exp_refused=$((exp_refused + 1))
  elif ((OPEN)); then
    if ((r < 55)); then
      odd_line
      add "$ODD"
    elif ((r < 60)); then
      add ""
    else
      pick waits
      add "$PICK"
    fi
    exp_refused=$((exp_refused + 1))
  else
    # The search may end at any moment, and a line that waits would then
    # run: none of these starts a search or changes the game beyond a
    # console move. Their answers come while the search prints its last
    # lines: console complaints and the set-up's messages among them.
    local harmless=(leg showmoves hint key 'setoption name MultiPV value 1' 'frobnicate' ''
                    'm b7d7' 'position startpos moves f2e3 zz')
    pick harmless
    add "$PICK"
  fi
}

# Judges the answer of a search: exactly one bestmove for it.
await_bestmove() {  # SECONDS
  if ((SEARCHING)) && ! expect_mix '^bestmove' "$1"; then
    failure "$search_what: no bestmove within $1 s"
    return 1
  fi
  ((BESTMOVES == SEARCHES)) || failure "$search_what: $BESTMOVES bestmove lines for $SEARCHES searches"
  return 0
}

in_search_batches() {
  local n
  # Composed while the search runs, judged as sent then.
  for ((n = RANDOM % 4; n > 0 && fail == 0 && SEARCHING; --n)); do
    local k
    for ((k = 1 + RANDOM % 6; k > 0; --k)); do add_search_line; done
    close_batch || return 1
  done
}

client_search() {
  random_position
  list_position "$PICK" || return 1
  local go
  if ((RANDOM % 3 == 0)); then
    pick open_goes
    go=$PICK
    OPEN=1
  else
    pick bounded_goes
    go=$PICK
    OPEN=0
  fi
  if [[ $go == *searchmoves ]]; then
    random_legal "$listed_legal"
    go+=" $MOVE"
    random_legal "$listed_legal"
    go+=" $MOVE"
  fi
  search_legal=$listed_legal
  search_what="search $((SEARCHES + 1)) ($go on position $listed_pos, $threads threads)"
  SEARCHES=$((SEARCHES + 1))
  SEARCHING=1
  threads_used[$threads]=1
  put "$go"
  in_search_batches || return 1
  if ((SEARCHING)); then
    case $((RANDOM % 4)) in
      0) [[ $go == *ponder* ]] && { put ponderhit; OPEN=0; }
         ((OPEN)) || [[ $go == *mate* ]] && put stop
         await_bestmove "$NATURAL" ;;
      *) put stop
         await_bestmove "$AT_ONCE" ;;
    esac
  else
    await_bestmove 0
  fi
}

# "g": the console game's position is searched; "d" sets the loop's
# position to it first, so that "leg" lists its moves. A game already over
# answers without a search.
console_search() {
  put d leg
  if ! expect_mix '^legal moves: ' "$AT_ONCE"; then
    failure "no move list of the console game"
    return 1
  fi
  search_legal=${LINE#legal moves: }
  search_legal=${search_legal#..}
  local limit=('depth 1' 'depth 3' 'nodes 500' 'movetime 5')
  pick limit
  search_what="console search $((SEARCHES + 1)) (g 1 $PICK, $threads threads)"
  SEARCHES=$((SEARCHES + 1))
  SEARCHING=1
  OPEN=0
  threads_used[$threads]=1
  put "g 1 $PICK"
  # The refusals of a game that is over come before anything else; a
  # search answers with its bestmove before its result.
  if ! expect_mix "^bestmove|can't move, game is over$|^Game is over|^\\?Illegal move|^Bad fen" "$AT_ONCE"; then
    failure "$search_what: neither bestmove nor game over within $AT_ONCE s"
    return 1
  fi
  if [[ $LINE != bestmove* ]]; then
    SEARCHES=$((SEARCHES - 1))
    SEARCHING=0
    # A new game, so that the console plays on.
    put "new $game"
    listed_pos=
  fi
  ((BESTMOVES == SEARCHES)) || failure "$search_what: $BESTMOVES bestmove lines for $SEARCHES searches"
}

# ---------------------------------------------------------------------------

start_us=$(now_us)
session_open "$engine" "$AT_ONCE" || failure "start-up: no prompt"
# The start board would be answered by the opening rules without a search.
put "setoption name OwnBook value false" "setoption name Threads value $threads"

while ((SENT < lines && fail == 0)); do
  r=$((RANDOM % 100))
  if ((r < 30)); then
    client_search
  elif ((r < 36)); then
    console_search
  else
    for ((k = 1 + RANDOM % 8; k > 0; --k)); do add_idle_line; done
    close_batch
  fi
done

# After the last answer nothing more may come.
put isready
expect_mix '^readyok$' "$AT_ONCE" || failure "isready not answered after the run"
((BESTMOVES == SEARCHES)) || failure "$BESTMOVES bestmove lines for $SEARCHES searches"
put quit
session_wait_exit "$AT_ONCE" || failure "quit: exit status $SESSION_STATUS"
if [[ -s $SESSION_DIR/err ]]; then
  failure "standard error: $(head -c 2000 "$SESSION_DIR/err")"
fi
elapsed_ms=$((($(now_us) - start_us) / 1000))

if ((fail)); then
  echo "the last lines read:"
  tail -n 30 "$SESSION_LOG" | cut -c1-200
fi
known=
for q in checklegalitymatedraw convertmovestosan dms boardtypes key; do
  known+=" $q ${QANSWER[$q]:-0}/${QUNKNOWN[$q]:-0}"
done
used=$(printf '%s\n' "${!threads_used[@]}" | sort -n | tr '\n' ' ')
echo "queries answered/unknown:$known"
echo "protocol mix: seed $seed, $SENT lines sent, $SEARCHES searches, threads ${used% }," \
  "$READYOK readyok, $REFUSED refused, wall time $elapsed_ms ms, contract $( ((fail)) && echo BROKEN || echo held)"
exit $fail
