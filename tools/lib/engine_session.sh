# Helpers for scripts that hold a conversation with the engine, as a
# client does: the engine runs in the background, reading a FIFO that the
# script writes, and the script reads its output line by line with a
# deadline, so that it never waits a fixed time for an answer. Sourced by
# the protocol tests and by the measuring tools; it defines functions only.
#
#   session_start ENGINE        start the engine in a scratch directory
#   session_open ENGINE SECONDS start it, clean up at exit, read to its prompt
#   send LINE...                send each argument as one line
#   expect REGEX [SECONDS]      read until a line matches (it is left in LINE)
#   session_quit [SECONDS]      send "quit", read to the end, wait for exit
#   session_close_input [S]     end the input instead of sending "quit"
#   serve_banner SERVER DIR     start the board's server, print the line
#                               naming the engine and page it takes, end it
#   failure MESSAGE             report a failure and set fail=1; once the
#                               engine has ended (and ENDING, which a script
#                               sets while it ends the engine on purpose, is
#                               empty), show its standard error and exit 1
#
# Every line read is appended to $SESSION_LOG. A "bestmove" line also
# counts in BESTMOVES and leaves its two moves in BEST and PONDER; one that
# is not of the form "bestmove M ponder P" counts in BAD_BESTMOVES.
# Functions return 0 on success and 1 on a timeout (or end of output).
#
# With VORN_E2E_THREADS set (and not empty), session_start sends
# "setoption name Threads value $VORN_E2E_THREADS" as the first line, so
# that every session of a script searches with that many threads; the
# test suite runs the protocol scripts this way with 2 and 4 threads as
# well as with the default of one. The option answers nothing, so nothing
# is read for it; unset, the engine starts with its defaults.

failure() {  # MESSAGE
  echo "FAIL $*"
  fail=1
  if ((${SESSION_EOF:-0})) && [[ -z ${ENDING:-} ]]; then
    echo "FAIL the engine has ended; standard error: $(head -c 2000 "$SESSION_DIR/err")"
    exit 1
  fi
}

# The engines built with assertions or sanitizers run many times slower:
# deadlines and amounts of work are scaled by this factor. The kind of
# build is the one tests/CMakeLists.txt passes ("release" or "checked");
# without it the binary is looked at.
session_slow_factor() {  # ENGINE [KIND]
  case ${2:-} in
    release) echo 1 ;;
    checked) echo 4 ;;
    *) if grep -qaE '__(tsan|asan)_init' "$1"; then echo 4; else echo 1; fi ;;
  esac
}

now_us() { echo "${EPOCHREALTIME/./}"; }

session_open() {  # ENGINE SECONDS
  session_start "$1"
  trap session_cleanup EXIT
  expect '^Type \? for help' "$2"
}

# The deadline SECONDS from now (with or without a fraction: "5", "0.25"),
# in microseconds of the epoch, left in DEADLINE. Reading a line must not
# start a process: a search prints hundreds of lines in a few milliseconds.
set_deadline() {  # SECONDS
  local whole=${1%%.*} fraction=0
  [[ $1 == *.* ]] && fraction=${1#*.}000000
  DEADLINE=$((${EPOCHREALTIME/./} + 10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

session_start() {  # ENGINE
  SESSION_DIR=$(mktemp -d)
  SESSION_LOG=$SESSION_DIR/output
  exec {SESSION_L}>"$SESSION_LOG"
  mkfifo "$SESSION_DIR/in" "$SESSION_DIR/out"
  local engine
  engine=$(realpath "$1")
  (cd "$SESSION_DIR" && exec "$engine" <in >out 2>err) &
  SESSION_PID=$!
  exec {SESSION_W}>"$SESSION_DIR/in"
  exec {SESSION_R}<"$SESSION_DIR/out"
  if [[ -n ${VORN_E2E_THREADS:-} ]]; then
    send "setoption name Threads value $VORN_E2E_THREADS"
  fi
  SESSION_PARTIAL=
  SESSION_EOF=0
  BESTMOVES=0
  BAD_BESTMOVES=0
  BEST=
  PONDER=
  LINE=
}

# A write to an engine that has died fails instead of ending the script.
send() {
  local l
  trap '' PIPE
  for l in "$@"; do
    printf '%s\n' "$l" >&"$SESSION_W" 2>/dev/null
  done
  trap - PIPE
}

# Reads one line into LINE before the deadline (microseconds of the epoch).
read_line() {  # DEADLINE_US
  local left chunk status
  while :; do
    ((SESSION_EOF)) && return 1
    left=$(($1 - ${EPOCHREALTIME/./}))
    ((left > 0)) || return 1
    printf -v left '%d.%06d' $((left / 1000000)) $((left % 1000000))
    IFS= read -r -t "$left" -u "$SESSION_R" chunk
    status=$?
    if ((status == 0)); then
      LINE=$SESSION_PARTIAL$chunk
      SESSION_PARTIAL=
      printf '%s\n' "$LINE" >&"$SESSION_L"
      note_line
      return 0
    fi
    SESSION_PARTIAL+=$chunk
    if ((status <= 128)); then  # end of output
      SESSION_EOF=1
      if [[ -n $SESSION_PARTIAL ]]; then
        LINE=$SESSION_PARTIAL
        SESSION_PARTIAL=
        printf '%s\n' "$LINE" >&"$SESSION_L"
        note_line
        return 0
      fi
      return 1
    fi
  done
}

note_line() {
  [[ $LINE == *bestmove* ]] || return 0
  BESTMOVES=$((BESTMOVES + 1))
  if [[ $LINE =~ ^bestmove\ ([^ ]+)\ ponder\ ([^ ]+)$ ]]; then
    BEST=${BASH_REMATCH[1]}
    PONDER=${BASH_REMATCH[2]}
  else
    BAD_BESTMOVES=$((BAD_BESTMOVES + 1))
    BEST=
    PONDER=
  fi
}

expect() {  # REGEX [SECONDS, default 10]
  set_deadline "${2:-10}"
  local deadline=$DEADLINE
  while read_line "$deadline"; do
    [[ $LINE =~ $1 ]] && return 0
  done
  return 1
}

# The number of lines of the log so far; with log_since, the lines read
# after such a mark.
log_mark() { wc -l <"$SESSION_LOG"; }
log_since() { tail -n +$(($1 + 1)) "$SESSION_LOG"; }

# Reads what is left, waits for the process and leaves its exit status in
# SESSION_STATUS (124 if it had not ended by the deadline, then killed).
session_wait_exit() {  # SECONDS
  set_deadline "$1"
  local deadline=$DEADLINE
  while read_line "$deadline"; do :; done
  session_close_fds
  while kill -0 "$SESSION_PID" 2>/dev/null && (($(now_us) < deadline)); do
    sleep 0.01
  done
  if kill -0 "$SESSION_PID" 2>/dev/null; then
    kill -9 "$SESSION_PID" 2>/dev/null
    wait "$SESSION_PID" 2>/dev/null
    SESSION_STATUS=124
  else
    wait "$SESSION_PID"
    SESSION_STATUS=$?
  fi
  SESSION_PID=
  [[ $SESSION_STATUS -eq 0 ]]
}

session_quit() {  # [SECONDS]
  send quit
  session_wait_exit "${1:-10}"
}

session_close_input() {  # [SECONDS]
  exec {SESSION_W}>&-
  SESSION_W=
  session_wait_exit "${1:-10}"
}

session_close_fds() {
  [[ -n ${SESSION_W:-} ]] && exec {SESSION_W}>&-
  [[ -n ${SESSION_R:-} ]] && exec {SESSION_R}<&-
  [[ -n ${SESSION_L:-} ]] && exec {SESSION_L}>&-
  SESSION_W=
  SESSION_R=
  SESSION_L=
  return 0
}

# Ends the engine if it still runs (the process this session started, by
# its id) and removes the scratch directory.
session_cleanup() {
  session_close_fds
  if [[ -n ${SESSION_PID:-} ]]; then
    kill -9 "$SESSION_PID" 2>/dev/null
    wait "$SESSION_PID" 2>/dev/null
  fi
  SESSION_PID=
  [[ -n ${SESSION_DIR:-} ]] && rm -rf "$SESSION_DIR"
  return 0
}

# The position words "startpos ..." or "fen ..." with further moves.
with_moves() {  # POSITION MOVE...
  local pos=$1
  shift
  if [[ " $pos " == *" moves "* ]]; then
    echo "$pos $*"
  else
    echo "$pos moves $*"
  fi
}

# Names in DIR that are no regular file a game or a book could come from:
# a FIFO "fifo" (whose open would wait for a writer), a link "endless" to
# an endless device, a link "devlink" to a device, and "large.txt", a
# sparse file of 2 MiB, larger than any game. The device is the script's
# own where it may make one; as root, whom nothing stops from replacing a
# device, there is no other; any other user may name /dev/null itself,
# which only root could replace. SPECIAL_FILES lists those of the first
# three that were made.
make_special_files() {  # DIR
  mkfifo "$1/fifo"
  ln -s /dev/zero "$1/endless"
  if mknod "$1/device" c 1 3 2>/dev/null; then
    ln -s device "$1/devlink"
  elif ((EUID != 0)); then
    ln -s /dev/null "$1/devlink"
  fi
  truncate -s 2M "$1/large.txt"
  SPECIAL_FILES=(fifo endless)
  [[ -L $1/devlink ]] && SPECIAL_FILES+=(devlink)
}

# Starts the board's server on a free port with its output in DIR, waits up
# to ten seconds for the line that names the engine and the page it takes,
# ends the server and prints that line.
serve_banner() {  # SERVER DIR
  "$1" --port 0 >"$2/serve.out" 2>"$2/serve.err" &
  local server=$!
  for _ in $(seq 100); do
    grep -q '^vorn-serve: engine ' "$2/serve.err" && break
    sleep 0.1
  done
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  grep '^vorn-serve: engine ' "$2/serve.err"
}
