#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every line leaves the engine whole, whichever thread prints it. A search
# that ends prints its bestmove while the loop already answers the next
# lines, console complaints and the FEN reader's messages among them; a
# client that waits for "bestmove" must find it at the start of a line of
# its own. And with the debug log on, the loop logs what it reads while
# the search logs what it prints: each logged line whole, in order.
#
# Arguments: the engine and the kind of build ("release" or "checked").
set -u
engine=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/lib/engine_session.sh"
SLOW=$(session_slow_factor "$engine" "${2:-}")
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cd "$workdir"

fail=0
searches=$((300 / SLOW))

# Each search of depth 2 is followed by thirty lines that the loop answers
# on its own: refused while the search runs, answered once it has ended.
for repeated in 'm b7d7' 'position startpos moves f2e3 zz'; do
  python3 - "$searches" "$repeated" >input <<'PY'
import sys
searches, line = int(sys.argv[1]), sys.argv[2]
sys.stdout.write('setoption name OwnBook value false\n' + ('go depth 2\n' + (line + '\n') * 30) * searches + 'isready\n')
PY
  timeout $((60 * SLOW)) "$engine" <input >stdout 2>stderr
  status=$?
  ((status == 0)) || { echo "FAIL ($repeated): exit status $status"; fail=1; }
  [[ -s stderr ]] && { echo "FAIL ($repeated): standard error: $(head -c 2000 stderr)"; fail=1; }
  broken=$(grep -a bestmove stdout | grep -av '^bestmove [^ ]* ponder [^ ]*$' | head -n 3)
  [[ -z $broken ]] || { echo "FAIL ($repeated): bestmove glued to other text: $broken"; fail=1; }
  answered=$(grep -ac '^bestmove' stdout)
  refused=$(grep -ac '^go' stdout)  # never: a refused go is answered by the please-wait line
  ((answered > 0 && refused == 0)) || { echo "FAIL ($repeated): $answered bestmove lines"; fail=1; }
done

# The debug log while a search prints many lines at once (fifty principal
# variations an iteration) and the loop reads and answers "isready".
{
  echo 'setoption name OwnBook value false'
  echo 'setoption name MultiPV value 50'
  echo 'setoption name Use Debug Log value true'
  echo 'go infinite'
  for ((i = 0; i < 400; ++i)); do echo isready; done
  echo stop
  echo isready
  echo quit
} >input
timeout $((60 * SLOW)) "$engine" <input >stdout 2>stderr
status=$?
((status == 0)) || { echo "FAIL (log): exit status $status"; fail=1; }
[[ -s stderr ]] && { echo "FAIL (log): standard error: $(head -c 2000 stderr)"; fail=1; }
whole='^(>> (isready|stop|quit|go infinite)|<< readyok|<< info depth [0-9]+ .*|<< bestmove [^ ]+ ponder [^ ]+)$'
broken=$(grep -avE "$whole" io_log.txt | head -n 3)
[[ -z $broken ]] || { echo "FAIL (log): lines of io_log.txt not whole: $broken"; fail=1; }
[[ $(grep -c '^>> isready$' io_log.txt) -eq 401 && $(grep -c '^<< readyok$' io_log.txt) -eq 401 ]] ||
  { echo "FAIL (log): not every isready and readyok logged"; fail=1; }
[[ $(grep -c '^<< bestmove' io_log.txt) -eq 1 ]] || { echo "FAIL (log): no bestmove logged"; fail=1; }

((fail == 0)) && echo "whole lines: every bestmove and every logged line whole"
exit $fail
