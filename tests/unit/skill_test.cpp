// Skill levels: the weakened engine's pick among its principal variations,
// on fixed root moves and scores.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

#include "rkiss.h"
#include "search.h"
#include "types.h"

namespace {

constexpr Value Sword = Value(200);

// Root moves with these scores, in this order; move i is Move(100 + i).
std::vector<Search::RootMove> root_moves(std::initializer_list<int> scores) {
  std::vector<Search::RootMove> moves;
  for (int s : scores) {
    moves.emplace_back(Move(100 + int(moves.size())));
    moves.back().score = Value(s);
  }
  return moves;
}

// How often each move is picked in n picks at the level.
std::map<Move, int> picks(const std::vector<Search::RootMove>& moves, int level, int n) {
  RKISS rng;
  std::map<Move, int> count;
  for (int i = 0; i < n; ++i)
    ++count[Search::skill_pick(moves.data(), int(moves.size()), level, Sword, rng)];
  return count;
}

TEST(SkillPick, CandidatesEndTwoSwordsBelowTheMoveAbove) {
  // The third move lies 590 below the second: neither it nor the fourth
  // can be picked, even at the weakest level.
  const auto count = picks(root_moves({100, 90, -500, -510}), 0, 2000);
  EXPECT_EQ(count.size(), 2u);
  EXPECT_GT(count.at(Move(100)), 0);
  EXPECT_GT(count.at(Move(101)), 0);
}

TEST(SkillPick, EqualScoresAndASingleMovePickTheFirst) {
  for (int level : {0, 7, 19}) {
    EXPECT_EQ(picks(root_moves({50, 50, 50, 50}), level, 200), (std::map<Move, int>{{Move(100), 200}})) << level;
    EXPECT_EQ(picks(root_moves({-300}), level, 50), (std::map<Move, int>{{Move(100), 50}})) << level;
  }
}

TEST(SkillPick, LowerLevelsSpreadTheirPicksWider) {
  const auto moves = root_moves({100, 70, 40, 10});
  int previous = -1;
  for (int level : {19, 10, 0}) {
    const auto count = picks(moves, level, 4000);
    const int others = 4000 - count.at(Move(100));
    EXPECT_GT(others, previous) << "level " << level;
    previous = others;
  }
  EXPECT_GT(picks(moves, 0, 4000).count(Move(103)), 0u);
}

TEST(SkillPick, LinesLeftOutOfOrderDoNotWrapTheSums) {
  // A stop in the middle of an iteration can leave a better line behind a
  // worse one, and lines not searched at -30001: the pull towards the top
  // then counts as nothing and can never make a lost line win.
  for (int level : {0, 19}) {
    const auto behind = picks(root_moves({50, 200, -30001, -30001}), level, 500);
    EXPECT_EQ(behind.count(Move(102)) + behind.count(Move(103)), 0u) << level;
    EXPECT_EQ(picks(root_moves({-30001, 100, 90, 80}), level, 500).count(Move(100)), 0u) << level;
    // With no line searched at all the first one is still a move to play.
    EXPECT_EQ(picks(root_moves({-30001, -30001, -30001, -30001}), level, 50), (std::map<Move, int>{{Move(100), 50}}))
        << level;
  }
}

}  // namespace
