// Piece attacks and checks: the reach of each piece type with its blocking
// rules, attackers of a square against the per-piece reach, the checkers of
// the side to move, the check information of a node, and a soundness sweep
// of move_attacks_leader over many positions and moves.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_setup.h"

namespace {

Square sq(const char* text) { return square_from_string(text); }

// The squares named in a blank-separated list ("d4 e5").
Bitboard squares(const std::string& list) {
  std::istringstream ss(list);
  std::string token;
  Bitboard b = 0;
  while (ss >> token)
    b |= square_bb(square_from_string(token));
  return b;
}

Piece W(PieceType pt) { return piece_of(WHITE, pt); }

void setSiegeMode(int mode) {
  do_siege1 = mode == 1;
  do_siege2 = mode == 2;
}

class PositionAttacks : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    setSiegeMode(0);
  }
  RuleGuard rules;
};

class PositionChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    setSiegeMode(0);
  }
  RuleGuard rules;
};

// ---------------------------------------------------------------------------
// Reach of single pieces

struct ReachCase {
  const char* name;
  int siegeMode;
  const char* fen;
  const char* from;
  const char* reached;     // all of these are in the reach
  const char* notReached;  // none of these is
  bool exact;              // the reach is exactly `reached`
};

const ReachCase kReachCases[] = {
    {"warrior_surrounded", 0, "k7/8/8/2SSS3/2SWS3/2SSS3/8/7K w 0 1", "d4", "c3 c4 c5 d3 d5 e3 e4 e5", "", true},
    {"leader_open_diagonal", 0, "7k/8/8/8/8/8/8/K7 w 0 1", "a1", "b2 c3 d4 a4 d1", "", false},
    {"leader_blocked_diagonal", 0, "7k/8/8/8/8/2S5/8/K7 w 0 1", "a1", "c3 a4 d1", "d4", false},
    {"bondsman_open_file", 0, "k7/8/8/8/8/8/8/3F3K w 0 1", "d1", "d4 a1 g1 d3", "a4 g4", false},
    {"bondsman_first_square_blocked", 0, "k7/8/8/8/8/8/3S4/3F3K w 0 1", "d1", "d2", "d4", false},
    {"bondsman_second_square_blocked", 0, "k7/8/8/8/8/3S4/8/3F3K w 0 1", "d1", "d3", "d4", false},
    {"warrior_one_route", 0, "k7/8/8/8/8/8/S7/WS5K w 0 1", "a1", "a2 b1 b2 a3 b3 c3 c2 c1", "", true},
    {"warrior_route_through_tower", 1, "k7/8/8/8/8/8/S7/WS5K w 0 1 - Tower { b2 }", "a1", "a2 b1 b2", "", true},
    {"assassin_blocked_file", 0, "k7/8/8/3S4/3N4/8/8/7K w 0 1", "d4", "c4 e4 d3 d5 b4 f4 d2", "d6", true},
    {"magician_demotes_but_not_the_sword", 0, "k7/8/3a4/3s4/3M4/8/8/7K w 0 1", "d4", "d6 c4 e4 d3", "d5", true},
};

TEST_F(PositionAttacks, ReachOfEachPieceType) {
  for (const ReachCase& c : kReachCases) {
    SCOPED_TRACE(c.name);
    setSiegeMode(c.siegeMode);
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    const Square s = sq(c.from);
    const Bitboard reach = pos._attacks_from(pos.piece_on(s), s, pos.pieces(), false);
    const Bitboard in = squares(c.reached), out = squares(c.notReached);
    EXPECT_EQ(reach & in, in);
    EXPECT_EQ(reach & out, 0u);
    if (c.exact) {
      EXPECT_EQ(reach, in);
    }
    // On the board's own occupancy and without towers the occupancy view
    // agrees with the generator's.
    if (!c.siegeMode) {
      EXPECT_EQ(pos.__attacks_from(pos.piece_on(s), s, pos.pieces(), false), reach);
    }
  }
}

TEST_F(PositionAttacks, WarriorReachesEverythingWithoutTheTower) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/S7/WS5K w 0 1", nullptr));
  EXPECT_TRUE(pos._attacks_from(W(WARRIOR), SQ_A1, pos.pieces(), false) & SQ_C3);
  setSiegeMode(1);
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/S7/WS5K w 0 1 - Tower { b2 }", nullptr));
  EXPECT_EQ(pos.towers(), square_bb(SQ_B2));
  EXPECT_FALSE(pos._attacks_from(W(WARRIOR), SQ_A1, pos.pieces(), false) & SQ_C3);
}

// With the flag the caller looks only at the occupied squares it passes:
// each line-3 part is computed only when that set meets its squares.
TEST_F(PositionAttacks, FlagSkipsLinePartsTheTestSetMisses) {
  Position pos;
  ASSERT_TRUE(pos.set("7k/8/8/8/8/8/8/K7 w 0 1", nullptr));
  const Bitboard onlyD4 = square_bb(SQ_D4);
  const Bitboard flagged = pos._attacks_from(W(VORN), SQ_A1, onlyD4, true);
  EXPECT_TRUE(flagged & SQ_D4);
  EXPECT_FALSE(flagged & SQ_A4);
  EXPECT_FALSE(pos._attacks_from(W(VORN), SQ_A1, pos.pieces(), true) & SQ_D4);
  EXPECT_EQ(pos._attacks_from(W(VORN), SQ_A1, pos.pieces(), false) & squares("a4 d1 d4"), squares("a4 d1 d4"));

  // The bondsman's reach with the flag: warrior part only unless the set
  // meets its orthogonal line-3 squares.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/3F3K w 0 1", nullptr));
  EXPECT_EQ(_attacks_bb_bondsman(pos, SQ_D1, pos.pieces(), true), attacks_bb_warrior(SQ_D1, pos.pieces()));
  EXPECT_TRUE(_attacks_bb_bondsman(pos, SQ_D1, square_bb(SQ_D4), true) & SQ_D4);
}

// The three variants differ in which occupancy blocks which part.
TEST_F(PositionAttacks, LeaderVariantsUseTheirOccupancies) {
  Position pos;
  ASSERT_TRUE(pos.set("7k/8/8/8/8/8/1S6/K7 w 0 1", nullptr));
  const Bitboard emptied = pos.pieces() & ~square_bb(SQ_B2);
  // The board blocks the diagonal at b2 ...
  EXPECT_FALSE(_attacks_bb_vorn(pos, SQ_A1, emptied, false) & SQ_D4);
  EXPECT_FALSE(attacks_bb_vorn(pos, SQ_A1, emptied, false) & SQ_D4);
  // ... but the occupancy view sees b2 emptied.
  EXPECT_TRUE(__attacks_bb_vorn(pos, SQ_A1, emptied, false) & SQ_D4);
  // The evaluation's warrior part follows occ: c3 through the emptied b2.
  EXPECT_TRUE(attacks_bb_vorn(pos, SQ_A1, emptied, false) & SQ_C3);
  EXPECT_FALSE(_attacks_bb_vorn(pos, SQ_A1, emptied, false) & SQ_C3);
  EXPECT_TRUE(__attacks_bb_vorn(pos, SQ_A1, emptied, false) & SQ_C3);
}

TEST_F(PositionAttacks, MagicianDemotionPartNamesTowerSquaresOnlyForTheGenerator) {
  setSiegeMode(1);
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/3M4/8/7K w 0 1", nullptr));
  const Piece magician = pos.piece_on(SQ_D3);
  EXPECT_TRUE(pos._attacks_from(magician, SQ_D3, pos.pieces(), false) & SQ_D5);
  EXPECT_FALSE(pos.__attacks_from(magician, SQ_D3, pos.pieces(), false) & SQ_D5);
  // d4 is an intact tower square next to it: in the demotion part for the
  // generator, and a walking square of the occupancy view (empty in occ).
  EXPECT_TRUE(pos._attacks_from(magician, SQ_D3, pos.pieces(), false) & SQ_D4);
  EXPECT_TRUE(pos.__attacks_from(magician, SQ_D3, pos.pieces(), false) & SQ_D4);
}

TEST_F(PositionAttacks, MagicianTransferSquares) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/3a4/2SMs3/8/8/7K w 0 1", nullptr));
  EXPECT_EQ(pos.magician_transfer_attacks_from(pos.piece_on(SQ_D4), SQ_D4), squares("c4 d3"));
  EXPECT_EQ(pos.magician_transfer_attacks_from(pos.piece_on(SQ_C4), SQ_C4), 0u);
}

// ---------------------------------------------------------------------------
// Attackers of a square

TEST_F(PositionAttacks, AttackersByColour) {
  Position pos;
  ASSERT_TRUE(pos.set("7k/8/8/5a2/8/3A4/8/K3F3 w 0 1", nullptr));
  const Bitboard occ = pos.pieces();
  EXPECT_EQ(pos._attackers_to(SQ_E4, occ, occ, WHITE), squares("d3 e1"));
  EXPECT_EQ(pos._attackers_to(SQ_E4, occ, occ, BLACK), squares("f5"));
  EXPECT_EQ(pos.__attackers_to(SQ_E4, occ, occ, WHITE), squares("d3 e1 f5"));
  EXPECT_EQ(pos.attackers_to(SQ_E4, occ), squares("d3 e1 f5"));
  // Without a candidate on a line-3 square the line is not looked at.
  EXPECT_EQ(pos._attackers_to(SQ_E4, occ, 0, WHITE), squares("d3"));
  EXPECT_EQ(pos.__attackers_to(SQ_E4, occ, 0, WHITE), squares("d3 f5"));
}

TEST_F(PositionAttacks, MagiciansAttackOnTheMagicianPattern) {
  Position pos;
  ASSERT_TRUE(pos.set("7k/8/8/8/3h4/8/3G4/KM6 w 0 1", nullptr));
  // The attackers of d3: the magician1 d2 (orthogonal neighbour), the
  // magician b1 (diagonal 2) and the black magician2 d4, read on the
  // magician's pattern.
  EXPECT_EQ(pos.attackers_to(SQ_D3, pos.pieces()), squares("d2 b1 d4"));
}

TEST_F(PositionAttacks, SlidingAttackersSeeAcrossEmptyTowerSquares) {
  setSiegeMode(1);
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/3F4/8/7K w 0 1", nullptr));
  ASSERT_TRUE(pos.towers() & SQ_D4);
  EXPECT_TRUE(pos.sliding_attackers_to(SQ_D6, pos.pieces(), false) & SQ_D3);
  EXPECT_EQ(pos.is_sliding_attacker_to(SQ_D6, pos.pieces(), WHITE, false), squares("d3"));
  EXPECT_EQ(pos.is_sliding_attacker_to(SQ_D6, pos.pieces(), BLACK, false), 0u);
  EXPECT_FALSE(pos.attackers_to(SQ_D6, pos.pieces()) & SQ_D3);
  // The step parts are blocked by towers unless told to ignore them: both
  // two-step routes from d3 to e5 pass a tower square (d4 or e4).
  EXPECT_FALSE(pos.sliding_attackers_to(SQ_E5, pos.pieces(), false) & SQ_D3);
  EXPECT_TRUE(pos.sliding_attackers_to(SQ_E5, pos.pieces(), true) & SQ_D3);
}

// A random position: one leader a side (sometimes a bondsman under the
// bondsmen-leaders rule) and a handful of pieces, none on intact tower
// squares.
std::string randomFen(std::mt19937& rng, Bitboard avoid, int pieceCount) {
  char board[64] = {};
  auto freeSquare = [&]() {
    for (;;) {
      const int s = int(rng() % 64);
      if (!board[s] && !(avoid & square_bb(Square(s))))
        return s;
    }
  };
  const char* leaders = "KJIF";
  for (int c = 0; c < 2; ++c) {
    const char leader = leaders[rng() % (bondsmen_leaders ? 4 : 3)];
    board[freeSquare()] = char(c ? leader - 'A' + 'a' : leader);
  }
  const char* others = "SGNAMWHF";
  for (int i = 0; i < pieceCount; ++i) {
    const char p = others[rng() % 8];
    board[freeSquare()] = char(rng() % 2 ? p - 'A' + 'a' : p);
  }
  std::string fen;
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      const char p = board[r * 8 + f];
      if (!p) {
        ++empty;
        continue;
      }
      if (empty)
        fen += char('0' + empty);
      empty = 0;
      fen += p;
    }
    if (empty)
      fen += char('0' + empty);
    if (r)
      fen += '/';
  }
  return fen + (rng() % 2 ? " w 0 1" : " b 0 1");
}

// A piece on s attacks t exactly when s is among the attackers of t: the
// patterns read the same from either end. The magicians are left out: the
// attackers use the magician pattern for both magician types and the
// generator's reach names only demotable pieces.
TEST_F(PositionAttacks, AttackersAgreeWithEachPiecesReach) {
  std::mt19937 rng(20240611);
  int mismatches = 0;
  for (int n = 0; n < 400; ++n) {
    setSiegeMode(n % 2);
    const std::string fen = randomFen(rng, do_siege1 ? SIEGE1_TOWER_DEFAULT_BB : 0, 6 + n % 20);
    Position pos;
    ASSERT_TRUE(pos.set(fen, nullptr)) << fen;
    const Bitboard occ = pos.pieces();
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      const Piece pc = pos.piece_on(s);
      if (pc == NO_PIECE || type_of(pc) == MAGICIAN || type_of(pc) == MAGICIAN2)
        continue;
      const Bitboard reach = pos._attacks_from(pc, s, occ, false);
      for (Square t = SQ_A1; t <= SQ_H8; ++t) {
        if (t == s)
          continue;
        const bool forward = reach & t;
        const bool backward = pos.attackers_to(t, occ) & s;
        if (forward != backward && ++mismatches <= 5)
          ADD_FAILURE() << fen << ": " << PieceTypeDesc[type_of(pc)] << " on " << _SQ(s) << " to " << _SQ(t)
                        << " reach=" << forward << " attackers=" << backward;
      }
    }
    for (Square t = SQ_A1; t <= SQ_H8; ++t)
      for (Color c : {WHITE, BLACK})
        EXPECT_EQ(pos._attackers_to(t, occ, pos.pieces(c), c), pos.attackers_to(t, occ) & pos.pieces(c)) << fen;
  }
  EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------------------
// Remaining leader and blocking squares

TEST_F(PositionAttacks, SingleBondsmanSquare) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/1F6/F6K w 0 1", nullptr));
  EXPECT_EQ(pos.getSingleBondsmanSq(WHITE, SQ_A1), SQ_B2);
  EXPECT_EQ(pos.getSingleBondsmanSq(WHITE, SQ_B2), SQ_A1);
  EXPECT_EQ(pos.getSingleBondsmanSq(BLACK, SQ_A8), NO_SQUARE);
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/1F6/7K w 0 1", nullptr));
  EXPECT_EQ(pos.getSingleBondsmanSq(WHITE, SQ_A1), SQ_B2);
}

TEST_F(PositionAttacks, BlockingSquaresBetweenAttackerAndTarget) {
  int n = 0;
  EXPECT_EQ(between_bb2(SQ_G5, SQ_E4, n), squares("f4 f5"));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(between_bb2(SQ_A1, SQ_D4, n), squares("b2 c3"));
  EXPECT_EQ(n, -2);

  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/2N1K3/8/8/8 w 0 1", nullptr));
  EXPECT_EQ(between_bb3(pos, SQ_C4, SQ_E4, n), squares("d4"));
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(pos.set("k7/8/8/8/2W1K3/8/8/8 w 0 1", nullptr));
  EXPECT_EQ(between_bb3(pos, SQ_C4, SQ_E4, n), squares("d3 d4 d5"));
  EXPECT_EQ(n, 3);
}

TEST_F(PositionAttacks, AssassinExtraRangeOnBoardOrGivenOccupancy) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/3S4/3N4/8/8/7K w 0 1", nullptr));
  EXPECT_EQ(assassinExtraRange(pos, SQ_D4, nullptr), squares("b4 f4 d2"));
  const Bitboard empty = 0;
  EXPECT_EQ(assassinExtraRange(pos, SQ_D4, &empty), squares("b4 f4 d2 d6"));
}

// ---------------------------------------------------------------------------
// Checkers

struct CheckersCase {
  const char* name;
  int siegeMode, bondsmenLeaders, swordsTakeMounts;
  const char* fen;
  const char* checkers;
};

const CheckersCase kCheckersCases[] = {
    {"sword_cannot_take_the_vorn", 0, 1, 0, "8/8/8/4k3/3S4/8/8/7K b 0 1", ""},
    {"sword_takes_the_vorn_under_the_rule", 0, 1, 1, "8/8/8/4k3/3S4/8/8/7K b 0 1", "d4"},
    {"vorn_sword_takes_a_vorn_archer", 0, 1, 0, "8/8/8/4j3/3I4/8/8/8 b 0 1", "d4"},
    {"magicians_never_check", 0, 1, 0, "8/8/8/3Mk3/4H3/8/8/7K b 0 1", ""},
    {"several_leaders_are_never_in_check", 0, 1, 0, "f7/8/8/4k3/3A4/8/8/7K b 0 1", ""},
    {"a_bondsman_is_no_leader_without_the_rule", 0, 0, 0, "f7/8/8/4k3/3A4/8/8/7K b 0 1", "d4"},
    {"lone_bondsman_leader_is_a_mount", 0, 1, 0, "8/8/8/4f3/3S1A2/8/8/7K b 0 1", "f4"},
    {"tower_squares_block_the_line", 1, 1, 0, "8/8/8/2k2F2/8/8/8/7K b 0 1", ""},
    {"open_line_without_the_tower", 0, 1, 0, "8/8/8/2k2F2/8/8/8/7K b 0 1", "f5"},
};

TEST_F(PositionChecks, CheckersOfTheSideToMove) {
  for (const CheckersCase& c : kCheckersCases) {
    SCOPED_TRACE(c.name);
    setSiegeMode(c.siegeMode);
    bondsmen_leaders = c.bondsmenLeaders;
    sword_can_capture_sliders = c.swordsTakeMounts;
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    EXPECT_EQ(pos.compute_checkers(), squares(c.checkers));
    pos.setInitialCheckers();
    EXPECT_EQ(pos.checkers(), squares(c.checkers));
  }
}

TEST_F(PositionChecks, LeaderThreatsText) {
  Position pos;
  ASSERT_TRUE(pos.set("8/8/8/4k3/3A4/8/6S1/7K b 0 1", nullptr));
  EXPECT_EQ(pos.getLeaderThreats(0), "");
  EXPECT_EQ(pos.getLeaderThreats(squares("d4 g2")), "[ g2 d4 ] threatens [ e5 ]");
}

TEST_F(PositionChecks, PieceMovesUnlessItStaysOnItsSquare) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/3a4/3M4/4W2K w 0 1", nullptr));
  EXPECT_TRUE(pos.piece_moves(make_move(SQ_D2, SQ_C2)));
  EXPECT_FALSE(pos.piece_moves(make_move(SQ_D2, SQ_D3, DEMOTION)));
  EXPECT_FALSE(pos.piece_moves(make_move(SQ_D2, SQ_E1, EXCHANGE)));
  EXPECT_TRUE(pos.piece_moves(make_move(SQ_D2, SQ_C2, PROMOTION)));

  // Handing the captive to a friendly neighbour moves nothing.
  setSiegeMode(1);
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/3W4/4W2K w 0 1 d2", nullptr));
  EXPECT_FALSE(pos.piece_moves(make_move(SQ_D2, SQ_E1, NORMAL, CAPTIVE_TRANSFER)));
  EXPECT_TRUE(pos.piece_moves(make_move(SQ_D2, SQ_D3, NORMAL, CAPTIVE_TRANSFER)));
}

TEST_F(PositionChecks, AttackMaskToLeader) {
  Position pos;
  // White vorn e5 (a mount): the black sword d4 cannot take it, the
  // magician never captures; the archer f4 and the vorn h8 can.
  ASSERT_TRUE(pos.set("7k/8/8/4K3/3s1a2/4m3/8/8 w 0 1", nullptr));
  EXPECT_EQ(pos.getAttackMaskToLeader(WHITE, nullptr), squares("h8 f4"));
  // Of those, the ones that attack the leader's square (or its new one).
  const Move m = make_move(SQ_E5, SQ_E6);
  EXPECT_EQ(pos.getAttackMaskToLeader2(WHITE, m, SQ_E5), squares("h8 f4"));
  EXPECT_EQ(pos.getAttackMaskToLeaderAfterMove(WHITE, m, SQ_E6), 0u);
  EXPECT_EQ(pos.getAttackMaskToLeaderAfterMove(WHITE, make_move(SQ_E5, SQ_E4), SQ_E4), squares("f4"));
}

// ---------------------------------------------------------------------------
// Pins, discovery candidates and check squares

TEST_F(PositionChecks, PinnedPiecesAndDiscoveryCandidates) {
  Position pos;
  // Black warrior c4 reaches e5 through d4 or d5: white pieces on both
  // are pinned to the white vorn.
  ASSERT_TRUE(pos.set("8/8/8/3SK3/2wS4/8/8/k7 w 0 1", nullptr));
  EXPECT_EQ(pos.pinned_pieces(), squares("d4 d5"));
  EXPECT_EQ(pos.discovered_check_candidates(), 0u);

  // Our warrior c4, their vorn e5, our sword d4, their sword d5: the sword
  // is the only piece on the warrior's open route.
  ASSERT_TRUE(pos.set("8/8/8/3sk3/2WS4/8/8/7K w 0 1", nullptr));
  EXPECT_EQ(pos.discovered_check_candidates(), squares("d4"));
  EXPECT_EQ(pos.pinned_pieces(), 0u);

  // A bondsman three squares away with one piece between.
  ASSERT_TRUE(pos.set("8/8/8/4k3/8/4A3/4F3/7K w 0 1", nullptr));
  EXPECT_EQ(pos.discovered_check_candidates(), squares("e3"));
}

TEST_F(PositionChecks, CheckSquaresOfTheLeaderTypes) {
  Position pos;
  // Against their vorn our vorn gets nothing: it could only attack from a
  // square where the other attacks it first.
  ASSERT_TRUE(pos.set("8/8/8/4k3/8/8/8/K7 w 0 1", nullptr));
  {
    CheckInfo ci(pos);
    EXPECT_EQ(ci.checkSquares[VORN], 0u);
    EXPECT_EQ(ci.checkSquares[SWORD], 0u);  // their vorn is a mount
    EXPECT_EQ(ci.checkSquares[ARCHER], StepAttacksBB[ARCHER][SQ_E5]);
    EXPECT_EQ(ci.checkSquares[WARRIOR], attacks_bb_warrior(SQ_E5, pos.pieces()));
    EXPECT_EQ(ci.checkSquares[MAGICIAN], 0u);
  }
  // Our vorn archer against their vorn sword.
  ASSERT_TRUE(pos.set("8/8/8/4i3/8/8/8/J7 w 0 1", nullptr));
  {
    CheckInfo ci(pos);
    EXPECT_EQ(ci.checkSquares[VORN_ARCHER], StepAttacksBB[ARCHER][SQ_E5]);
    EXPECT_EQ(ci.checkSquares[SWORD], StepAttacksBB[DIAGONAL1_ROW][SQ_E5]);
  }
  // Our vorn against their vorn archer: warrior part plus the lines that
  // one of our pieces stands on.
  ASSERT_TRUE(pos.set("8/8/8/4j3/8/8/1K6/8 w 0 1", nullptr));
  {
    CheckInfo ci(pos);
    EXPECT_EQ(ci.checkSquares[VORN], attacks_bb_warrior(SQ_E5, pos.pieces()) | squares("b2 b8 h2 h8"));
  }
}

TEST_F(PositionChecks, CheckInfoWithSeveralLeaders) {
  bondsmen_leaders = 1;
  Position pos;
  // They have two leaders: no discovery candidates and no check squares.
  ASSERT_TRUE(pos.set("8/8/8/3sk3/2WS4/8/8/5f1K w 0 1", nullptr));
  {
    CheckInfo ci(pos);
    EXPECT_EQ(ci.dcCandidates, 0u);
    EXPECT_EQ(ci.checkSquares[ARCHER], 0u);
    EXPECT_EQ(ci.pinned, pos.pinned_pieces());
  }
  // Both sides have several leaders: nothing at all.
  ASSERT_TRUE(pos.set("8/8/8/3sk3/2WS4/8/8/F4f1K w 0 1", nullptr));
  {
    CheckInfo ci(pos);
    EXPECT_EQ(ci.dcCandidates, 0u);
    EXPECT_EQ(ci.pinned, 0u);
  }
  // Only we have several: no pins, the discovery candidates as usual.
  ASSERT_TRUE(pos.set("8/8/8/3sk3/2WS4/8/8/F6K w 0 1", nullptr));
  {
    CheckInfo ci(pos);
    EXPECT_EQ(ci.dcCandidates, squares("d4"));
    EXPECT_EQ(ci.pinned, 0u);
  }
}

// A side with several leaders is never in check, so none of its pieces is
// pinned, whatever stands on an enemy route to its first leader; the pins
// and discovery candidates of the position agree with the check
// information that legality tests are given.
TEST_F(PositionChecks, NoPinsAgainstSeveralLeaders) {
  Position pos;
  // The black warrior g4 reaches the white vorn g2 only through g3; the
  // white bondsman g1 is a second leader.
  ASSERT_TRUE(pos.set("8/1k6/8/8/6w1/4H1W1/6K1/6F1 w 0 1", nullptr));
  EXPECT_EQ(pos.pinned_pieces(), 0u);
  const Move e3f5 = make_move(SQ_E3, SQ_F5);
  EXPECT_TRUE(pos.pl_move_is_legal(e3f5, pos.pinned_pieces()));
  // Nor does our sword on g3 shield their vorn g2 from our warrior g4
  // while their bondsman g1 leads too.
  const char* const shield = "8/1K6/8/8/6W1/6S1/6k1/6f1 w 0 1";
  ASSERT_TRUE(pos.set(shield, nullptr));
  EXPECT_EQ(pos.discovered_check_candidates(), 0u);

  // With single leaders both stand on the warrior's route.
  bondsmen_leaders = 0;
  ASSERT_TRUE(pos.set("8/1k6/8/8/6w1/4H1W1/6K1/6F1 w 0 1", nullptr));
  EXPECT_EQ(pos.pinned_pieces(), squares("g3"));
  ASSERT_TRUE(pos.set(shield, nullptr));
  EXPECT_EQ(pos.discovered_check_candidates(), squares("g3"));
  bondsmen_leaders = 1;

  for (const char* fen : {"8/1k6/8/8/6w1/4H1W1/6K1/6F1 w 0 1", shield, "8/8/8/3sk3/2WS4/8/8/5f1K w 0 1",
                          "8/8/8/3sk3/2WS4/8/8/F4f1K w 0 1", "8/8/8/3sk3/2WS4/8/8/F6K w 0 1"}) {
    ASSERT_TRUE(pos.set(fen, nullptr));
    const CheckInfo ci(pos);
    EXPECT_EQ(ci.pinned, pos.pinned_pieces()) << fen;
    EXPECT_EQ(ci.dcCandidates, pos.discovered_check_candidates()) << fen;
  }
}

// ---------------------------------------------------------------------------
// Does a move attack the enemy leader?

// Plays m on a copy and returns whether the side to move is then in check;
// says is what move_attacks_leader answered.
bool playAndFindCheck(const Position& pos, Move m, bool& says) {
  CheckInfo ci(pos);
  says = pos.move_attacks_leader(m, ci);
  Position copy(pos);
  StateInfo st;
  copy.do_move(m, st, ci, true);
  return copy.compute_checkers() != 0;
}

struct AttackCase {
  const char* name;
  int bondsmenLeaders, swordsTakeMounts, promotions, demoteVorn;
  const char* fen;
  const char* from;
  const char* to;
  bool attacks;
};

const AttackCase kAttackCases[] = {
    {"sword_onto_a_vorn_mount", 1, 0, 0, 1, "8/8/8/4k3/8/2S5/8/7K w 0 1", "c3", "d4", false},
    {"sword_onto_a_vorn_under_the_rule", 1, 1, 0, 1, "8/8/8/4k3/8/2S5/8/7K w 0 1", "c3", "d4", true},
    {"warrior_takes_one_of_two_bondsmen", 1, 0, 0, 1, "8/8/8/4f1f1/2W5/7A/8/K7 w 0 1", "c4", "e5", true},
    {"quiet_move_next_to_one_of_two", 1, 0, 0, 1, "8/8/8/4f1f1/2W5/7A/8/K7 w 0 1", "h3", "h4", false},
    {"archer_takes_one_of_two_without_reach", 1, 0, 0, 1, "8/8/8/4f2f/3A4/8/8/K7 w 0 1", "d4", "e5", false},
    {"sword_uncovers_the_warrior", 1, 0, 0, 1, "8/8/8/3sk3/2WS4/8/8/7K w 0 1", "d4", "c5", true},
    {"quiet_move_keeps_the_route_shut", 1, 0, 0, 1, "8/8/8/3sk3/2WS4/8/8/7K w 0 1", "h1", "g1", false},
    {"bondsman_line_uncovered", 1, 0, 0, 1, "8/8/8/4k3/8/4A3/4F3/7K w 0 1", "e3", "d3", true},
    {"bondsman_moves_onto_the_line", 1, 0, 0, 1, "8/8/8/4k3/8/8/8/1F5K w 0 1", "b1", "b2", false},
    {"bondsman_steps_to_line_three", 1, 0, 0, 1, "8/8/8/4k3/8/8/8/5F1K w 0 1", "f1", "e2", true},
    {"vorn_sword_exchange_becomes_a_vorn", 1, 0, 0, 1, "8/8/8/4k3/8/8/1IW5/8 w 0 1", "b2", "c2", true},
    // Checks the literal rule misses: leaders attacking leaders beyond the
    // prepared check squares, a vorn archer made by promotion, a bondsman
    // leader lowered while vorns may not be demoted, and a leader that was
    // attacked already.
    {"our_vorn_with_a_second_leader", 1, 0, 0, 1, "8/8/8/4k3/8/2K5/8/F7 w 0 1", "c3", "d4", true},
    {"vorn_on_the_diagonal_of_a_bondsman_leader", 1, 0, 0, 1, "8/8/8/4f3/8/8/8/K7 w 0 1", "a1", "b2", true},
    {"vorn_sword_promotes_to_vorn_archer", 1, 0, 1, 1, "8/8/8/3i4/3a4/2I5/8/8 w 0 1", "c3", "d4", true},
    {"lowered_bondsman_leader_meets_a_sword", 1, 0, 0, 0, "8/8/8/4f3/3S4/4M3/8/7K w 0 1", "e3", "e5", true},
    {"lowered_vorn_meets_a_sword", 1, 0, 0, 1, "8/8/8/4k3/3S4/4M3/8/7K w 0 1", "e3", "e5", true},
    {"leader_attacked_before_the_move", 1, 0, 0, 1, "8/8/8/4k3/3A4/8/8/7K w 0 1", "h1", "g1", true},
};

TEST_F(PositionChecks, MoveAttacksLeader) {
  for (const AttackCase& c : kAttackCases) {
    SCOPED_TRACE(c.name);
    bondsmen_leaders = c.bondsmenLeaders;
    sword_can_capture_sliders = c.swordsTakeMounts;
    do_promotions = c.promotions;
    magician_can_demote_vorn = c.demoteVorn;
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    const Move m = pos.classify_move(sq(c.from), sq(c.to));
    bool says = false;
    const bool check = playAndFindCheck(pos, m, says);
    EXPECT_EQ(says, c.attacks);
    EXPECT_EQ(check, c.attacks);
  }
}

// A breach makes the tower square passable: the warrior e3 reaches c5
// through d4 once d4 is breached, but not through a breached e4.
TEST_F(PositionChecks, BreachOpensTheRouteThroughTheTowerSquare) {
  setSiegeMode(1);
  Position pos;
  ASSERT_TRUE(pos.set("8/8/8/2k5/8/4W3/3M4/7K w 0 1", nullptr));
  Move m = pos.classify_move(SQ_D2, SQ_D4);
  ASSERT_EQ(type_of(m), DEMOTION);
  bool says = false;
  EXPECT_TRUE(playAndFindCheck(pos, m, says));
  EXPECT_TRUE(says);

  ASSERT_TRUE(pos.set("8/8/8/2k5/8/4W3/4M3/7K w 0 1", nullptr));
  m = pos.classify_move(SQ_E2, SQ_E4);
  ASSERT_EQ(type_of(m), DEMOTION);
  EXPECT_FALSE(playAndFindCheck(pos, m, says));
  EXPECT_FALSE(says);
}

TEST_F(PositionChecks, LineThreeSquaresAreAddedLazily) {
  Position pos;
  ASSERT_TRUE(pos.set("8/8/8/4k3/8/8/8/5F1K w 0 1", nullptr));
  CheckInfo ci(pos);
  EXPECT_FALSE(ci.checkSquares[BONDSMAN] & SQ_E2);
  EXPECT_TRUE(pos.move_attacks_leader(make_move(SQ_F1, SQ_E2), ci));
  EXPECT_TRUE(ci.checkSquares[BONDSMAN] & SQ_E2);
}

TEST_F(PositionChecks, Siege1WinThreats) {
  setSiegeMode(1);
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/2W5/8/8/7K w 0 1 c4", nullptr));
  const Siege1CheckInfo info(pos);
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(info.checkSquares[WARRIOR], attacks_bb_warrior(SQ_A4, pos.pieces() | pos.towers()));

  ASSERT_TRUE(pos.set("k7/8/8/8/2W5/8/8/7K b 0 1 c4", nullptr));
  EXPECT_FALSE(Siege1CheckInfo(pos).valid);
  ASSERT_TRUE(pos.set("k7/8/8/8/2W5/8/8/7K w 0 1", nullptr));
  EXPECT_FALSE(Siege1CheckInfo(pos).valid);
}

TEST_F(PositionChecks, Siege1DiscoveryCandidates) {
  setSiegeMode(1);
  Position pos;
  // Our warrior c3 reaches the win square a4 only through b3 or b4; both
  // hold our pieces, so each is a candidate.
  ASSERT_TRUE(pos.set("k7/8/8/8/1S6/1SW5/8/7K w 0 1 c3", nullptr));
  EXPECT_EQ(pos.siege1_discovered_checkers<false>(), squares("b3 b4"));
  EXPECT_EQ(Siege1CheckInfo(pos).dcCandidates, squares("b3 b4"));
}

TEST_F(PositionChecks, Siege2DropoffThreats) {
  setSiegeMode(2);
  Position pos;
  ASSERT_TRUE(pos.set("4f3/8/8/8/8/8/7a/W5F1 w 0 1 a1 1 - 1", nullptr));
  const Siege2CheckInfo info(pos);
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(info.checkSquares[WARRIOR], pos.siege1_win_bb(WHITE));
  EXPECT_EQ(info.dcCandidates, 0u);
  ASSERT_TRUE(pos.set("4f3/8/8/8/8/8/7a/W5F1 b 0 1 a1 1 - 1", nullptr));
  EXPECT_FALSE(Siege2CheckInfo(pos).valid);
}

// A drop-off in siege mode 2 puts our vorn on the square the holder left:
// from a1 it attacks their bondsman leader on d4 along the diagonal.
TEST_F(PositionChecks, ReleasedVornAttacksFromTheDropoffSquare) {
  setSiegeMode(2);
  const struct {
    const char* fen;
    bool attacks;
  } cases[] = {
      {"8/8/8/8/3f4/8/7a/W5F1 w 0 1 a1 1 - 1", true},
      {"8/8/8/3f4/8/8/7a/W5F1 w 0 1 a1 1 - 1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    const Move m = pos.classify_move(SQ_A1, SQ_A2);
    ASSERT_EQ(siege_type_of(m), CAPTIVE_DROPOFF);
    bool says = false;
    EXPECT_EQ(playAndFindCheck(pos, m, says), c.attacks);
    EXPECT_EQ(says, c.attacks);
  }
}

// Candidate moves of the side to move, generated naively: each piece to
// each square of its reach that is empty or enemy, plus exchanges with
// friendly neighbours, typed as the move reader would type them. Moves the
// rules never allow (a magician capturing, a sword onto a mount, a single
// leader or a magician walking into a tower, taking the only enemy leader)
// are left out.
std::vector<Move> candidateMoves(const Position& pos) {
  std::vector<Move> moves;
  const Color us = pos.side_to_move(), them = ~us;
  const Square theirLeader = pos.hasMultipleLeaders(them) ? NO_SQUARE : pos.vorn_square(them);
  for (Square from = SQ_A1; from <= SQ_H8; ++from) {
    const Piece pc = pos.piece_on(from);
    if (pc == NO_PIECE || color_of(pc) != us)
      continue;
    const PieceType pt = type_of(pc);
    Bitboard targets = pos._attacks_from(pc, from, pos.pieces(), false) & ~pos.pieces(us);
    if (isExchangePieceType(pt))
      targets |= StepAttacksBB[ARCHER][from] & pos.pieces(us);
    while (targets) {
      const Square to = pop_lsb(&targets);
      const Move m = pos.classify_move(from, to);
      const MoveType mt = type_of(m);
      const Piece target = pos.piece_on(to);
      if (target != NO_PIECE && color_of(target) == us && mt != EXCHANGE)
        continue;
      if (mt == NORMAL || mt == PROMOTION) {
        if ((pt == MAGICIAN1 || pt == MAGICIAN || pt == MAGICIAN2) && (target != NO_PIECE || (pos.towers() & to)))
          continue;
        if ((pt == SWORD || pt == VORN_SWORD) && target != NO_PIECE && !sword_can_capture_sliders &&
            (type_of(target) == WARRIOR || type_of(target) == BONDSMAN || type_of(target) == VORN))
          continue;
        if (to == theirLeader || ((pos.towers() & to) && pos.isSingleLeaderWalksIntoTower(m)))
          continue;
        if ((pos.towers() & to) && mt != NORMAL)
          continue;
      }
      moves.push_back(m);
    }
  }
  return moves;
}

// Whenever a move leaves the opponent in check, move_attacks_leader said
// so: over random positions, every rule combination that changes who may
// attack whom, and siege mode 1.
TEST_F(PositionChecks, MoveAttacksLeaderNeverMissesACheck) {
  std::mt19937 rng(77);
  int positions = 0, checks = 0, moves = 0, misses = 0;
  for (int n = 0; n < 4000; ++n) {
    bondsmen_leaders = n % 2;
    sword_can_capture_sliders = (n / 2) % 2;
    magician_can_demote_vorn = (n / 4) % 2;
    do_promotions = (n / 8) % 2;
    setSiegeMode((n / 16) % 2);
    const std::string fen = randomFen(rng, do_siege1 ? SIEGE1_TOWER_DEFAULT_BB : 0, 4 + n % 16);
    Position pos;
    if (!pos.set(fen, nullptr))
      continue;
    // Play does not produce positions whose side not to move is in check
    // (they have their own case above, and every move then answers true).
    const Color them = ~pos.side_to_move();
    const Square k = pos.vorn_square(them);
    if (!pos.hasMultipleLeaders(them) && k != NO_SQUARE &&
        (pos.getAttackMaskToLeader(them, nullptr) & pos.attackers_to(k, pos.pieces())))
      continue;
    ++positions;
    for (Move m : candidateMoves(pos)) {
      bool says = false;
      bool check = false;
      {
        // Random armies may hold three bondsmen, which the several-leaders
        // test reports as it goes.
        CoutCapture quiet;
        check = playAndFindCheck(pos, m, says);
      }
      ++moves;
      checks += check;
      if (check && !says && ++misses <= 10)
        ADD_FAILURE() << "missed check: " << fen << " move " << _SQ(from_square(m)) << _SQ(to_square(m))
                      << " type " << (type_of(m) >> 14) << " siege " << (siege_type_of(m) >> 12) << " rules b"
                      << bondsmen_leaders << " s" << sword_can_capture_sliders << " d" << magician_can_demote_vorn
                      << " p" << do_promotions << " siege1 " << do_siege1;
    }
  }
  EXPECT_EQ(misses, 0);
  // The sweep must actually meet checks to mean anything.
  EXPECT_GT(positions, 1000);
  EXPECT_GT(moves, 20000);
  EXPECT_GT(checks, 500);
}

}  // namespace
