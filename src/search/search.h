// The search of one position: the hooks through which a search reports to
// whoever started it, the result it reports, the control flags and records
// of a running search and its entry points. Its limits (search_limits.h),
// its stack (search_stack.h) and the one history of quiet moves that all
// search threads share (history.h) have headers of their own.
#ifndef VORN_SEARCH_H
#define VORN_SEARCH_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search_limits.h"
#include "search_stack.h"
#include "types.h"

class History;
class Position;
class RKISS;
struct StateInfo;

namespace Search {

// What a search found out about the move it plays: the move (MOVE_NONE
// when the side to move has none, the game being over) with its score and
// the score the last "info" line showed, and what the move does (wins a
// siege, draws). Whether it leaves the opponent a move, and the reply
// expected, are known only to the last hook.
struct SearchResult {
  Move best = MOVE_NONE;
  Move ponder = MOVE_NONE;
  Value score = VALUE_ZERO;
  Value shownScore = VALUE_ZERO;
  bool siegeWon = false;
  bool drawn = false;
  std::string drawReason;
  bool opponentCanMove = false;
};

// How a search reports to whoever started it: the starter installs the
// record with the search, and a hook left empty is not called. Every hook
// runs on the main search thread.
struct SearchHooks {
  // The "info" lines, one or several joined by line ends, without a final
  // one. Without this hook the search formats none.
  std::function<void(const std::string& lines)> on_info;
  // The iterations are over and the move is made on the root: afterMove is
  // the position after it (the root itself when there is no move). Called
  // before the reply is looked for, which may still report "info" lines.
  std::function<void(const Position& afterMove, const SearchResult& result)> on_finished;
  // The answer: the move and its reply, on the root position as it was
  // searched. Called last; the main search thread then waits for the next
  // search, so whatever the command loop may do next (take commands again)
  // is done here before the answer is shown.
  std::function<void(const Position& root, const SearchResult& result)> on_bestmove;
};

// The states of the moves that led to a searched position. A position links
// into the states of its past (the draw tests look back along them), so
// every holder of such a position shares the stack: the command loop's set-up
// and the search's root alike. A deque keeps each state at its address while
// more are pushed.
using StateStack = std::deque<StateInfo>;
using StateStackPtr = std::shared_ptr<StateStack>;

// The control flags of a running search, set across threads: stop by the
// command loop ("stop", "quit"), the timer and the root search itself; the
// others by the root search, read by the timer and the command loop.
struct SignalsType {
  std::atomic<bool> stopAtPonderhit{false};     // stop as soon as "ponderhit" comes
  std::atomic<bool> onFirstMove{false};         // the root searches its first move of the iteration
  std::atomic<bool> stop{false};                // every node returns at once
  std::atomic<bool> rootFailLow{false};         // an iteration failed low at the root
  std::atomic<bool> firstIterationDone{false};  // the clock and node limits may stop the search
};

// A move at the root with its score and principal variation. The line is
// kept in a fixed array, long enough for the deepest line the table can
// give back and its end mark.
struct RootMove {
  explicit RootMove(Move m);
  bool operator<(const RootMove& other) const { return score > other.score; }
  void extract_pv_from_tt(Position& pos);
  void insert_pv_in_tt(Position& pos);

  Value score;
  Value lastScore;
  Move pv[MAX_PLY + 2];
};

extern SignalsType Signals;
extern LimitsType Limits;
extern std::vector<RootMove> RootMoves;
extern Position RootPos;
extern int64_t SearchTime;  // monotonic milliseconds at the start of the search
extern StateStackPtr SetupStates;
extern SearchHooks Hooks;  // those of the running or last search

// The lock and condition of the pondering hand-over: the search's wait for
// "stop" or "ponderhit" and the command loop's ponderhit and stop handlers
// work under it, so that no wake-up is lost between a test and a wait.
void stop_search();
void ponderhit();

// The levels of "Skill Level": at the top level the engine plays its best
// move; below it, one picked among several principal variations.
constexpr int SKILL_LEVEL_MAX = 20;

// The weakened engine's pick among the first count root moves (best first):
// each score is pulled towards the best score by (120 - 2 level)/128 of the
// gap and given a random bonus of up to that share of the spread of the
// scores (at most a sword); the highest adjusted score wins, the earlier of
// equal ones. A move more than two swords below the one ranked above it
// ends the candidates. Negative terms count as 0, so that lines an
// interrupted iteration left out of order cannot wrap the sums. Draws one
// number from rng per candidate.
Move skill_pick(const RootMove* rootMoves, int count, int level, Value swordValue, RKISS& rng);

// Fills RootMoves with the legal moves of pos in generation order, only
// those of searchMoves when it names any.
void set_root_moves(const Position& pos, const std::vector<Move>& searchMoves);

// The tables of the search, once at start-up.
void init();
// One whole search of RootPos under Limits, from the iterations to the
// "bestmove" line; run by the main search thread.
void get_best_move();
// The timer's periodic stop test.
void check_time();

// The search of a split node by a thread that works there: the rest of
// the node's moves, drawn from its shared picker, on the thread's own copy
// pos of the node's position; ss is the node's entry of the thread's own
// copy of the stack, which names the split node.
void search_split_node(Position& pos, Stack* ss);

// The statistics of the last search: split nodes opened and the searches
// threads started at them.
extern int64_t total_nodes_searched;
extern std::atomic<int64_t> splitNodesStart, splitNodesLaunched;

}  // namespace Search

namespace Search {

// The history of quiet moves of all search threads.
extern History H;

}  // namespace Search

#endif  // VORN_SEARCH_H
