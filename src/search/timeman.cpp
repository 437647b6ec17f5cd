#include "timeman.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "search_limits.h"
#include "ucioption.h"

namespace {

// How far a move may go beyond its share when in trouble, and how much of
// the later moves' time it may take.
constexpr float MaxRatio = 3.0f;
constexpr float StealRatio = 0.33f;

// The points the importance curve passes through; between them it falls in
// straight lines. Early moves shape the game and get the most; from the
// middle game on, the weight falls steeply, as a long game's moves matter
// less each and a clock must last for them all.
struct CurvePoint {
  int ply, weight;
};
constexpr CurvePoint CurvePoints[] = {{0, 7780},
                                      {19, 7780},
                                      {45, 7493},
                                      {64, 6569},
                                      {80, 5364},
                                      {100, 3765},
                                      {128, 2156},
                                      {168, 1012},
                                      {200, 591},
                                      {256, 217},
                                      {300, 105},
                                      {372, 27},
                                      {400, 15},
                                      {450, 6},
                                      {500, 2},
                                      {505, 1},
                                      {MOVE_IMPORTANCE_NB - 1, 1}};

// Truncating the falling segment towards its earlier point keeps every
// segment non-rising and hits each point exactly.
constexpr std::array<int, MOVE_IMPORTANCE_NB> build_move_importance() {
  std::array<int, MOVE_IMPORTANCE_NB> table{};
  for (size_t s = 0; s + 1 < std::size(CurvePoints); ++s) {
    const CurvePoint a = CurvePoints[s], b = CurvePoints[s + 1];
    for (int ply = a.ply; ply <= b.ply; ++ply)
      table[ply] = a.weight + (b.weight - a.weight) * (ply - a.ply) / (b.ply - a.ply);
  }
  return table;
}

constexpr std::array<int, MOVE_IMPORTANCE_NB> MoveImportance = build_move_importance();

constexpr bool never_rises() {
  for (int ply = 1; ply < MOVE_IMPORTANCE_NB; ++ply)
    if (MoveImportance[ply] > MoveImportance[ply - 1])
      return false;
  return true;
}
static_assert(never_rises(), "the importance of a move never grows with the ply");

// A ratio whose weights are all 0 (slow mover at 10 % of an importance of 1
// rounds the move's own weight to 0, and a single move has no later ones)
// gives the move the whole time rather than a division by zero.
float ratio(float numerator, float denominator) { return denominator > 0 ? numerator / denominator : 1.0f; }

}  // namespace

int move_importance(int ply) { return MoveImportance[std::clamp(ply, 0, MOVE_IMPORTANCE_NB - 1)]; }

int64_t remaining_time(TimeType type, int64_t usable, int movesToGo, int currentPly, int slowMover) {
  VORN_ASSERT(usable >= 0 && movesToGo >= 1);
  // Every ply beyond the curve weighs the same, so clamping first keeps the
  // later plies from overflowing.
  const int ply = std::clamp(currentPly, 0, MOVE_IMPORTANCE_NB - 1);
  const int thisMoveImportance = move_importance(ply) * slowMover / 100;
  int otherMovesImportance = 0;
  for (int i = 1; i < movesToGo; ++i)
    otherMovesImportance += move_importance(ply + 2 * i);

  const float w0 = float(thisMoveImportance), w1 = float(otherMovesImportance);
  float r;
  if (type == OPTIMUM_TIME)
    r = ratio(w0, w0 + w1);
  else
    r = std::min(ratio(MaxRatio * w0, MaxRatio * w0 + w1), ratio(w0 + StealRatio * w1, w0 + w1));

  return int64_t(std::floor(float(usable) * r));
}

bool uses_time_management(const Search::LimitsType& limits) {
  return !(limits.movetime || limits.mate || limits.depth || limits.nodes || limits.infinite);
}

void TimeManager::init(const Search::LimitsType& limits, int currentPly, Color us) {
  const int64_t emergencyMoveHorizon = int(Options["Emergency Move Horizon"]);
  const int64_t emergencyBaseTime = int(Options["Emergency Base Time"]);
  const int64_t emergencyMoveTime = int(Options["Emergency Move Time"]);
  const int64_t minThinkingTime = int(Options["Minimum Thinking Time"]);
  const int slowMover = int(Options["Slow Mover"]);

  const int64_t time = std::max(limits.time[us], 0);
  const int64_t increment = std::max(limits.inc[us], 0);
  // No moves to go means sudden death: plan for the horizon.
  const int movesToGo = limits.movestogo > 0 ? std::min(limits.movestogo, MOVE_HORIZON) : MOVE_HORIZON;

  instabilityExtraTime = 0;
  int64_t optimum = time, maximum = time;

  // Each hypothetical number of moves to the next control must leave enough
  // for all of them, each keeping the emergency reserve of its move within
  // the horizon besides the base reserve; the tightest plan wins.
  for (int m = 1; m <= movesToGo; ++m) {
    int64_t usable = time + increment * (m - 1) - emergencyBaseTime -
                     emergencyMoveTime * std::min<int64_t>(m, emergencyMoveHorizon);
    usable = std::max<int64_t>(usable, 0);

    optimum = std::min(optimum, minThinkingTime + remaining_time(OPTIMUM_TIME, usable, m, currentPly, slowMover));
    maximum = std::min(maximum, minThinkingTime + remaining_time(MAXIMUM_TIME, usable, m, currentPly, slowMover));
  }

  // When we ponder, the opponent's thinking time is partly ours.
  if (Options["Ponder"])
    optimum += optimum / 4;

  // Both are at most the remaining time, itself an int.
  maximumTime = int(maximum);
  optimumTime = int(std::min(optimum, maximum));
}

void TimeManager::pv_instability(int currentChanges, int previousChanges) {
  VORN_ASSERT(currentChanges >= 0 && previousChanges >= 0);
  const int64_t extra = int64_t(currentChanges) * (optimumTime / 2) + int64_t(previousChanges) * (optimumTime / 3);
  instabilityExtraTime = int(std::min<int64_t>(extra, INT_MAX - optimumTime));
}

int TimeManager::timer_interval(const Search::LimitsType& limits) const {
  // A fixed move time is kept to the timer's resolution, however long it
  // is: a client that asks for n milliseconds expects the move then.
  if (limits.movetime)
    return TIMER_RESOLUTION;
  if (!uses_time_management(limits))
    return limits.nodes ? 10 : 100;
  const int available = available_time();
  return std::min(available >= 80 ? available / 16 : TIMER_RESOLUTION, 100);
}

bool TimeManager::time_is_up(const Search::LimitsType& limits, const SearchProgress& progress) const {
  if (limits.ponder)
    return false;

  const int64_t elapsed = progress.elapsed;
  const bool stillAtFirstMove = progress.onFirstMove && !progress.rootFailLow && elapsed > available_time();
  const bool noMoreTime = uses_time_management(limits) &&
                          (stillAtFirstMove || elapsed > int64_t(maximumTime) - 2 * TIMER_RESOLUTION);

  return noMoreTime || (limits.movetime && elapsed >= limits.movetime) ||
         (limits.nodes && progress.nodes >= limits.nodes);
}
