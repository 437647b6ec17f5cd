// The position's state: the incrementally kept values agree with their
// from-scratch computation after set-up, keys do not depend on the order of
// placement, leader lookups, flipping, copying, the consistency check, the
// piece-list limit and the move stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bitcount.h"
#include "movegen.h"
#include "test_setup.h"

namespace {

// The tests assign rule switches such as bondsmen_leaders and do_siege1 directly and do not reset
// them themselves, so the rules member lives as long as the fixture.
class PositionState : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }
  RuleGuard rules;
};

struct FenCase {
  const char* fen;
  int siegeMode;  // 0, 1 or 2
};

// The rows mix leader types, bondsmen, magicians, a partly breached tower and a captive already
// held. The one with three ranks, two of them short, checks that an incomplete board field is
// accepted and still gives consistent values.
const FenCase kSetupCases[] = {
    {"wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1", 0},
    {"wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1", 0},
    {"wfwwa3/wksha3/wn6/aa6/6AA/6NW/3AHSKW/3AWWFW b 3 17", 0},
    {"wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1", 1},
    {"wfwma3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AMWFW w 0 1 - Tower { d4 e4 } Breached { e4 }", 1},
    {"wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1", 2},
    {"4f3/8/8/8/8/8/7a/W5F1 w 0 1 a1 1 - 1", 2},
    {"8/1k2A/a5K w 0 1", 0},
    {"k7/8/2agN3/8/3I4/8/1S6/7F b 12 40", 0},
};

// Both switches are written each time, so going from a siege 1 row to a siege 2 row cannot leave
// both modes on.
void set_siege_mode(int mode) {
  do_siege1 = mode == 1;
  do_siege2 = mode == 2;
}

TEST_F(PositionState, IncrementalValuesEqualFromScratchAfterSetup) {
  for (const FenCase& c : kSetupCases) {
    SCOPED_TRACE(c.fen);
    // The mode has to be chosen before pos.set, which reads the siege fields and works out the
    // siege score.
    set_siege_mode(c.siegeMode);
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    EXPECT_EQ(pos.key(), pos.compute_key());
    EXPECT_EQ(pos.material_key(), pos.compute_material_key());
    EXPECT_EQ(pos.psq_score(), pos.compute_psq_score());
    EXPECT_EQ(pos.psq_siege_score(), pos.compute_psq_siege_score());
    for (Color col : {WHITE, BLACK})
      EXPECT_EQ(pos.non_pawn_material(col), pos.compute_non_pawn_material(col));
  }
}

// Piece values follow the rules; a position set up under the old values
// takes the new ones only when its scores are recomputed, and then agrees
// with a fresh set-up.
TEST_F(PositionState, ScoresFollowPieceValuesOnceRecomputed) {
  Position pos, fresh;
  const char* const fen = "k7/8/2agN3/8/3I4/8/1S6/7F b 12 40";
  ASSERT_TRUE(pos.set(fen, nullptr));
  const ScoreSum before = pos.psq_score();
  sword_can_capture_sliders = 1;
  updateVariablePieceValues(false);
  // The kept score is a stored sum and does not move with the value tables; compute_psq_score
  // reads the tables afresh and therefore differs at once.
  EXPECT_EQ(pos.psq_score(), before);
  EXPECT_NE(pos.compute_psq_score(), before);
  pos.recompute_scores();
  // The fresh position is set up only after the values have changed, so it can serve as the
  // reference for the recomputed one.
  ASSERT_TRUE(fresh.set(fen, nullptr));
  EXPECT_EQ(pos.psq_score(), fresh.psq_score());
  EXPECT_EQ(pos.psq_siege_score(), fresh.psq_siege_score());
  for (Color col : {WHITE, BLACK})
    EXPECT_EQ(pos.non_pawn_material(col), fresh.non_pawn_material(col));
}

// A side is set up with at most MAX_SIDE_PIECES pieces; the piece lists
// then hold every piece of a type, however many promotions turn into it.
TEST_F(PositionState, PieceListsHoldAllPromotedPieces) {
  Position pos;
  EXPECT_FALSE(pos.set("k7/AAAAAAAA/SSSSSSSS/WWWWW3/8/8/8/K7 w 0 1", nullptr));  // 21 white pieces
  // White starts with eleven warriors, six swords and a vorn. Only a promotion can raise the
  // number of warriors, which the last check of this test relies on.
  ASSERT_TRUE(pos.set("2S4k/2SS4/SSS5/8/8/8/WWWW4/WWWWWWWK w 0 1", nullptr));
  // The moves are never taken back, so each ply needs a record of its own; static storage keeps
  // this large array off the stack.
  static StateInfo states[64];
  int ply = 0;
  for (; ply < 64; ++ply) {
    Move chosen = MOVE_NONE;
    // Takes the first legal move, then replaces it by the first promotion if there is one. Once a
    // promotion is chosen, later moves no longer replace it.
    for (const MoveStack& ms : MoveList<LEGAL>(pos))
      if (chosen == MOVE_NONE || (type_of(ms.move) == PROMOTION && type_of(chosen) != PROMOTION))
        chosen = ms.move;
    // With no legal move the game is over, and the loop ends before its 64 plies.
    if (chosen == MOVE_NONE)
      break;
    pos.do_move(chosen, states[ply]);
    for (Color c : {WHITE, BLACK})
      for (PieceType pt = SWORD; pt <= VORN_SWORD; ++pt) {
        // After each ply the list length must equal the number of bits in the bitboard, and each
        // slot in use must name a square that really holds that piece.
        ASSERT_EQ(pos.piece_count(c, pt), popcount(pos.pieces(pt, c)));
        for (int i = 0; i < pos.piece_count(c, pt); ++i)
          ASSERT_EQ(pos.piece_on(pos.piece_list(c, pt)[i]), piece_of(c, pt));
      }
  }
  EXPECT_GT(pos.piece_count(WHITE, WARRIOR), 11);
}

TEST_F(PositionState, KeyIgnoresPlacementOrderAndMaterialKeyOnlyCounts) {
  const Piece pieces[] = {piece_of(WHITE, VORN),  piece_of(BLACK, VORN),     piece_of(WHITE, SWORD),
                          piece_of(WHITE, SWORD), piece_of(BLACK, MAGICIAN), piece_of(BLACK, WARRIOR)};
  const Square squares[] = {SQ_E1, SQ_E8, SQ_C3, SQ_F4, SQ_B6, SQ_H7};

  Position forward, backward, moved;
  // The pieces are put down by hand, without keys or scores being kept, so this test compares the
  // compute functions and not the stored values.
  forward.clear();
  backward.clear();
  moved.clear();
  for (int i = 0; i < 6; ++i) {
    forward.put_piece(pieces[i], squares[i]);
    // Piece and square use the same reversed index, so each piece lands on the square it has in
    // forward and only the order of placement differs.
    backward.put_piece(pieces[5 - i], squares[5 - i]);
    // Flipping the lowest bit moves a piece to the neighbouring file, e1 to f1 or f4 to e4. The
    // six squares are on different ranks, so no two pieces collide.
    moved.put_piece(pieces[i], Square(squares[i] ^ 1));
  }
  EXPECT_EQ(forward.compute_key(), backward.compute_key());
  EXPECT_EQ(forward.compute_material_key(), backward.compute_material_key());
  EXPECT_EQ(forward.compute_psq_score(), backward.compute_psq_score());

  // Same counts on other squares: same material key, different key
  EXPECT_EQ(forward.compute_material_key(), moved.compute_material_key());
  EXPECT_NE(forward.compute_key(), moved.compute_key());
}

TEST_F(PositionState, SideToMoveChangesTheKeyBySideKey) {
  Position w, b;
  ASSERT_TRUE(w.set("k7/8/8/8/8/8/8/7K w 0 1", nullptr));
  ASSERT_TRUE(b.set("k7/8/8/8/8/8/8/7K b 0 1", nullptr));
  // The positions differ in nothing but the side to move, so all other terms cancel in the XOR and
  // exactly the side key is left.
  EXPECT_EQ(w.key() ^ b.key(), Zobrist::side);
}

TEST_F(PositionState, ZobristKeysAreDistinct) {
  std::vector<Key> keys;
  // Types above VORN_SWORD are left out because they have no piece and their keys may be zero, as
  // the last check shows for type 12; several zeros would count as duplicates.
  for (int pc = 0; pc < PIECE_NB; ++pc)
    if (type_of(Piece(pc)) <= VORN_SWORD)
      for (int s = 0; s < SQUARE_NB; ++s)
        keys.push_back(Zobrist::psq[pc][s]);
  keys.push_back(Zobrist::side);
  keys.push_back(Zobrist::exclusion);
  // The bound is inclusive: the siege tables have one entry more than the board has squares.
  for (int s = 0; s <= SQUARE_NB; ++s) {
    keys.push_back(Zobrist::siege1CaptiveSquare[s]);
    keys.push_back(Zobrist::siege2CaptiveSquare[s]);
    keys.push_back(Zobrist::siegeTowers[s]);
  }
  std::sort(keys.begin(), keys.end());
  // Sorting puts equal keys next to each other, so one pass over neighbours is enough to find a
  // duplicate anywhere.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(Zobrist::psq[piece_of(WHITE, PieceType(12))][0], 0u);
}

// One set of white pieces with the expected answers. The field others counts the pieces that are
// not leaders, such as the warrior.
struct LeaderCase {
  std::vector<std::pair<Piece, Square>> pieces;  // white's pieces; black has a vorn on a8
  int bondsmenRule;
  PieceType leaderType;
  Square leaderSquare;
  bool multiple;
  int leaderCount;
  int others;
};

TEST_F(PositionState, LeaderLookups) {
  const Piece K = piece_of(WHITE, VORN), I = piece_of(WHITE, VORN_SWORD), J = piece_of(WHITE, VORN_ARCHER),
              F = piece_of(WHITE, BONDSMAN), W = piece_of(WHITE, WARRIOR);
  // A plain vorn comes before the other leader types, and a vorn archer before a vorn sword,
  // whatever the order of placement. Two bondsmen are multiple leaders only while the rule is on,
  // yet getLeaderPieceCount gives 2 either way. Two vorn types together do not count as multiple.
  const LeaderCase cases[] = {
      {{{I, SQ_B2}, {K, SQ_E1}}, 1, VORN, SQ_E1, false, 2, 0},
      {{{I, SQ_B2}, {J, SQ_E1}}, 1, VORN_ARCHER, SQ_E1, false, 2, 0},
      {{{I, SQ_B2}, {W, SQ_E1}}, 1, VORN_SWORD, SQ_B2, false, 1, 1},
      {{{F, SQ_C3}}, 1, BONDSMAN, SQ_C3, false, 1, 0},
      {{{F, SQ_C3}, {F, SQ_D3}}, 1, BONDSMAN, SQ_C3, true, 2, 0},
      {{{F, SQ_C3}, {F, SQ_D3}}, 0, NO_TYPE, NO_SQUARE, false, 2, 0},
      {{{F, SQ_C3}, {K, SQ_H1}, {W, SQ_A1}}, 1, VORN, SQ_H1, true, 2, 1},
      {{{F, SQ_C3}, {K, SQ_H1}, {W, SQ_A1}}, 0, VORN, SQ_H1, false, 2, 1},
  };
  for (const LeaderCase& c : cases) {
    bondsmen_leaders = c.bondsmenRule;
    Position pos;
    pos.clear();
    pos.put_piece(piece_of(BLACK, VORN), SQ_A8);
    for (const auto& [pc, s] : c.pieces)
      pos.put_piece(pc, s);
    // The trace is set after the pieces are placed, so a failure message shows the full board.
    SCOPED_TRACE(pos.fen());
    EXPECT_EQ(pos.vorn_square(WHITE), c.leaderSquare);
    // When bondsmen do not count as leaders and White has nothing else, there is no leader square,
    // and the leader type is not asked for.
    if (c.leaderType != NO_TYPE) {
      EXPECT_EQ(pos.getVornType(WHITE), c.leaderType);
    }
    EXPECT_EQ(pos.hasMultipleLeaders(WHITE), c.multiple);
    // Starts at -1, a count that cannot occur, so an expected 0 proves that the call wrote the
    // value.
    int others = -1;
    EXPECT_EQ(pos.getLeaderPieceCount(WHITE, others), c.leaderCount);
    EXPECT_EQ(others, c.others);
    EXPECT_EQ(pos.getVornType(BLACK), VORN);
    EXPECT_FALSE(pos.hasMultipleLeaders(BLACK));
  }
}

TEST_F(PositionState, FlipMirrorsBoardAndSwapsColours) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/2agN3/8/3I4/8/1S6/7F w 4 9", nullptr));
  Position flipped(pos);
  flipped.flip();

  EXPECT_EQ(flipped.side_to_move(), BLACK);
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Piece pc = pos.piece_on(s);
    // XOR with 56 mirrors the rank, a1 (0) to a8 (56), and XOR with 16 swaps the colour. The empty
    // square is handled apart because the XOR would turn it into a piece code.
    EXPECT_EQ(flipped.piece_on(Square(s ^ 56)), pc == NO_PIECE ? NO_PIECE : Piece(pc ^ 16));
  }
  EXPECT_EQ(flipped.key(), flipped.compute_key());
  EXPECT_EQ(flipped.material_key(), flipped.compute_material_key());
  // The score is counted from White's side, so swapping the colours negates it, while the material
  // sums just change places.
  EXPECT_EQ(flipped.psq_score(), -pos.psq_score());
  EXPECT_EQ(flipped.non_pawn_material(WHITE), pos.non_pawn_material(BLACK));
  EXPECT_EQ(flipped.non_pawn_material(BLACK), pos.non_pawn_material(WHITE));
  EXPECT_EQ(flipped.start_ply(), pos.start_ply());
  EXPECT_TRUE(flipped.pos_validate());

  flipped.flip();
  // Only the board part of the two FENs is compared here; the key check that follows covers the
  // side to move.
  EXPECT_EQ(extractFenBoard(flipped.fen()), extractFenBoard(pos.fen()));
  EXPECT_EQ(flipped.key(), pos.key());
}

// A game that ended with the capture of a leader (a set-up left White's
// leader en prise) flips into the same finished game: the side to move is
// still the leaderless one, and the consistency check accepts it both ways.
TEST_F(PositionState, FlipOfAGameEndedByALeaderCapture) {
  Position pos;
  ASSERT_TRUE(pos.set("7k/8/8/8/aA6/K7/8/8 b 0 1", nullptr));
  StateInfo st;
  // Black's archer takes the vorn on a3, which leaves White leaderless and to move.
  pos.do_move(make_move(SQ_A4, SQ_A3), st);
  ASSERT_EQ(pos.vorn_square(WHITE), NO_SQUARE);
  ASSERT_TRUE(pos.pos_validate());

  Position flipped(pos);
  flipped.flip();
  EXPECT_EQ(flipped.side_to_move(), BLACK);
  EXPECT_EQ(flipped.vorn_square(BLACK), NO_SQUARE);
  EXPECT_TRUE(flipped.pos_validate());
  flipped.flip();
  EXPECT_EQ(flipped.key(), pos.key());
  EXPECT_TRUE(flipped.pos_validate());
}

TEST_F(PositionState, CopyStartsItsOwnStateWithNoNodes) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K w 0 1", nullptr));
  pos.set_nodes_searched(1234);

  Position copy(pos);
  // The copy constructor gives the new position its own state record and a node count of 0.
  EXPECT_EQ(copy.nodes_searched(), 0);
  EXPECT_NE(copy.state(), pos.state());
  EXPECT_EQ(copy.key(), pos.key());

  Position shared;
  // A bitwise copy shares the source's state record and keeps its node count, so it is usable only
  // while that record is alive.
  shared.bitwiseCopy(pos);
  EXPECT_EQ(shared.state(), pos.state());
  EXPECT_EQ(shared.nodes_searched(), 1234);

  // The copy keeps its own record while the source moves and takes back
  const std::string before = copy.fen();
  StateInfo si;
  const Move m = make_move(SQ_H1, SQ_G1);
  pos.do_move(m, si);
  EXPECT_EQ(copy.fen(), before);
  EXPECT_EQ(copy.key(), copy.compute_key());
  pos.undo_move(m);
  EXPECT_EQ(pos.key(), copy.key());
}

TEST_F(PositionState, ValidateReportsMissingLeaderAndDebugSwitches) {
  Position pos;
  pos.clear();
  pos.put_piece(piece_of(BLACK, VORN), SQ_A8);
  pos.put_piece(piece_of(WHITE, ARCHER), SQ_E1);
  // put_piece changes the board only; compute_state then brings the kept values in line, which
  // pos_validate relies on.
  pos.compute_state();
  posErrMsg.clear();
  EXPECT_FALSE(pos.pos_validate());
  EXPECT_EQ(posErrMsg, "No white leader on the board");
  // The argument makes the check accept a side without a leader, the same board it has just
  // rejected.
  EXPECT_TRUE(pos.pos_validate(true));

  pos.clear();
  pos.put_piece(piece_of(WHITE, VORN), SQ_H1);
  pos.put_piece(piece_of(BLACK, VORN), SQ_A8);
  // Two black leaders of different vorn types are normally accepted; only debugVornCount turns
  // them into an error.
  pos.put_piece(piece_of(BLACK, VORN_SWORD), SQ_B8);
  pos.compute_state();
  EXPECT_TRUE(pos.pos_validate());
  debugVornCount = true;
  posErrMsg.clear();
  EXPECT_FALSE(pos.pos_validate());
  debugVornCount = false;
  EXPECT_EQ(posErrMsg, "Too many black vorns on the board.");
}

TEST_F(PositionState, ValidateLeaderCaptureSwitch) {
  // White to move while its warrior stands next to the black vorn
  Position pos;
  ASSERT_TRUE(pos.set("kW6/8/8/8/8/8/8/7K w 0 1", nullptr));
  debugVornCapture = true;
  posErrMsg.clear();
  // The result is stored first so that the debug switch is off again before the checks run.
  const bool ok = pos.pos_validate();
  debugVornCapture = false;
  EXPECT_FALSE(ok);
  EXPECT_EQ(posErrMsg, "BLACK leader capture error");
}

#ifndef NDEBUG
TEST_F(PositionState, PieceBeyondItsListStopsPutPiece) {
  Position pos;
  pos.clear();
  // The bound is inclusive, so this places one sword more than MAX_SIDE_PIECES. The last gets
  // index MAX_SIDE_PIECES, which the assertion still allows; the next one on h8 goes past it.
  for (int i = 0; i <= Position::MAX_SIDE_PIECES; ++i)
    pos.put_piece(piece_of(WHITE, SWORD), Square(i));
  EXPECT_EQ(pos.piece_count(WHITE, SWORD), Position::MAX_SIDE_PIECES + 1);
  EXPECT_DEATH(pos.put_piece(piece_of(WHITE, SWORD), SQ_H8), "index\\[s\\] <= MAX_SIDE_PIECES");
}

// With assertions on, the check compares the incremental values of the
// state with the board: a piece put down without its keys and scores, and
// piece values changed without the scores recomputed, are both caught.
TEST_F(PositionState, ValidateComparesTheIncrementalStateWithTheBoard) {
  updateVariablePieceValues(false);
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/M6K w 0 1", nullptr));
  ASSERT_TRUE(pos.pos_validate());
  // A death test runs its statement in a child process, so the extra archer is not on the board
  // when the second check starts.
  EXPECT_DEATH(
      {
        pos.put_piece(piece_of(WHITE, ARCHER), SQ_E1);
        pos.pos_validate();
      },
      "st->materialKey == compute_material_key\\(\\)");
  EXPECT_DEATH(
      {
        // The magician is worth more while a siege-1 tower stands untouched.
        updateVariablePieceValues(true);
        pos.pos_validate();
      },
      "st->npMaterial\\[WHITE\\] == compute_non_pawn_material\\(WHITE\\)");
}
#endif

TEST_F(PositionState, PieceListsTrackSlots) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/SSS4K w 0 1", nullptr));
  ASSERT_EQ(pos.piece_count(WHITE, SWORD), 3);
  for (int i = 0; i < 3; ++i) {
    const Square s = pos.piece_list(WHITE, SWORD)[i];
    // list_index is the inverse of piece_list: it leads from a square back to its slot.
    EXPECT_EQ(pos.list_index(s), i);
    EXPECT_TRUE(pos.pieceOn(s, WHITE, SWORD));
  }
  // The slot after the last piece holds NO_SQUARE, so a loop can run over the list without knowing
  // its length.
  EXPECT_EQ(pos.piece_list(WHITE, SWORD)[3], NO_SQUARE);
  EXPECT_EQ(pos.pieces(SWORD, WHITE), Bitboard(0x7));
  EXPECT_TRUE(pos.boardIntact(MOVE_NONE));
  Position same(pos);
  EXPECT_TRUE(pos.compareIntegrity(same, MOVE_NONE));
}

TEST_F(PositionState, MoveStackRecordsAtMost29AndStaysBalanced) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K w 0 1", nullptr));
  for (int i = 0; i < 35; ++i)
    pos.pushMoveStack(make_move(SQ_H1, Square(i % 60)));
  // The index modulo 60 is i itself for these 35 moves, so slot 28 holds square 28, which is e4.
  // Slot 29 must stay empty.
  EXPECT_EQ(pos.moveStack[28], make_move(SQ_H1, SQ_E4));
  EXPECT_EQ(pos.moveStack[29], MOVE_NONE);
  // The count goes on past the recorded moves: 35 pushes and 34 pops leave one move, the first. If
  // it had stopped at 29, slot 0 would be empty by now.
  for (int i = 0; i < 34; ++i)
    pos.popMoveStack();
  EXPECT_EQ(pos.moveStack[0], make_move(SQ_H1, SQ_A1));
  EXPECT_EQ(pos.moveStack[1], MOVE_NONE);
  pos.popMoveStack();
  EXPECT_EQ(pos.moveStack[0], MOVE_NONE);
  // One pop more than there were pushes must leave the count at 0 and not take it below.
  pos.popMoveStack();
  EXPECT_EQ(pos.moveStackCount, 0);
}

TEST_F(PositionState, TraceMoveStackShowsMovesAndInitialFen) {
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K w 0 1", nullptr));
  // The moves are only recorded and not made, so both pieces still stand on their from squares,
  // and the trace can show their letters, K and k.
  pos.pushMoveStack(make_move(SQ_H1, SQ_G1));
  pos.pushMoveStack(make_move(SQ_A8, SQ_B8, PROMOTION));
  CoutCapture out;
  pos.traceMoveStack("T");
  const std::string text = out.str();
  // Only parts of the text are compared, because the ply number after this heading is not fixed by
  // the test.
  EXPECT_NE(text.find("T -- MOVE STACK -- ply="), std::string::npos);
  EXPECT_NE(text.find("KH1G1\n"), std::string::npos);
  EXPECT_NE(text.find("kA8B8=+\n"), std::string::npos);
  EXPECT_NE(text.find("_initialFen=\n-- ---------- --\nh1g1 a8b8 \n"), std::string::npos);
}

}  // namespace
