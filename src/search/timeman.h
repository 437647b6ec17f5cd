// Time management: the two budgets of a search under a clock (the optimum
// time that iterative deepening aims at and the maximum that is never
// exceeded), the extra time granted while the best move is unstable, the
// interval of the timer's checks and the timer's stop test.
//
// The budgets come from planning the rest of the clock over up to 50 future
// moves, each weighted by how much a move at its game ply usually matters:
// early moves get more, and a move may borrow from later ones only so far.
// All clock arithmetic runs in 64 bits: a remaining time near the int limit
// plus 49 increments does not fit an int.
#ifndef VORN_TIMEMAN_H
#define VORN_TIMEMAN_H

#include <cstdint>

#include "types.h"

namespace Search {
struct LimitsType;
}  // namespace Search

// Entries of the move-importance curve: a ply beyond the last uses it.
constexpr int MOVE_IMPORTANCE_NB = 512;

// The planning horizon: moves to go beyond it (or none given) count as this.
constexpr int MOVE_HORIZON = 50;

// The timer's resolution; the maximum time is cut two resolutions short so
// the stop lands before the budget, not one check after it.
constexpr int TIMER_RESOLUTION = 5;

// The weight of the move at a game ply: falls from 7780 at the start to 1
// at ply 505 and beyond, never rising. Negative plies read as ply 0.
int move_importance(int ply);

enum TimeType { OPTIMUM_TIME, MAXIMUM_TIME };

// The part of the usable time u (ms, not negative) that the move at
// currentPly may take when movesToGo moves share it, the later ones weighted
// by importance and this one scaled by slowMover percent. The optimum takes
// its proportional share; the maximum may go up to three times its weight
// beyond it, but never take more than a third of what the later moves need.
// When every weight is 0 the move takes all of u.
int64_t remaining_time(TimeType type, int64_t usable, int movesToGo, int currentPly, int slowMover);

// Time management is in use when the search has none of the limits movetime,
// mate, depth, nodes and infinite (a limit is set when it is not 0).
bool uses_time_management(const Search::LimitsType& limits);

// What the timer's stop test reads of the running search: the time since it
// started (on the monotonic clock), whether it is still at its first root
// move of the iteration and has not failed low at the root, and the nodes
// searched (read only when a node limit is set).
struct SearchProgress {
  int64_t elapsed;
  bool onFirstMove;
  bool rootFailLow;
  int64_t nodes;
};

class TimeManager {
 public:
  // Computes the budgets for the side us at game ply currentPly from the
  // clock of the limits and the options "Emergency Move Horizon", "Emergency
  // Base Time", "Emergency Move Time", "Minimum Thinking Time", "Slow Mover"
  // and "Ponder" (the map Options must be filled). A negative remaining time
  // or increment reads as 0: a clock already run out leaves nothing to plan.
  void init(const Search::LimitsType& limits, int currentPly, Color us);

  // After an iteration: extra time from the best-move changes of this and
  // the previous iteration, half the optimum per change now and a third per
  // change before, as far as the available time still fits an int.
  void pv_instability(int currentChanges, int previousChanges);

  int optimum_time() const { return optimumTime; }
  int maximum_time() const { return maximumTime; }
  int instability_extra_time() const { return instabilityExtraTime; }
  // The time the current iteration may use.
  int available_time() const { return optimumTime + instabilityExtraTime; }

  // Milliseconds between two checks of the timer: the timer's resolution
  // with a fixed move time; under time management a sixteenth of the
  // available time, 5 when that is below 80 ms, at most 100; 10 with a node
  // limit (nodes come fast); 100 under any other limit.
  int timer_interval(const Search::LimitsType& limits) const;

  // The timer's stop test: never while pondering; under time management when
  // the search is past the maximum time (less two timer resolutions), or
  // past the available time while still on its first root move without a
  // fail low (the next move would not finish); at a movetime or node limit
  // once it is reached.
  bool time_is_up(const Search::LimitsType& limits, const SearchProgress& progress) const;

 private:
  int optimumTime = 0;
  int maximumTime = 0;
  int instabilityExtraTime = 0;
};

#endif  // VORN_TIMEMAN_H
