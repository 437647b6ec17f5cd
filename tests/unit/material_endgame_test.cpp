// The material table and the bare-leader endgame. Material: the game phase
// between its limits, which positions get the bare-leader function, the
// space weight, two material keys sharing a slot, entries made stale by new
// piece values, and sides without a leader. Endgame: every term of the
// bare-leader score with and without base promotions, the first move of the
// line, stalemate, the sign for the side to move, and armies whose score
// does not fit in 16 bits.
//
// Values with the default rules: sword 200 (end game 205), magician1 250
// (end game 240), assassin 600, archer 650, magician 1025, warrior 1600,
// magician2 1450, bondsman 2100, vorn 2300, vorn archer 1150, vorn sword
// 825. Non-sword material leaves out swords and magician1s. The score of a
// bare leader starts from half a sword (100) plus the strong side's
// non-sword material, 205 per sword and 240 per magician1, minus the lone
// leader's value.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>

#include "endgame.h"
#include "evaluate.h"
#include "game_setup.h"
#include "material.h"
#include "movegen.h"
#include "piecevalues.h"
#include "position.h"
#include "search.h"
#include "search_root.h"
#include "test_setup.h"

namespace {

// A FEN from a list of pieces, each its FEN letter and square ("Kh1 ka8"),
// with 'w' or 'b' to move.
std::string fen_of(const std::string& pieces, char side) {
  char board[SQUARE_NB] = {};
  std::istringstream is(pieces);
  for (std::string p; is >> p;)
    board[(p[2] - '1') * 8 + (p[1] - 'a')] = p[0];
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = board[rank * 8 + file];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty)
        fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty)
      fen += char('0' + empty);
    if (rank)
      fen += '/';
  }
  return fen + ' ' + side + " 0 1";
}

// The legal move of pos from one square to another of the given type, or
// MOVE_NONE.
Move legal_move(const Position& pos, Square from, Square to, MoveType type) {
  for (const MoveStack& m : MoveList<LEGAL>(pos))
    if (from_square(m.move) == from && to_square(m.move) == to && type_of(m.move) == type)
      return m.move;
  return MOVE_NONE;
}

constexpr int NONE = -1;  // no bare-leader function

class MaterialEndgame : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }

  // Sets pos up as a game of the magician type (no siege) under rules.
  static bool set(Position& pos, const std::string& rules, const std::string& pieces, char side) {
    return setup_game(pos, "magician", rules, fen_of(pieces, side));
  }

  // The colour whose bare-leader function the entry holds, NONE, or -2 for
  // a function of neither side.
  static int kxk_side(const Material::Entry* e) {
    for (Color c : {WHITE, BLACK})
      if (e->endgameEval == &EvaluateKXK[c])
        return c;
    return e->endgameEval ? -2 : NONE;
  }

  RuleGuard rules;
  std::unique_ptr<Material::Table> table = std::make_unique<Material::Table>();
};

// ---------------------------------------------------------------------------
// The material table

TEST_F(MaterialEndgame, GamePhaseBetweenTheLimits) {
  // No army of real pieces sums to these totals (every value is a multiple
  // of 25), so the assassin gets the value that makes up the total beside
  // the two leaders (2 x 2300). The phase is (npm - 8598) * 128 / 11583,
  // truncated, between the limits.
  struct Case {
    int npm;
    int phase;
  };
  // clang-format off
  const Case cases[] = {
      {8597, 0},     // at and below the endgame limit
      {8598, 0},
      {8599, 0},     // 1 * 128 / 11583 = 0.01
      {14389, 63},   // 5791 * 128 / 11583 = 63.99, the last total below the midpoint 14389.5
      {14390, 64},   // 5792 * 128 / 11583 = 64.005
      {14391, 64},   // 5793 * 128 / 11583 = 64.02
      {20090, 126},  // 11492 * 128 / 11583 = 126.99
      {20091, 127},  // 11493 * 128 / 11583 = 127.006
      {20180, 127},  // 11582 * 128 / 11583 = 127.99
      {20181, 128},  // the middle-game limit and above
      {20182, 128},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npm);
    ValueGuard<Value> assassin(PieceValue[0][ASSASSIN], Value(c.npm - 4600));
    Position pos;
    ASSERT_TRUE(set(pos, "", "Kh1 Na1 ka8", 'w'));
    ASSERT_EQ(pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK), c.npm);
    EXPECT_EQ(Material::game_phase(pos), c.phase);
    const auto fresh = std::make_unique<Material::Table>();
    EXPECT_EQ(Material::probe(pos, *fresh)->gamePhase, c.phase);
  }

  // Far outside the limits the proportion would leave 0..128.
  struct Board {
    const char* pieces;  // empty: the start board
    int npm;
    int phase;
  };
  const Board boards[] = {
      {"Kh1 ka8", 4600, 0},  // 2 x 2300; (4600 - 8598) * 128 / 11583 would be -44
      // Each side: 4 archers 2600, 5 warriors 8000, bondsman 2100, magician
      // 1025, vorn 2300, assassin 600 = 16625; the proportion would be 272.
      {"", 33250, 128},
  };
  for (const Board& b : boards) {
    SCOPED_TRACE(b.pieces);
    Position pos;
    ASSERT_TRUE(*b.pieces ? set(pos, "", b.pieces, 'w') : setup_game(pos, "magician", "", ""));
    ASSERT_EQ(pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK), b.npm);
    EXPECT_EQ(Material::game_phase(pos), b.phase);
    EXPECT_EQ(Material::probe(pos, *table)->gamePhase, b.phase);
  }
}

TEST_F(MaterialEndgame, BareLeaderEntry) {
  struct Case {
    const char* rules;
    const char* pieces;
    int strong;  // the colour whose function the entry holds, or NONE
  };
  const Case cases[] = {
      {"", "Kh1 We4 ka8", WHITE},  // a warrior (1600) beside the leader
      {"", "kh8 wd5 Ka1", BLACK},
      {"nobasepromotions", "Kh1 Nc3 ka8", WHITE},  // an assassin: 600 >= a sword's 200
      {"", "Kh1 We4 ka8 sb6", NONE},               // the lone leader keeps a sword
      {"nobasepromotions", "Kh1 We4 ka8 sb6", NONE},
      {"", "Kh1 We4 ka8 gb6", NONE},  // or a magician1
      {"", "Kh1 We4 ka8 ab6", NONE},  // or an archer: 2950 is more than its leader
      {"", "Kh1 ka8", NONE},          // nothing beside either leader
      // Swords and magician1s are no non-sword material, but they can
      // promote on the enemy base while that rule holds.
      {"", "Kh1 Sc3 ka8", WHITE},
      {"nobasepromotions", "Kh1 Sc3 ka8", NONE},
      {"", "Kh1 Gc3 ka8", WHITE},
      {"nobasepromotions", "Kh1 Gc3 ka8", NONE},
      {"", "kh8 sf6 Ka1", BLACK},
      // Other leaders alone: a bondsman (2100), a vorn sword (825).
      {"", "Kh1 We4 fa8", WHITE},
      {"", "Kh1 We4 ia8", WHITE},
      {"", "Kh1 We4 ka8 fb8", NONE},  // a vorn and a bondsman: 4400 against a leader of 2300
      // A second leader of the strong side is material beside the first:
      // the bondsman's 2100, or 1800 when bondsmen do not lead.
      {"", "Kh1 Fg1 ka8", WHITE},
      {"nobondsmenleaders", "Kh1 Fg1 ka8", WHITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " " + c.pieces);
    Position pos;
    ASSERT_TRUE(set(pos, c.rules, c.pieces, 'w'));
    const Material::Entry* e = Material::probe(pos, *table);
    EXPECT_EQ(e->key, pos.material_key());
    EXPECT_EQ(kxk_side(e), c.strong);
    EXPECT_EQ(e->specialized_eval_exists(), c.strong != NONE);
    EXPECT_EQ(e->imbalance, 0);
  }
}

TEST_F(MaterialEndgame, SpaceFactor) {
  // Counted: archers and magicians of both sides; not assassins or
  // magician2s. The threshold is 2 x bondsman + 15400: 19600, or 19000 when
  // bondsmen do not lead (bondsman 1800, vorn 2000).
  // Four counted (two white archers, two black magicians); white 2300 +
  // 1300 + 4800 + 600 = 9000, black 2300 + 2050 + 4800 + 1450 = 10600.
  const char* const fourCounted = "Kh1 Ag2 Ah2 Wa1 Wb1 Wc1 Nd1 ka8 mb8 mc8 wa7 wb7 wc7 hd8";
  // The same with a white assassin for an archer: 50 less.
  const char* const oneLess = "Kh1 Ag2 Nh2 Wa1 Wb1 Wc1 Nd1 ka8 mb8 mc8 wa7 wb7 wc7 hd8";
  struct Case {
    const char* rules;
    const char* pieces;  // empty: the start board
    int npm;
    int spaceFactor;
  };
  const Case cases[] = {
      {"", fourCounted, 19600, 16},  // at the threshold: 4 x 4
      {"", oneLess, 19550, 0},
      {"nobondsmenleaders", fourCounted, 19000, 16},  // both vorns 300 less
      {"nobondsmenleaders", oneLess, 18950, 0},
      {"", "", 33250, 100},  // the start board: 4 archers and a magician a side, 10 x 10
      // A bare leader gets its endgame function and no space weight:
      // 2300 + 8 x 1600 + 4 x 650 + 2 x 1025 + 2300 = 22050.
      {"", "Kh1 Wa1 Wb1 Wc1 Wd1 We1 Wf1 Wa2 Wb2 Aa3 Ab3 Ac3 Ad3 Me3 Mf3 ka8", 22050, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " " + c.pieces);
    Position pos;
    ASSERT_TRUE(*c.pieces ? set(pos, c.rules, c.pieces, 'w') : setup_game(pos, "magician", c.rules, ""));
    ASSERT_EQ(pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK), c.npm);
    EXPECT_EQ(Material::probe(pos, *table)->spaceFactor, c.spaceFactor);
  }
}

TEST_F(MaterialEndgame, KeysSharingASlotEvictEachOther) {
  // Piece sets of up to three archers, assassins, warriors and magician2s
  // for White and up to three archers and swords for Black, until two of
  // them have material keys that agree in the low 13 bits and entries that
  // differ in their phase.
  const char* const whiteSquares[] = {"a1", "b1", "c1", "d1", "e1", "f1", "g1", "a2", "b2",
                                      "c2", "d2", "e2", "f2", "g2", "h2", "a3", "b3", "c3"};
  const char* const blackSquares[] = {"h8", "g8", "f8", "e8", "d8", "c8", "b8"};
  std::unordered_map<int, std::string> bySlot;
  std::string first, second;
  for (int n = 0; n < 4096 && second.empty(); ++n) {
    std::string pieces = "Kh1 ka8";
    int w = 0, b = 0;
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < (n >> (2 * i) & 3); ++k)
        pieces += std::string(" ") + "ANWH"[i] + whiteSquares[w++];
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < (n >> (8 + 2 * i) & 3); ++k)
        pieces += std::string(" ") + "as"[i] + blackSquares[b++];
    Position pos;
    ASSERT_TRUE(set(pos, "", pieces, 'w')) << pieces;
    const int slot = int(pos.material_key() & 8191);
    const auto it = bySlot.find(slot);
    if (it == bySlot.end()) {
      bySlot[slot] = pieces;
      continue;
    }
    Position other;
    ASSERT_TRUE(set(other, "", it->second, 'w'));
    if (other.material_key() != pos.material_key() && Material::game_phase(other) != Material::game_phase(pos)) {
      first = it->second;
      second = pieces;
    }
  }
  ASSERT_FALSE(second.empty()) << "no two piece sets share a slot";
  SCOPED_TRACE(first + " / " + second);

  Position a, b;
  ASSERT_TRUE(set(a, "", first, 'w'));
  ASSERT_TRUE(set(b, "", second, 'w'));
  Material::Entry* const ea = Material::probe(a, *table);
  EXPECT_EQ(ea->key, a.material_key());
  EXPECT_EQ(ea->gamePhase, Material::game_phase(a));
  Material::Entry* const eb = Material::probe(b, *table);
  EXPECT_EQ(eb, ea);  // the same slot, refilled
  EXPECT_EQ(eb->key, b.material_key());
  EXPECT_EQ(eb->gamePhase, Material::game_phase(b));
  EXPECT_EQ(Material::probe(a, *table)->gamePhase, Material::game_phase(a));
  EXPECT_EQ(ea->key, a.material_key());
}

TEST_F(MaterialEndgame, EntriesFollowNewPieceValues) {
  // The same material key before and after the values change.
  Position pos;
  // 2 x 2300 + 6 x 1600 = 14200: 5602 * 128 / 11583 = 61.9.
  ASSERT_TRUE(set(pos, "", "Kh1 Wa1 Wb1 Wc1 Wd1 We1 ka8 wa7", 'w'));
  EXPECT_EQ(Material::probe(pos, *table)->gamePhase, 61);
  // Without leading bondsmen the vorn is worth 2000: 2 x 2000 + 9600 = 13600,
  // 5002 * 128 / 11583 = 55.3.
  bondsmen_leaders = 0;
  updateVariablePieceValues(false);
  pos.recompute_scores();
  ASSERT_EQ(pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK), 13600);
  EXPECT_EQ(Material::probe(pos, *table)->gamePhase, 55);

  // A lone sword wins only while it can promote on the enemy base; the rule
  // switch takes effect with the next refresh of the values.
  ASSERT_TRUE(set(pos, "", "Kh1 Sc3 ka8", 'w'));
  EXPECT_EQ(kxk_side(Material::probe(pos, *table)), WHITE);
  do_base_promotions = 0;
  updateVariablePieceValues(false);
  EXPECT_EQ(kxk_side(Material::probe(pos, *table)), NONE);
}

TEST_F(MaterialEndgame, SideWithoutLeader) {
  // A lone bondsman leads only under the bondsmen-leaders rule: set up with
  // it, then switched off, that side has no leader.
  const char* const lostByRule[] = {"Fh1 ka8 wd5", "Kh1 We4 fa8"};
  for (const char* pieces : lostByRule) {
    SCOPED_TRACE(pieces);
    Position pos;
    ASSERT_TRUE(set(pos, "", pieces, 'w'));
    bondsmen_leaders = 0;
    CoutCapture out;
    const Material::Entry* e = Material::probe(pos, *table);
    EXPECT_EQ(kxk_side(e), NONE);
    EXPECT_EQ(e->gamePhase, 0);  // 6000 in all
    EXPECT_EQ(out.str(), "");
  }

  // Black stands in check with White to move, and White takes the leader.
  Position pos;
  ASSERT_TRUE(set(pos, "", "Kh1 Wb7 ka8", 'w'));
  const Move take = legal_move(pos, SQ_B7, SQ_A8, NORMAL);
  ASSERT_NE(take, MOVE_NONE);
  StateInfo st;
  pos.do_move(take, st);
  ASSERT_EQ(pos.vorn_square(BLACK), NO_SQUARE);
  CoutCapture out;
  EXPECT_EQ(kxk_side(Material::probe(pos, *table)), NONE);
  Value margin;
  EXPECT_EQ(Eval::evaluate(pos, margin), -VALUE_EVAL_MAX);  // lost for Black, to move
  EXPECT_EQ(out.str(), "");
}

// ---------------------------------------------------------------------------
// The bare-leader endgame

TEST_F(MaterialEndgame, StalemateScoresZero) {
  // Only the lone leader to move, not in check and without a move, is a
  // draw. A lone vorn sword on a8 steps only to b7.
  struct Case {
    const char* pieces;
    char side;
    bool noMove;  // for the side to move
    bool check;
    int value;
  };
  const Case cases[] = {
      // b7 is next to the archer: no move, and a8 is not attacked.
      {"ia8 Ac6 Kh1", 'b', true, false, 0},
      // White to move: 100 + 2300 + 650 - 825 = 2225; c6 is next to b7,
      // where the archer would promote, so it is not driven.
      {"ia8 Ac6 Kh1", 'w', false, false, 2225},
      // Mated, not stalemated: the archer on b7 gives check and is guarded.
      // 100 + 2300 + 1300 - 825 = 2875, against Black to move.
      {"ia8 Ab7 Ac6 Kh1", 'b', true, true, -2875},
      // b7 is free: 2225 - (3 x 2 + 2) for the archer two from b7.
      {"ia8 Ad5 Kh1", 'b', false, false, -2217},
      // The strong side without a move is no draw here: the magician shields
      // the vorn from the lone leader. 100 + 2300 + 1025 - 2300 - (3 x 5 + 3).
      {"Kh8 Mg7 kf6", 'w', true, false, 1107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pieces) + " " + c.side);
    Position pos;
    ASSERT_TRUE(set(pos, "", c.pieces, c.side));
    ASSERT_EQ(MoveList<LEGAL>(pos).size() == 0, c.noMove);
    ASSERT_EQ(pos.checkers() != 0, c.check);
    EXPECT_EQ(EvaluateKXK[WHITE](pos), c.value);
  }
}

TEST_F(MaterialEndgame, DriveToTheEdge) {
  // Without base promotions. Mostly the lone vorn on a8 (edge table 100)
  // and the strong vorn on h1 (distance 7, bonus 10): 100 + 2300 - 2300 +
  // 100 + 10 = 210 before the other pieces. Distances to a8: d5 3, e4 4,
  // c3 5, f5 5, g5 6, g2 6, e5 4, h4 7, b6 2.
  struct Case {
    const char* rules;
    const char* pieces;
    int value;  // for White to move
  };
  const Case cases[] = {
      // Heavy (two of vorn, warrior, bondsman): +15000; warriors keep no
      // distance. 100 + 3900 - 2300 + 15000 + 100 + 100 (distance 2).
      {"", "Kc6 We4 ka8", 16900},
      // 100 + 4550 - 2300 + 15000 + 20 (d5) + 80 (distance 3) - 2 x 3 (archer b2).
      {"", "Ke2 Wa1 Ab2 kd5", 17444},
      // A bondsman is heavy too, and the vorn is the leader that counts:
      // 100 + 2100 + 15000 + 100 + 100 (c6 to a8).
      {"", "Kc6 Fh1 ka8", 17400},
      // Two warriors beside a vorn sword: 100 + 825 + 3200 - 2300 + 15000 + 100 + 100.
      {"", "Ic6 We4 Wg2 ka8", 17025},
      // Per piece type.
      {"", "Kh1 Ad5 ka8", 854},           // 210 + 650 - 2 x 3
      {"", "Kh1 Ad5 Me4 ka8", 1875},      // 210 + 650 + 1025 - 6 - 4 (magician beside an archer: d)
      {"", "Kh1 Ad5 Me4 Sc3 ka8", 2075},  // 210 + 650 + 1025 + 205 - 6 - 4 (still d) - 5
      {"", "Kh1 Me4 Sc3 ka8", 1429},      // 210 + 1025 + 205 - 4 x 4 (beside a sword) + 5 (sword, below)
      {"", "Kh1 Me4 ka8", 1227},          // 210 + 1025 - 2 x 4
      {"", "Kh1 Ne4 Gb6 ka8", 1044},      // 210 + 600 + 240 - 4 - 2
      // A sword cannot take a lone mount (vorn, bondsman) and keeps away
      // from it (+d); it closes in (-d) on any other leader, when it may
      // take mounts, and when an archer is there to do the taking.
      {"", "Kh1 He4 Sc3 ka8", 1870},  // 100 + 2300 + 1450 + 205 - 2300 + 110 + 5
      {"", "Kh1 He4 Sc3 fa8", 2070},  // ... - 2100 (bondsman) + 110 + 5
      {"", "Kh1 He4 Sc3 ja8", 3010},  // ... - 1150 (vorn archer) + 110 - 5
      {"", "Kh1 He4 Sc3 ia8", 3335},  // ... - 825 (vorn sword) + 110 - 5
      // Swords worth 275 that take mounts: 137 + 2300 + 1450 + 275 - 2300 + 110 - 5.
      {"swordscapturemounts", "Kh1 He4 Sc3 ka8", 1967},
      {"", "Kh1 Ad5 Sc3 ka8", 1054},  // 210 + 650 + 205 - 6 - 5
      // Pairs that keep together, when three or more apart.
      {"", "Kh1 Ad5 Ag5 ka8", 1489},      // 210 + 1300 - 6 - 12 - 3 (d5-g5)
      {"", "Kh1 Ad5 Af5 ka8", 1494},      // 210 + 1300 - 6 - 10, two apart
      {"", "Kh1 Ad5 Ng2 ka8", 1445},      // 210 + 650 + 600 - 6 - 6 - 3 (d5-g2)
      {"", "Kh1 Ad5 Mh4 ka8", 1868},      // 210 + 650 + 1025 - 6 - 7 - 4 (d5-h4)
      {"", "Kh1 Ad5 Ne5 Mh4 ka8", 2468},  // the assassin pairs first: 2485 - 6 - 4 - 7, d5-e5 one apart
      {"", "Kh1 Ad5 Sg2 ia8", 2525},      // 100 + 2300 - 825 + 110 + 650 + 205 - 6 - 6 - 3 (d5-g2)
      {"", "Kh1 Ad5 Sg2 ka8", 1053},      // a sword that cannot take the vorn does not pair
      {"", "Kh1 Ne5 Mh4 ka8", 1814},      // 210 + 600 + 1025 - 4 - 2 x 7 - 3 (e5-h4)
  };
  for (const Case& c : cases) {
    for (const char side : {'w', 'b'}) {
      SCOPED_TRACE(std::string(c.rules) + " " + c.pieces + " " + side);
      Position pos;
      ASSERT_TRUE(set(pos, std::string("nobasepromotions ") + c.rules, c.pieces, side));
      const int value = side == 'w' ? c.value : -c.value;
      EXPECT_EQ(EvaluateKXK[WHITE](pos), value);
      // The colours exchanged and the board mirrored: Black is strong.
      Position flipped(pos);
      flipped.flip();
      EXPECT_EQ(EvaluateKXK[BLACK](flipped), value);
    }
  }
}

TEST_F(MaterialEndgame, DriveToTheEnemyBase) {
  // With base promotions (the default rules) and the strong side not the
  // side to move at the root. Each promotable piece two or more from the
  // enemy base square (b7 for White, g2 for Black) loses 3 x d plus 1 for a
  // sword, 2 for an archer, 3 for a magician, 0 for an assassin or a leader
  // of the lower ranks; the edge, distance and pair terms are left out
  // unless two heavy pieces are there.
  ValueGuard<Color> root(Search::RootColor, BLACK);
  struct Case {
    const char* pieces;
    Color strong;
    int value;  // for the strong side to move
  };
  const Case cases[] = {
      // 100 + 2300 + 1300 - 2300; a6 is next to b7, e4 three away: -11.
      {"Kd1 Aa6 Ae4 kh8", WHITE, 1389},
      // 100 + 3925 + 205 + 240 - 2300 = 2170; sword c3 4 away -13, the
      // assassin on b7 itself, magician h4 6 away -21; no magician1 term.
      {"Kd1 Sc3 Nb7 Mh4 Ga1 kh8", WHITE, 2136},
      // A vorn archer drives itself: 100 + 1150 + 205 - 2300 = -845;
      // leader h1 6 away -18, sword g7 5 away -16.
      {"Jh1 Sg7 kd8", WHITE, -879},
      // Black: archers c3 (4 from g2, -14) and h1 (next to it):
      // 100 + 1300 - 14.
      {"ac3 ah1 kh8 Ka1", BLACK, 1386},
      // Heavy: no drive; 100 + 4550 - 2300 + 15000 + 100 + 100 (c6 to a8)
      // - 2 x 7 (archer h4).
      {"Kc6 We4 Ah4 ka8", WHITE, 17536},
  };
  for (const Case& c : cases) {
    for (const char side : {'w', 'b'}) {
      SCOPED_TRACE(std::string(c.pieces) + " " + side);
      Position pos;
      ASSERT_TRUE(set(pos, "", c.pieces, side));
      EXPECT_EQ(EvaluateKXK[c.strong](pos), pos.side_to_move() == c.strong ? c.value : -c.value);
    }
  }
}

TEST_F(MaterialEndgame, FirstMoveOfTheLine) {
  // The strong side gains 40 while base promotions hold when it moved first
  // at the root and that move captured, promoted or demoted.
  struct Case {
    const char* name;
    const char* rules;
    const char* pieces;  // White to move
    Square from, to;
    MoveType type;
    Color root;
    int value;  // for Black to move afterwards
    const char* game = "magician";
  };
  const Case cases[] = {
      // Afterwards always the archer on b2 (5 from b7: -17) beside the
      // vorn: 100 + 2300 + 650 - 2300 - 17 = 733.
      {"capture", "", "Kh1 Aa1 ab2 ka8", SQ_A1, SQ_B2, NORMAL, WHITE, -773},
      {"quiet", "", "Kh1 Aa1 ka8", SQ_A1, SQ_B2, NORMAL, WHITE, -733},
      {"capture, Black at the root", "", "Kh1 Aa1 ab2 ka8", SQ_A1, SQ_B2, NORMAL, BLACK, -733},
      // Without base promotions: 750 + 100 (a8) + 10 (distance 7) - 2 x 6.
      {"capture, no base promotions", "nobasepromotions", "Kh1 Aa1 ab2 ka8", SQ_A1, SQ_B2, NORMAL, WHITE, -848},
      // The magician lowers the vorn to a vorn archer and stays next to
      // b7: 100 + 2300 + 1025 - 1150 + 40.
      {"demotion", "", "Kh1 Mc6 ka8", SQ_C6, SQ_A8, DEMOTION, WHITE, -2315},
      // The sword becomes a warrior on the enemy base: heavy,
      // 100 + 3900 - 2300 + 15000 + 40 + 100 (h8) + 10 (distance 7).
      {"promotion", "", "Kh1 Sb6 kh8", SQ_B6, SQ_A7, PROMOTION, WHITE, -16850},
      // A magician's breach of a tower square lowers no piece and captures
      // nothing. The magician (1225 while the tower is whole) stays 3 from
      // b7: 100 + 2300 + 1225 - 2300 - (3 x 3 + 3) + 40.
      {"breach", "", "Kh1 Mc4 ka8", SQ_C4, SQ_D4, DEMOTION, WHITE, -1353, "rescuegeneral"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValueGuard<Color> root(Search::RootColor, c.root);
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, fen_of(c.pieces, 'w')));
    const Move m = legal_move(pos, c.from, c.to, c.type);
    ASSERT_NE(m, MOVE_NONE);
    StateInfo st;
    pos.do_move(m, st);
    ASSERT_EQ(pos.line_move(0), m);
    ASSERT_EQ(kxk_side(Material::probe(pos, *table)), WHITE);
    EXPECT_EQ(EvaluateKXK[WHITE](pos), c.value);
  }
}

TEST_F(MaterialEndgame, ArmyBeyondSixteenBits) {
  // Eight warriors and three bondsmen beside the vorn: 100 + 2300 + 12800 +
  // 6300 - 2300 + 15000 + 100 (a8) + 10 (distance 7) = 34310, past the
  // 32767 of 16 bits. The evaluation keeps it out of the mate range.
  const char* const army = "Kh1 Wa1 Wb1 Wc1 Wd1 We1 Wf1 Wg1 Wa2 Fb2 Fc2 Fd2 ka8";
  for (const char side : {'w', 'b'}) {
    SCOPED_TRACE(side);
    Position pos;
    ASSERT_TRUE(set(pos, "", army, side));
    const int sign = side == 'w' ? 1 : -1;
    EXPECT_EQ(EvaluateKXK[WHITE](pos), sign * 34310);
    Value margin;
    EXPECT_EQ(Eval::evaluate(pos, margin), sign * VALUE_EVAL_MAX);
  }
}

}  // namespace
