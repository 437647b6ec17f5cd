// Making and unmaking moves: every incremental quantity equals its
// from-scratch value after the move, and unmaking restores the position
// byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "piecevalues.h"
#include "position.h"
#include "test_setup.h"

namespace {

// The raw bytes of a position and of its current state record.
struct Snapshot {
  explicit Snapshot(const Position& pos) : bytes(sizeof(Position)), record(*pos.state()) {
    std::memcpy(bytes.data(), static_cast<const void*>(&pos), sizeof(Position));
  }
  std::vector<unsigned char> bytes;
  StateInfo record;
};

// The position equals the snapshot in every byte, the node counter aside
// (it counts made moves by design).
void expectSameAsSnapshot(Position& pos, const Snapshot& snap, const std::string& name) {
  // Only a holder for the saved bytes, so that the old node count can be read through the class.
  // Writing that count back lets the byte comparison cover the whole object, which is why pos is
  // not const and has its counter rewound by this call.
  Position restored;
  std::memcpy(static_cast<void*>(&restored), snap.bytes.data(), sizeof(Position));
  pos.set_nodes_searched(restored.nodes_searched());
  // Pointers stored in the position are compared by address, so an undo that ends on an equal
  // record in another place does not pass.
  EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&pos), snap.bytes.data(), sizeof(Position))) << name;
  EXPECT_EQ(0, std::memcmp(static_cast<const void*>(pos.state()), &snap.record, sizeof(StateInfo))) << name;
}

// Every incremental value equals its from-scratch value; siegeKey is the
// XOR of the siege components the move added to the key, psqBonus the
// tower knock-out bonus it earned.
void expectConsistent(const Position& pos, Key siegeKey, Score psqBonus, const std::string& name) {
  EXPECT_EQ(pos.key(), pos.compute_key() ^ siegeKey) << name;
  EXPECT_EQ(pos.material_key(), pos.compute_material_key()) << name;
  // The bonus counts from White's side: a black knock-out is expected as a negative psqBonus.
  EXPECT_EQ(pos.psq_score(), pos.compute_psq_score() + psqBonus) << name;
  EXPECT_EQ(pos.psq_siege_score(), pos.compute_psq_siege_score()) << name;
  EXPECT_EQ(pos.non_pawn_material(WHITE), pos.compute_non_pawn_material(WHITE)) << name;
  EXPECT_EQ(pos.non_pawn_material(BLACK), pos.compute_non_pawn_material(BLACK)) << name;
  EXPECT_EQ(pos.checkers(), pos.compute_checkers()) << name;
}

Piece W(PieceType pt) { return piece_of(WHITE, pt); }
Piece B(PieceType pt) { return piece_of(BLACK, pt); }

struct MoveCase {
  const char* name;
  int siegeMode;  // 0, 1 or 2
  // Copied to do_promotions. The base promotion row promotes with 0 here, so only promotion by
  // capture needs it.
  int promotions;
  const char* fen;
  Square from, to;
  MoveType type;
  SiegeType siege;
  // A function and not a value, because the table is built before main() runs, while the Zobrist
  // entries are to be read after SetUp has called init_engine_tables(). A null pointer stands for
  // the captive entry of the from square.
  Key (*siegeKey)();  // siege key components added by the move
  Score psqBonus;
  // What the board shows afterwards on from and to.
  Piece onFrom, onTo;
  // False expects the clock to rise by one. Captures, EXCHANGE moves and entering the tower reset
  // it, while breaches, drop-offs and a base promotion onto an empty square do not.
  bool resetsClock;
};

Key noSiegeKey() { return 0; }
// The same entry is expected whichever tower square falls and whichever side breaches it, since
// each row using it makes the first breach.
Key breachLeavesThree() { return Zobrist::siegeTowers[3]; }
Key captiveD4toC4() { return Zobrist::siege1CaptiveSquare[SQ_D4] ^ Zobrist::siege1CaptiveSquare[SQ_C4]; }
Key captiveD3toC3() { return Zobrist::siege1CaptiveSquare[SQ_D3] ^ Zobrist::siege1CaptiveSquare[SQ_C3]; }
Key captiveLeavesA1() { return Zobrist::siege1CaptiveSquare[SQ_A1]; }
// Both rows with this key end on e5, yet no entry for e5 is expected: when one holder captures the
// other, only d4 is toggled.
Key captiveLeavesD4() { return Zobrist::siege1CaptiveSquare[SQ_D4]; }

// In the rows below White earns it for breaching d4 or h5 and nothing for d5 or a3, and Black's
// breach of d5 counts as its negative.
const Score KNOCKOUT = pack_score(120, 120);

// A demotion leaves the mover in place, so from still shows the magician and to the weakened
// piece. Breaches are DEMOTION moves too, with an empty target. Entering an intact tower square
// takes the piece off the board, which leaves both squares empty. A drop-off puts a vorn on a1
// when White has no vorn type on the board; with a vorn archer on b3, a1 ends up empty.
const MoveCase moveCases[] = {
    {"plain", 0, 0, "k7/8/8/8/8/8/1A6/7K w 0 1", SQ_B2, SQ_B3, NORMAL, SIEGE_NORMAL, noSiegeKey, SCORE_ZERO,
     NO_PIECE, W(ARCHER), false},
    {"capture", 0, 0, "k7/8/8/8/8/2a5/1A6/7K w 0 1", SQ_B2, SQ_C3, NORMAL, SIEGE_NORMAL, noSiegeKey, SCORE_ZERO,
     NO_PIECE, W(ARCHER), true},
    {"black capture", 0, 0, "k7/8/8/8/8/2a5/1A6/7K b 0 1", SQ_C3, SQ_B2, NORMAL, SIEGE_NORMAL, noSiegeKey,
     SCORE_ZERO, NO_PIECE, B(ARCHER), true},
    {"demotion", 0, 0, "k7/8/8/3a4/3M4/8/8/7K w 0 1", SQ_D4, SQ_D5, DEMOTION, SIEGE_NORMAL, noSiegeKey, SCORE_ZERO,
     W(MAGICIAN), B(SWORD), true},
    {"demotion of the only bondsman", 0, 0, "8/8/8/3f4/3M4/8/8/7K w 0 1", SQ_D4, SQ_D5, DEMOTION, SIEGE_NORMAL,
     noSiegeKey, SCORE_ZERO, W(MAGICIAN), B(VORN_ARCHER), true},
    {"exchange vorn sword with warrior", 0, 0, "k7/8/8/8/3IW3/8/8/8 w 0 1", SQ_D4, SQ_E4, EXCHANGE, SIEGE_NORMAL,
     noSiegeKey, SCORE_ZERO, W(VORN), W(SWORD), true},
    {"base promotion", 0, 0, "7k/8/1A6/8/8/8/8/7K w 0 1", SQ_B6, SQ_B7, PROMOTION, SIEGE_NORMAL, noSiegeKey,
     SCORE_ZERO, NO_PIECE, W(WARRIOR), false},
    {"capture promotion", 0, 1, "k7/8/8/8/8/2w5/1A6/7K w 0 1", SQ_B2, SQ_C3, PROMOTION, SIEGE_NORMAL, noSiegeKey,
     SCORE_ZERO, NO_PIECE, W(WARRIOR), true},
    {"siege1 first breach", 1, 0, "k7/8/8/8/8/8/3M4/7K w 0 1 -", SQ_D2, SQ_D4, DEMOTION, SIEGE_NORMAL,
     breachLeavesThree, KNOCKOUT, W(MAGICIAN), NO_PIECE, false},
    {"siege1 breach on the other half", 1, 0, "k7/3M4/8/8/8/8/8/7K w 0 1 -", SQ_D7, SQ_D5, DEMOTION, SIEGE_NORMAL,
     breachLeavesThree, SCORE_ZERO, W(MAGICIAN), NO_PIECE, false},
    {"siege1 black breach, own half", 1, 0, "k7/3m4/8/8/8/8/8/7K b 0 1 -", SQ_D7, SQ_D5, DEMOTION, SIEGE_NORMAL,
     breachLeavesThree, -KNOCKOUT, B(MAGICIAN), NO_PIECE, false},
    {"siege1 entering the tower", 1, 0, "k7/8/8/8/8/2A5/8/7K w 0 1 -", SQ_C3, SQ_D4, NORMAL, SIEGE_NORMAL,
     noSiegeKey, SCORE_ZERO, NO_PIECE, NO_PIECE, true},
    {"siege1 holder enters the tower", 1, 0, "k7/8/8/8/8/2A5/8/7K w 0 1 c3", SQ_C3, SQ_D4, NORMAL,
     CAPTIVE_TRANSFER, nullptr, SCORE_ZERO, NO_PIECE, NO_PIECE, true},
    {"siege1 pick-up on a breached square", 1, 0, "k7/8/8/8/8/2A5/8/7K w 0 1 - Breached { d4 }", SQ_C3, SQ_D4,
     NORMAL, CAPTIVE_PICKUP, noSiegeKey, SCORE_ZERO, NO_PIECE, W(ARCHER), false},
    {"siege1 pick-up by capturing the holder", 1, 0, "k7/8/8/8/8/3a4/2A5/7K w 0 1 d3 Breached { d4 }", SQ_C2,
     SQ_D3, NORMAL, CAPTIVE_PICKUP, noSiegeKey, SCORE_ZERO, NO_PIECE, W(ARCHER), true},
    {"siege1 transfer", 1, 0, "k7/8/8/8/3A4/8/8/7K w 0 1 d4 Breached { d4 }", SQ_D4, SQ_C4, NORMAL,
     CAPTIVE_TRANSFER, captiveD4toC4, SCORE_ZERO, NO_PIECE, W(ARCHER), false},
    {"siege1 exchange onto a friendly piece", 1, 0, "k7/8/8/8/8/2AA4/8/7K w 0 1 d3", SQ_D3, SQ_C3, NORMAL,
     CAPTIVE_TRANSFER, captiveD3toC3, SCORE_ZERO, W(ARCHER), W(ARCHER), false},
    {"siege2 first breach of own tower", 2, 0, "f7/8/8/8/8/7M/8/F7 w 0 1 - 1 - 1", SQ_H3, SQ_H5, DEMOTION,
     SIEGE_NORMAL, breachLeavesThree, KNOCKOUT, W(MAGICIAN), NO_PIECE, false},
    {"siege2 breach of the enemy tower", 2, 0, "f7/8/8/8/8/8/M7/7F w 0 1 - 1 - 1", SQ_A2, SQ_A3, DEMOTION,
     SIEGE_NORMAL, breachLeavesThree, SCORE_ZERO, W(MAGICIAN), NO_PIECE, false},
    {"siege2 drop-off releasing a vorn", 2, 0, "f7/8/8/8/8/8/8/A6F w 0 1 a1 1 - 1", SQ_A1, SQ_B1, NORMAL,
     CAPTIVE_DROPOFF, captiveLeavesA1, SCORE_ZERO, W(VORN), W(ARCHER), false},
    {"siege2 drop-off without release", 2, 0, "f7/8/8/8/8/1J6/8/A7 w 0 1 a1 1 - 1", SQ_A1, SQ_B1, NORMAL,
     CAPTIVE_DROPOFF, captiveLeavesA1, SCORE_ZERO, NO_PIECE, W(ARCHER), false},
    {"siege2 our holder takes theirs", 2, 0, "f7/8/8/4a3/3A4/8/8/7F w 0 1 d4 1 e5 1", SQ_D4, SQ_E5, NORMAL,
     CAPTIVE_TRANSFER, captiveLeavesD4, SCORE_ZERO, NO_PIECE, W(ARCHER), true},
    {"siege2 their holder takes ours", 2, 0, "f7/8/8/4a3/3A4/8/8/7F w 0 1 e5 1 d4 1", SQ_D4, SQ_E5, NORMAL,
     CAPTIVE_TRANSFER, captiveLeavesD4, SCORE_ZERO, NO_PIECE, W(ARCHER), true},
};

class PositionMoveTable : public ::testing::TestWithParam<MoveCase> {
 protected:
  void SetUp() override { init_engine_tables(); }
};

TEST_P(PositionMoveTable, MakeIsConsistentAndUndoRestoresEveryByte) {
  const MoveCase& mc = GetParam();
  ValueGuard<int> s1(do_siege1, mc.siegeMode == 1);
  ValueGuard<int> s2(do_siege2, mc.siegeMode == 2);
  ValueGuard<int> pr(do_promotions, mc.promotions);
  Position pos;
  ASSERT_TRUE(pos.set(mc.fen, nullptr)) << mc.name;
  const Snapshot before(pos);
  const int clock = pos.state()->halfmoveClock;
  const Value npBefore = pos.non_pawn_material(WHITE);
  const int lineBefore = pos.line_length();
  const Color sideBefore = pos.side_to_move();

  const Move m = make_move(mc.from, mc.to, mc.type, mc.siege);
  // Serves both times the move is made. The second time it still holds what the first left in it,
  // so do_move must not depend on its old contents.
  StateInfo st;
  pos.do_move(m, st);

  // The captive that walks into the tower with its holder leaves the
  // key on its old square.
  const Key siegeKey = mc.siegeKey ? mc.siegeKey() : Zobrist::siege1CaptiveSquare[mc.from];
  expectConsistent(pos, siegeKey, mc.psqBonus, mc.name);
  EXPECT_EQ(pos.piece_on(mc.from), mc.onFrom) << mc.name;
  EXPECT_EQ(pos.piece_on(mc.to), mc.onTo) << mc.name;
  EXPECT_EQ(pos.state()->halfmoveClock, mc.resetsClock ? 0 : clock + 1) << mc.name;
  EXPECT_EQ(pos.side_to_move(), ~sideBefore) << mc.name;
  EXPECT_EQ(pos.line_length(), lineBefore + 1) << mc.name;
  EXPECT_EQ(pos.line_move(lineBefore), m) << mc.name;
  // The new sword of an exchange does not count as material.
  if (std::string(mc.name) == "exchange vorn sword with warrior") {
    // Before the move White has a vorn sword and a warrior, afterwards a vorn and a sword. As the
    // sword adds nothing, the difference is vorn minus vorn sword minus warrior.
    EXPECT_EQ(pos.non_pawn_material(WHITE) - npBefore,
              PieceValue[0][W(VORN)] - PieceValue[0][W(VORN_SWORD)] - PieceValue[0][W(WARRIOR)]);
  }

  // Redoing the move after an undo gives the same key.
  const Key after = pos.key();
  pos.undo_move(m);
  expectSameAsSnapshot(pos, before, mc.name);
  EXPECT_EQ(pos.line_length(), lineBefore) << mc.name;
  pos.do_move(m, st);
  EXPECT_EQ(pos.key(), after) << mc.name;
  pos.undo_move(m);
  expectSameAsSnapshot(pos, before, mc.name);
}

// gtest accepts only letters, digits and underscores in a parameter name, and names must differ
// within the suite. "siege1 pick-up" turns into "siege1_pick_up", so two rows whose names differ
// only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(PositionMove, PositionMoveTable, ::testing::ValuesIn(moveCases),
                         [](const ::testing::TestParamInfo<MoveCase>& param) {
                           std::string n = param.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return n;
                         });

class PositionMove : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }
};

// Both lines bring the archer from b2 to c4 in two steps, one by b3 and the other by c3, with the
// same black move between. The entries of the square passed on the way must cancel out, or the
// keys and scores would depend on the route.
TEST_F(PositionMove, TwoMoveOrdersReachTheSameKey) {
  Position a, b;
  const char* fen = "k6a/8/8/8/8/8/1A6/7K w 0 1";
  ASSERT_TRUE(a.set(fen, nullptr));
  ASSERT_TRUE(b.set(fen, nullptr));
  StateInfo sa[4], sb[4];
  a.do_move(make_move(SQ_B2, SQ_B3), sa[0]);
  a.do_move(make_move(SQ_H8, SQ_H7), sa[1]);
  a.do_move(make_move(SQ_B3, SQ_C4), sa[2]);
  b.do_move(make_move(SQ_B2, SQ_C3), sb[0]);
  b.do_move(make_move(SQ_H8, SQ_H7), sb[1]);
  b.do_move(make_move(SQ_C3, SQ_C4), sb[2]);
  EXPECT_EQ(a.key(), b.key());
  EXPECT_EQ(a.key(), a.compute_key());
  EXPECT_EQ(a.material_key(), b.material_key());
  EXPECT_EQ(a.psq_score(), b.psq_score());
  a.undo_move(make_move(SQ_B3, SQ_C4));
  a.undo_move(make_move(SQ_H8, SQ_H7));
  a.undo_move(make_move(SQ_B2, SQ_B3));
  b.undo_move(make_move(SQ_C3, SQ_C4));
  b.undo_move(make_move(SQ_H8, SQ_H7));
  b.undo_move(make_move(SQ_B2, SQ_C3));
  EXPECT_EQ(a.key(), b.key());
}

// do_null_move<true> passes the turn and <false> takes that back, both with the same backup
// record. No piece moves, so the key changes by the side entry alone.
TEST_F(PositionMove, NullMoveFlipsOnlyTheSideAndKey) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/1A6/7K w 0 1", nullptr));
  const Snapshot before(pos);
  StateInfo backup;
  pos.do_null_move<true>(backup);
  EXPECT_EQ(pos.side_to_move(), BLACK);
  EXPECT_EQ(pos.key(), before.record.key ^ Zobrist::side);
  EXPECT_EQ(pos.key(), pos.compute_key());
  EXPECT_EQ(pos.checkers(), Bitboard(0));
  EXPECT_EQ(pos.state()->halfmoveClock, before.record.halfmoveClock + 1);
  EXPECT_EQ(pos.state()->pliesSinceNull, 0);
  EXPECT_EQ(pos.piece_on(SQ_B2), W(ARCHER));
  pos.do_null_move<false>(backup);
  expectSameAsSnapshot(pos, before, "null move");
}

// From c6 to b7 the archer comes diagonally next to the vorn on a8. The checkers are compared with
// the computed set and also with the one expected square, so an error common to both computations
// would show as well.
TEST_F(PositionMove, CheckingMoveRecordsTheChecker) {
  // The archer steps next to the black vorn.
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/2A5/8/8/8/8/7K w 0 1", nullptr));
  StateInfo st;
  pos.do_move(make_move(SQ_C6, SQ_B7), st);
  EXPECT_EQ(pos.checkers(), pos.compute_checkers());
  EXPECT_EQ(pos.checkers(), square_bb(SQ_B7));
  pos.undo_move(make_move(SQ_C6, SQ_B7));
  EXPECT_EQ(pos.checkers(), Bitboard(0));
}

// The line keeps its first moves; moves beyond its size are counted, so
// that taking them back leaves the kept ones in place.
TEST_F(PositionMove, MoveLineKeepsItsFirstMovesAndCountsTheRest) {
  Position pos;
  ASSERT_TRUE(pos.set("k6a/8/8/8/8/8/1A6/7K w 0 1", nullptr));
  EXPECT_EQ(pos.line_length(), 0);
  static StateInfo states[210];
  std::vector<Move> line;
  // After these four moves both pieces are back where they started, so the cycle can repeat
  // without a capture. The last index is 204 = 51 * 4, which makes the final move b2 to b3 again.
  const Move shuffle[4] = {make_move(SQ_B2, SQ_B3), make_move(SQ_H8, SQ_H7), make_move(SQ_B3, SQ_B2),
                           make_move(SQ_H7, SQ_H8)};
  for (int i = 0; i < 205; ++i) {
    line.push_back(shuffle[i % 4]);
    pos.do_move(line.back(), states[i]);
    EXPECT_EQ(pos.line_length(), i + 1);
  }
  // The last slot still holds its move and the next index reads as MOVE_NONE, although
  // line_length() has counted on to 205. The check needs MOVE_LINE_SIZE below 205, or nothing
  // would overflow.
  EXPECT_EQ(pos.line_move(Position::MOVE_LINE_SIZE - 1), line[Position::MOVE_LINE_SIZE - 1]);
  EXPECT_EQ(pos.line_move(Position::MOVE_LINE_SIZE), MOVE_NONE);
  EXPECT_EQ(pos.state()->halfmoveClock, 205);
  // Stops at index 1, so 204 moves are taken back and only the first, b2 to b3, stays made.
  for (int i = 204; i >= 1; --i)
    pos.undo_move(line[i]);
  EXPECT_EQ(pos.line_length(), 1);
  EXPECT_EQ(pos.line_move(0), line[0]);
  EXPECT_FALSE(pos.line_move_captured(0));
  // Slot 1 was filled earlier, but it now lies beyond the current length and must read as empty.
  EXPECT_EQ(pos.line_move(1), MOVE_NONE);

  // A copy carries the line on; a new start empties it.
  Position copy(pos);
  EXPECT_EQ(copy.line_move(0), line[0]);
  copy.start_move_line();
  EXPECT_EQ(copy.line_length(), 0);
  EXPECT_EQ(copy.line_move(0), MOVE_NONE);
  EXPECT_EQ(pos.line_length(), 1);
}

}  // namespace
