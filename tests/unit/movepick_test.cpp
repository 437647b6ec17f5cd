// The move picker: every move of a position comes out exactly once, in the
// order of the stages, whatever table move and killers the search hands
// it; the ordering formulas on small positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game_setup.h"
#include "history.h"
#include "movegen.h"
#include "movepick.h"
#include "position.h"
#include "rkiss.h"
#include "search.h"
#include "test_setup.h"

namespace {

struct Start {
  const char* game;
  const char* rules;
  const char* fen;
};

const Start kStarts[] = {
    {"basic", "", ""},
    {"magician", "", ""},
    {"magician", "nobondsmenleaders", ""},
    {"magician", "capturepromotions swordscapturemounts nomagiciandemotesvorn", ""},
    {"powermagician", "magicianextendeddemotionsqs 2", ""},
    {"rescuegeneral", "", ""},
    {"rescuegeneral", "nosiegeexchanges capturepromotions", ""},
    {"rescuevorn", "", ""},
    {"rescuevorn", "capturepromotions noexchanges", ""},
    {"rescuegeneral", "",
     "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 - Tower { d4 e4 d5 e5 c6 } Breached { c6 } "
     "WinSquaresWhite { a4 b5 } WinSquaresBlack { h5 }"},
};

std::vector<Move> list_of(const MoveStack* first, const MoveStack* last) {
  std::vector<Move> v;
  for (const MoveStack* it = first; it != last; ++it)
    v.push_back(it->move);
  return v;
}

template <GenType T>
std::vector<Move> gen(const Position& pos) {
  std::vector<MoveStack> buf(MAX_MOVES);
  return list_of(buf.data(), generate<T>(pos, buf.data()));
}

std::vector<Move> drain(MoveManager& mp) {
  std::vector<Move> out;
  for (Move m; (m = mp.get_next_move()) != MOVE_NONE;) {
    out.push_back(m);
    if (out.size() > size_t(2 * MAX_MOVES))
      break;
  }
  EXPECT_EQ(mp.get_next_move(), MOVE_NONE) << "the stop stage stays stopped";
  return out;
}

// The expected moves plus the table move when the position accepts it and
// the category lacks it, compared as sorted lists.
void expect_same_moves(const Position& pos, std::vector<Move> got, std::vector<Move> want, Move ttUsed,
                       const std::string& what) {
  if (ttUsed != MOVE_NONE && std::find(want.begin(), want.end(), ttUsed) == want.end())
    want.push_back(ttUsed);
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want) << what << "\n" << pos.fen();
}

std::vector<Move> without_exchanges(std::vector<Move> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](Move m) { return type_of(m) == EXCHANGE; }), v.end());
  return v;
}

// One random legal game per start and seed; calls f on every position.
template <typename F>
void for_random_positions(int games, int plies, F f) {
  RKISS rng(29);
  for (const Start& start : kStarts) {
    RuleGuard guard;
    for (int g = 0; g < games; ++g) {
      Position pos;
      ASSERT_TRUE(setup_game(pos, start.game, start.rules, start.fen)) << start.game;
      std::vector<StateInfo> states(plies);
      for (int ply = 0; ply < plies; ++ply) {
        SCOPED_TRACE(std::string(start.game) + " [" + start.rules + "] " + pos.fen());
        f(pos, rng);
        MoveList<LEGAL> legal(pos);
        if (legal.size() == 0)
          break;
        const Move m = legal.begin()[rng.rand<uint32_t>() % legal.size()].move;
        CheckInfo ci(pos);
        pos.do_move(m, states[ply], ci, pos.move_attacks_leader(m, ci));
      }
    }
  }
}

// Candidate table moves and killers: none, moves of this position, a move
// kept from another position, and random bits.
std::vector<Move> candidates(const Position& pos, RKISS& rng, Move foreign) {
  std::vector<Move> c = {MOVE_NONE, foreign, Move(rng.rand<uint32_t>() & 0xFFFF), MOVE_NULL};
  MoveList<LEGAL> legal(pos);
  for (int i = 0; i < 3 && legal.size(); ++i)
    c.push_back(legal.begin()[rng.rand<uint32_t>() % legal.size()].move);
  return c;
}

TEST(MovePicker, MainSearchReturnsEveryMoveOnceInStageOrder) {
  auto h = std::make_unique<History>();
  h->clear();
  Move foreign = make_move(SQ_A1, SQ_B2);
  for_random_positions(3, 60, [&](Position& pos, RKISS& rng) {
    // A history with some entries, so quiets spread over both batches.
    h->update(pos.piece_on(Square(rng.rand<uint32_t>() % 64)), Square(rng.rand<uint32_t>() % 64), 50);
    h->update(pos.piece_on(Square(rng.rand<uint32_t>() % 64)), Square(rng.rand<uint32_t>() % 64), -50);
    const std::vector<Move> cands = candidates(pos, rng, foreign);
    const bool inCheck = pos.checkers();
    const std::vector<Move> caps = inCheck ? std::vector<Move>() : gen<CAPTURES>(pos);
    std::vector<Move> all = inCheck ? gen<EVASIONS>(pos) : gen<NON_EVASIONS>(pos);
    for (size_t i = 0; i < cands.size(); ++i) {
      const Move ttm = cands[i];
      Search::Stack ss[3] = {};
      ss[1].killers[0] = cands[(i + 1) % cands.size()];
      ss[1].killers[1] = cands[(i + 3) % cands.size()];
      ss[1].eval = Value(int(rng.rand<uint32_t>() % 600) - 300);
      const Depth d = Depth(1 + int(rng.rand<uint32_t>() % 12));
      const Value beta = Value(int(rng.rand<uint32_t>() % 600) - 300);
      MoveManager mp(pos, ttm, d, *h, &ss[1], beta);
      const std::vector<Move> got = drain(mp);
      const Move ttUsed = ttm != MOVE_NONE && pos.is_tt_move_legal(ttm) ? ttm : MOVE_NONE;
      expect_same_moves(pos, got, all, ttUsed, "main picker");
      if (ttUsed != MOVE_NONE) {
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], ttUsed);
      }
      if (inCheck)
        continue;
      // Stage order: the good captures come before every quiet, and a
      // capture after a quiet is one that loses material (the threshold
      // is at most 0, so it lost by the sign test).
      bool quietSeen = false;
      for (size_t k = ttUsed != MOVE_NONE; k < got.size(); ++k) {
        const bool isCap = std::find(caps.begin(), caps.end(), got[k]) != caps.end();
        if (!isCap) {
          quietSeen = true;
        } else if (quietSeen) {
          EXPECT_LT(pos.see_sign(got[k]), 0) << "capture after the quiets";
        }
      }
    }
    foreign = cands.back();
  });
}

TEST(MovePicker, QuiescenceAndProbCutReturnTheirCategoriesOnce) {
  auto h = std::make_unique<History>();
  h->clear();
  Move foreign = make_move(SQ_A1, SQ_B2);
  for_random_positions(2, 60, [&](Position& pos, RKISS& rng) {
    const std::vector<Move> cands = candidates(pos, rng, foreign);
    const bool inCheck = pos.checkers();
    for (Move ttm : cands) {
      const bool legal = ttm != MOVE_NONE && pos.is_tt_move_legal(ttm);
      const Move qtt = legal && type_of(ttm) != EXCHANGE ? ttm : MOVE_NONE;
      if (inCheck) {
        MoveManager mp(pos, ttm, Depth(-4), *h, SQ_A1, false);
        expect_same_moves(pos, drain(mp), gen<EVASIONS>(pos), qtt, "quiescence in check");
        continue;
      }
      const std::vector<Move> caps = without_exchanges(gen<CAPTURES>(pos));
      {
        MoveManager mp(pos, ttm, DEPTH_ZERO, *h, SQ_A1, false);
        std::vector<Move> want = caps;
        for (Move m : gen<QUIET_CHECKS>(pos))
          want.push_back(m);
        expect_same_moves(pos, drain(mp), want, qtt, "quiescence with checks");
      }
      {
        MoveManager mp(pos, ttm, Depth(-6), *h, SQ_A1, false);
        const bool captures = qtt != MOVE_NONE && !pos.is_empty(to_square(qtt)) &&
                              color_of(pos.piece_on(to_square(qtt))) != pos.side_to_move();
        const Move t = qtt != MOVE_NONE && type_of(qtt) == NORMAL && !captures ? MOVE_NONE : qtt;
        expect_same_moves(pos, drain(mp), caps, t, "quiescence without checks");
      }
      {
        MoveManager mp(pos, ttm, DEPTH_ZERO, *h, SQ_A1, true);
        std::vector<Move> want = caps;
        for (Move m : gen<QUIETS>(pos))
          want.push_back(m);
        expect_same_moves(pos, drain(mp), want, qtt, "quiescence with quiets");
      }
      {
        const Square target = Square(rng.rand<uint32_t>() % 64);
        MoveManager mp(pos, ttm, Depth(-10), *h, target, false);
        std::vector<Move> want;
        for (Move m : caps)
          if (to_square(m) == target || pos.isSiege1WinMove(m))
            want.push_back(m);
        expect_same_moves(pos, drain(mp), want, MOVE_NONE, "recaptures");
      }
      {
        MoveManager mp(pos, ttm, *h, ARCHER);
        const Value threshold = PieceValue[0][ARCHER];
        std::vector<Move> want;
        for (Move m : gen<CAPTURES>(pos))
          if (pos.see(m) > threshold)
            want.push_back(m);
        const bool ttCaptures = legal && !pos.is_empty(to_square(ttm)) &&
                                color_of(pos.piece_on(to_square(ttm))) != pos.side_to_move();
        expect_same_moves(pos, drain(mp), want, ttCaptures && pos.see(ttm) > threshold ? ttm : MOVE_NONE,
                          "probcut");
      }
    }
    foreign = cands.back();
  });
}

// Twenty white pieces, the warriors with long reach: more than 200 moves.
// The most crowded lists a set-up allows (20 pieces a side, armies within
// the material bound) stay below 200 moves; the picker's buffer is sized
// from the generator's bound all the same, and a list of well over a
// hundred moves comes back whole.
TEST(MovePicker, CrowdedPosition) {
  RuleGuard guard;
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", "k7/8/1W1W1W1W/A7/W1W1W1W1/7A/1W1H1M2/K1A1A1NN w 0 1"));
  const std::vector<Move> all = gen<NON_EVASIONS>(pos);
  ASSERT_GT(all.size(), 150u);
  auto h = std::make_unique<History>();
  h->clear();
  Search::Stack ss[3] = {};
  ss[1].eval = VALUE_ZERO;
  MoveManager mp(pos, all.back(), Depth(8), *h, &ss[1], VALUE_ZERO);
  expect_same_moves(pos, drain(mp), all, all.back(), "crowded");
}

// Helpers for the hand-made cases: the moves in the order returned.
std::vector<std::string> texts(const std::vector<Move>& v) {
  std::vector<std::string> t;
  for (Move m : v)
    t.push_back(square_to_string(from_square(m)) + square_to_string(to_square(m)));
  return t;
}

TEST(MovePicker, OrderingByStage) {
  RuleGuard guard;
  Position pos;
  // The b2 archer and the d2 warrior may take the black sword on c3 (the
  // cheaper mover first); the e5 archer takes the f6 assassin, defended by
  // the g7 archer, losing material: tried last. The history favours the
  // warrior's d2d1, then the leader's a1b1; the killer a1a2 comes before
  // both.
  ASSERT_TRUE(setup_game(pos, "magician", "", "k7/6a1/5n2/4A3/8/2s5/1A1W4/K7 w 0 1"));
  ASSERT_FALSE(pos.checkers());
  auto h = std::make_unique<History>();
  h->clear();
  h->update(pos.piece_on(SQ_D2), SQ_D1, 300);
  h->update(pos.piece_on(SQ_A1), SQ_B1, 200);
  Search::Stack ss[3] = {};
  ss[1].eval = VALUE_ZERO;
  ss[1].killers[0] = make_move(SQ_A1, SQ_A2);
  const Move tt = make_move(SQ_E5, SQ_E6);
  MoveManager mp(pos, tt, Depth(8), *h, &ss[1], VALUE_ZERO);
  const std::vector<std::string> got = texts(drain(mp));
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[0], "e5e6") << "table move";
  EXPECT_EQ(got[1], "b2c3") << "archer (type 4) before warrior (type 6) on the same victim";
  EXPECT_EQ(got[2], "d2c3");
  EXPECT_EQ(got[3], "a1a2") << "killer";
  EXPECT_EQ(got[4], "d2d1") << "best history";
  EXPECT_EQ(got[5], "a1b1");
  EXPECT_EQ(got.back(), "e5f6") << "losing capture last";
  EXPECT_EQ(std::count(got.begin(), got.end(), "a1a2"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "e5e6"), 1);
}

TEST(MovePicker, KillersThatAreCapturesOrNotMovesAreNotReturnedAsKillers) {
  RuleGuard guard;
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", "k7/6a1/5n2/4A3/8/2s5/1A1W4/K7 w 0 1"));
  auto h = std::make_unique<History>();
  h->clear();
  Search::Stack ss[3] = {};
  ss[1].eval = VALUE_ZERO;
  ss[1].killers[0] = make_move(SQ_D2, SQ_C3);  // a capture
  ss[1].killers[1] = make_move(SQ_H1, SQ_H2);  // no piece there
  MoveManager mp(pos, MOVE_NONE, Depth(8), *h, &ss[1], VALUE_ZERO);
  const std::vector<std::string> got = texts(drain(mp));
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "b2c3");
  EXPECT_EQ(got[1], "d2c3");
  EXPECT_EQ(std::count(got.begin(), got.end(), "h1h2"), 0);
}

TEST(MovePicker, SortIsStableAndDescending) {
  MoveStack a[] = {{Move(1), 3}, {Move(2), 5}, {Move(3), 3}, {Move(4), -1}, {Move(5), 5}};
  MoveManager::sort(a, a + 5);
  const Move order[] = {Move(2), Move(5), Move(1), Move(3), Move(4)};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a[i].move, order[i]);
}

}  // namespace
