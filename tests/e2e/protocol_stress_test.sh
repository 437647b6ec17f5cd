#!/usr/bin/env bash
# A fast client that keeps to the protocol: it sends a position and a
# "go" (with a small limit or none), stops the search at once or a moment
# later, waits for "bestmove" and starts again, cycle after cycle. Every
# "go" must be accepted (never refused as coming too early) and answered
# by exactly one well-formed bestmove line, with a move legal in the
# position, soon after "stop"; the engine must never hang or crash.
# Then the files a user may name, in a folder of the session's own: a
# FIFO, a link to an endless device, a device, a link to no file, a
# folder and a file larger than any game, each opened, saved onto and
# named as the search log. Each is answered at once, none is replaced,
# and the searches go on.
#
# Arguments: the engine and the kind of build ("release" or "checked").
# The number of cycles is VORN_STRESS_CYCLES if set, else a few hundred
# (fewer in the slow checked builds). tools/protocol_stress.sh runs the
# long form.
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"

SLOW=$(session_slow_factor "$engine" "${2:-}")
cycles=${VORN_STRESS_CYCLES:-$((400 / SLOW))}
AT_ONCE=$((5 * SLOW))
RANDOM=${VORN_STRESS_SEED:-7}  # a failure reruns with the same choices

positions=(
  'startpos'
  'startpos moves g4f5'
  'startpos moves g4f5 d7f5 h4g5'
  'fen 8/1k6/8/8/8/8/8/6K1 w 0 1 moves g1g2 b7b6'
  'fen k7/8/8/8/4f3/3w4/2AA4/4KAm1 w 0 1'
  'fen k7/8/7s/8/f7/8/W1a5/J7 b 0 1'
  'fen k7/8/7s/8/f7/8/W1a5/J7 b 0 1 moves c2b2'
)
goes=(
  'go infinite' 'go ponder' 'go' 'go depth 1' 'go depth 4' 'go nodes 1' 'go nodes 400'
  'go movetime 1' 'go movetime 5' 'go wtime 40 btime 40' 'go wtime 0 btime 0'
  'go wtime 200 btime 200 winc 10 binc 10 movestogo 2' 'go mate 1' 'go ponder wtime 60 btime 60'
)

fail=0
failure() {
  echo "FAIL $*"
  fail=1
}

session_open "$engine" "$AT_ONCE" || failure "start-up: no prompt"
# The start board would be answered by the opening rules without a search.
send "setoption name OwnBook value false"

# The legal moves of each position, from the engine's own listing.
legal=()
for pos in "${positions[@]}"; do
  send "position $pos" leg
  expect '^legal moves: ' "$AT_ONCE" || failure "no move list for $pos"
  moves=${LINE#legal moves: }
  legal+=(" ${moves#..} ")
done

# How the client stops: together with the go; after an "isready" answered
# during the search; after the search's first line; or, when pondering,
# with "ponderhit" first.
stop_ways=(at-once after-isready after-first-line ponderhit)

start_us=$(now_us)
max_latency_us=0
for ((cycle = 1; cycle <= cycles && fail == 0; ++cycle)); do
  p=$((RANDOM % ${#positions[@]}))
  go=${goes[RANDOM % ${#goes[@]}]}
  way=${stop_ways[RANDOM % ${#stop_ways[@]}]}
  what="cycle $cycle: position ${positions[p]}, $go, stop $way"
  before=$BESTMOVES

  send "position ${positions[p]}" "$go"
  case $way in
    after-isready)
      send isready
      expect '^readyok$' "$AT_ONCE" || failure "$what: isready not answered"
      ;;
    after-first-line)
      expect '^(info|bestmove)' "$AT_ONCE" || failure "$what: the search printed nothing"
      ;;
    ponderhit)
      [[ $go == *ponder* ]] && send ponderhit
      ;;
  esac
  stop_us=$(now_us)
  send stop
  if ((BESTMOVES == before)) && ! expect '^bestmove' "$AT_ONCE"; then
    failure "$what: no bestmove within $AT_ONCE s of stop"
    break
  fi
  latency_us=$(($(now_us) - stop_us))
  ((latency_us > max_latency_us)) && max_latency_us=$latency_us

  if ((BESTMOVES != cycle)); then
    failure "$what: $BESTMOVES bestmove lines after $cycle go commands"
  elif [[ -z $BEST ]]; then
    failure "$what: malformed bestmove line: $LINE"
  elif [[ $BEST == "(none)" ]]; then
    [[ ${legal[p]} == "  " ]] || failure "$what: bestmove (none) with legal moves${legal[p]}"
  elif [[ ${legal[p]} != *" $BEST "* ]]; then
    failure "$what: bestmove $BEST is not a legal move"
  fi
done
cycles=$((cycle - 1))
elapsed_ms=$((($(now_us) - start_us) / 1000))

# After the last answer nothing more may come: "isready" is the last line.
send isready
expect '^readyok$' "$AT_ONCE" || failure "isready not answered after the cycles"
((BESTMOVES == cycles)) || failure "$BESTMOVES bestmove lines for $cycles go commands"

# The files: names that are no regular file, a link to no file, a folder
# and a file larger than any game.
files=$SESSION_DIR/files
mkdir "$files" "$files/folder"
make_special_files "$files"
ln -s nowhere "$files/dangling"
names=("${SPECIAL_FILES[@]}" dangling folder large.txt)
# The searches are past the first two plies, where the opening rules could
# answer without a search and so without a log.
send "setoption name Use Search Log value true"
for name in "${names[@]}"; do
  send "open files/$name"
  expect "^Unable to open file files/$name" "$AT_ONCE" || failure "open files/$name: no answer"
  if [[ $name != large.txt ]]; then
    send "save files/$name"
    expect "^Can't create file files/$name" "$AT_ONCE" || failure "save files/$name: no refusal"
    send "setoption name Search Log Filename value files/$name" "position ${positions[3]}" "go depth 3"
    expect '^bestmove' "$AT_ONCE" || failure "search logged to files/$name: no bestmove"
  fi
  ((fail)) && break
done
[[ -p $files/fifo && -L $files/endless && -c $files/endless && -L $files/dangling && ! -e $files/nowhere &&
  -d $files/folder && $(stat -c %s "$files/large.txt") == 2097152 ]] || failure "a file was replaced: $(ls -l "$files")"
[[ ! -L $files/devlink || -c $files/devlink ]] || failure "the device was replaced: $(ls -l "$files")"
# A regular file takes the log.
send "setoption name Search Log Filename value files/log.txt" "position ${positions[3]}" "go depth 3"
expect '^bestmove' "$AT_ONCE" || failure "search logged to files/log.txt: no bestmove"
send isready
expect '^readyok$' "$AT_ONCE" || failure "isready not answered after the files"
grep -q '^Searching: ' "$files/log.txt" 2>/dev/null || failure "the search log files/log.txt was not written"

session_quit "$AT_ONCE" ||
  failure "quit: exit status $SESSION_STATUS; standard error: $(head -c 2000 "$SESSION_DIR/err")"

refused=$(grep -c 'still making a move' "$SESSION_LOG")
((refused == 0)) || failure "$refused commands were refused as sent during a search"
# Nothing else is printed while these searches run, so every line of the
# search is whole.
whole='^(info depth 0 score (cs|mate) -?[0-9]+|info depth [0-9]+ seldepth [0-9]+ score .* multipv [0-9]+ pv( [^ ]+)+'
whole+='|info depth [0-9]+ currmove [^ ]+ currmovenumber [0-9]+|bestmove [^ ]+ ponder [^ ]+|readyok)$'
broken=$(grep -E 'info|bestmove|readyok' "$SESSION_LOG" | grep -vE "$whole" | head -n 3)
[[ -z $broken ]] || failure "lines of the search are not whole: $broken"
if ((fail)); then
  echo "the last lines read:"
  tail -n 20 "$SESSION_LOG" | cut -c1-200
fi

echo "protocol stress: $cycles cycles in $elapsed_ms ms, longest wait for bestmove after stop $((max_latency_us / 1000)) ms"
exit $fail
