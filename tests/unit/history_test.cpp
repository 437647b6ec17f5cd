// The history of quiet moves: bonuses and penalties by the square of the
// depth, refused when they would reach the bound; the gain table following
// larger gains and forgetting smaller ones; clearing; entries kept apart by
// piece and square; concurrent updates staying in bounds. And the search
// stack's length against the deepest writes of the search.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "search.h"

#include "history.h"

namespace {

const Piece WhiteSword = piece_of(WHITE, SWORD);
const Piece BlackVorn = piece_of(BLACK, VORN);

// Each case starts from a fresh table, brings one entry to a start value,
// then applies a bonus or a penalty of a depth in half-plies.
TEST(History, BonusAndPenaltyStayWithinTheBound) {
  // clang-format off
  const struct {
    int start;
    int depth;
    bool bonus;
    int result;
  } cases[] = {
      {1990, 4, true, 1990},     // 1990 + 16 = 2006: left unchanged
      {1990, 2, true, 1994},     // + 4
      {1995, 2, true, 1999},     // the largest value held
      {1999, 1, true, 1999},     // 2000 is the bound itself
      {-1990, 4, false, -1990},  // the same below
      {-1990, 2, false, -1994},
      {-1999, 1, false, -1999},
      {0, 44, true, 1936},       // 44 * 44
      {0, 45, true, 0},          // 2025 overshoots from 0
      {0, 45, false, 0},
      {0, 64, true, 0},
      {1000, 30, false, 100},    // a penalty pulls a good entry down
      {-1000, 30, true, -100},
      {1999, 63, false, -1970},  // 1999 - 3969: within the bound again
      {0, 1, true, 1},
      {0, 1, false, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    History h;
    h.clear();
    h.update(WhiteSword, SQ_E4, c.start);
    ASSERT_EQ(h.value(WhiteSword, SQ_E4), c.start);
    if (c.bonus)
      h.add_bonus(WhiteSword, SQ_E4, Depth(c.depth));
    else
      h.add_penalty(WhiteSword, SQ_E4, Depth(c.depth));
    EXPECT_EQ(h.value(WhiteSword, SQ_E4), c.result) << c.start << (c.bonus ? " + " : " - ") << c.depth << "^2";
  }
}

// Repeated bonuses climb to the last value below the bound and stay there.
TEST(History, RepeatedBonusesStopBelowTheBound) {
  History h;
  h.clear();
  for (int i = 0; i < 1000; ++i)
    h.add_bonus(BlackVorn, SQ_H8, Depth(6));  // 36 each: 55 * 36 = 1980
  EXPECT_EQ(h.value(BlackVorn, SQ_H8), 1980);
  for (int i = 0; i < 1000; ++i)
    h.add_penalty(BlackVorn, SQ_H8, Depth(6));
  EXPECT_EQ(h.value(BlackVorn, SQ_H8), -1980);
}

// The gain entry takes a larger gain at once and otherwise falls by one
// toward the gain observed.
TEST(History, GainTableFollowsTheLargestRecentGain) {
  History h;
  h.clear();
  const struct {
    int observed, entry;
  } steps[] = {{50, 50}, {10, 49}, {-5, 48}, {48, 48}, {100, 100}, {99, 99}, {200, 200}, {-300, 199}};
  for (const auto& s : steps) {
    h.update_gain(WhiteSword, SQ_A1, Value(s.observed));
    EXPECT_EQ(h.gain(WhiteSword, SQ_A1), s.entry) << s.observed;
  }

  // A losing move decays from 0 by one per update, never below its loss.
  History fresh;
  fresh.clear();
  for (int i = 1; i <= 3; ++i) {
    fresh.update_gain(BlackVorn, SQ_D5, Value(-20));
    EXPECT_EQ(fresh.gain(BlackVorn, SQ_D5), -i);
  }
  for (int i = 0; i < 100; ++i)
    fresh.update_gain(BlackVorn, SQ_D5, Value(-20));
  EXPECT_EQ(fresh.gain(BlackVorn, SQ_D5), -20);
  // Gains beyond the history's bound are kept whole.
  fresh.update_gain(BlackVorn, SQ_D5, Value(5000));
  EXPECT_EQ(fresh.gain(BlackVorn, SQ_D5), 5000);
}

// Every entry of both tables is its own: an update touches one piece and
// one square, and clearing empties everything, corners included.
TEST(History, EntriesAreSeparateAndClearEmptiesBoth) {
  History& h = Search::H;
  h.clear();
  for (int pc = 0; pc < PIECE_NB; ++pc)
    for (int sq = 0; sq < SQUARE_NB; ++sq) {
      h.update(Piece(pc), Square(sq), pc * 64 + sq - 1000);
      h.update_gain(Piece(pc), Square(sq), Value(3 * (pc * 64 + sq) + 1));
    }
  for (int pc = 0; pc < PIECE_NB; ++pc)
    for (int sq = 0; sq < SQUARE_NB; ++sq) {
      ASSERT_EQ(h.value(Piece(pc), Square(sq)), pc * 64 + sq - 1000) << pc << " " << sq;
      ASSERT_EQ(h.gain(Piece(pc), Square(sq)), 3 * (pc * 64 + sq) + 1) << pc << " " << sq;
    }

  h.clear();
  for (int pc = 0; pc < PIECE_NB; ++pc)
    for (int sq = 0; sq < SQUARE_NB; ++sq) {
      ASSERT_EQ(h.value(Piece(pc), Square(sq)), 0) << pc << " " << sq;
      ASSERT_EQ(h.gain(Piece(pc), Square(sq)), 0) << pc << " " << sq;
    }
}

// Search threads update the shared table without a lock: whatever the
// interleaving, no entry leaves the bound (a thread sanitizer build checks
// that the accesses are no data race).
TEST(History, ConcurrentUpdatesStayWithinTheBound) {
  History& h = Search::H;
  h.clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 20000; ++i) {
        const Square to = Square(i % 4);
        if ((i + t) % 3)
          Search::H.add_bonus(WhiteSword, to, Depth(1 + (i + t) % 40));
        else
          Search::H.add_penalty(WhiteSword, to, Depth(1 + i % 40));
        Search::H.update_gain(WhiteSword, to, Value(i % 50 - 25));
      }
    });
  for (auto& th : threads)
    th.join();
  for (int sq = 0; sq < 4; ++sq) {
    EXPECT_GT(h.value(WhiteSword, Square(sq)), -History::Limit);
    EXPECT_LT(h.value(WhiteSword, Square(sq)), History::Limit);
    EXPECT_GE(h.gain(WhiteSword, Square(sq)), -25);
    EXPECT_LE(h.gain(WhiteSword, Square(sq)), 24);
  }
  h.clear();
}

// The stack as the search walks it: the root's parent at index 0 with
// MOVE_NULL, the root at index 1, each node one ply deeper than its parent.
// Every node resets its own entry, the next one and the killers of the one
// after, before it tests the horizon; the deepest node that runs (one ply
// beyond the limit) must still find all of them inside the stack. A helper
// copies the four entries from the one before a split node to the one two
// after it into its own stack, the split node at index 1, and searches on
// from there: from a split node at the root it goes as deep as the master.
TEST(SearchStack, HoldsTheWritesOfTheDeepestNode) {
  EXPECT_GE(Search::STACK_SIZE, 104);

  // Walks from stack[1] to the horizon; the last ply reached.
  auto walk = [](Search::Stack* stack) {
    for (Search::Stack* ss = stack + 1;; ++ss) {
      const int furthest = int(ss + 2 - stack);
      EXPECT_LT(furthest, Search::STACK_SIZE) << "ply " << (ss - 1)->ply + 1;
      if (furthest >= Search::STACK_SIZE)
        return -1;
      ss->ply = (ss - 1)->ply + 1;
      ss->currentMove = MOVE_NONE;
      (ss + 1)->bannedMove = MOVE_NONE;
      (ss + 1)->noNullMove = false;
      (ss + 1)->reduction = DEPTH_ZERO;
      (ss + 2)->killers[0] = (ss + 2)->killers[1] = MOVE_NONE;
      if (ss->ply > Search::MAX_PLY)  // the horizon: the draw value is returned
        return ss->ply;
    }
  };

  Search::Stack stack[Search::STACK_SIZE] = {};
  stack[0].currentMove = MOVE_NULL;
  EXPECT_EQ(walk(stack), Search::MAX_PLY + 1);

  for (int splitPly : {1, 50, Search::MAX_PLY}) {
    Search::Stack local[Search::STACK_SIZE] = {};
    for (int i = 0; i < 4; ++i)
      local[i] = stack[splitPly - 1 + i];
    ASSERT_EQ(local[1].ply, splitPly);
    EXPECT_EQ(walk(local), Search::MAX_PLY + 1) << splitPly;
  }
}

}  // namespace
