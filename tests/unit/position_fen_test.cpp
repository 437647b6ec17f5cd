// FEN text: the board reader's rules and every failure message, the siege
// tails of both modes with their option groups, the writer, and that a
// written position reads back to itself. FenFuzz feeds random and mutated
// texts to the reader.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bitcount.h"
#include "movegen.h"
#include "test_setup.h"

namespace {

// Each test runs on a fresh fixture, so SetUp builds the engine tables before the body and rules
// lives exactly as long as one test. The tests change global switches such as do_siege1 and
// bondsmen_leaders; debugVornCapture and the variable piece values are put back by hand in the
// tests that touch them.
class PositionFen : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }
  RuleGuard rules;
};

// Mode 1 or 2 turns on that siege game and clears the other flag; any other number, such as 0,
// clears both, so the two are never on together. The flags are globals that the reader and writer
// depend on, so call this before set() and leave it alone until fen() has run.
void set_siege_mode(int mode) {
  do_siege1 = mode == 1;
  do_siege2 = mode == 2;
}

// Sets up fen, returning the reader's notes on the text; the reader itself
// prints nothing, whatever the text.
std::string set_noting(Position& pos, const std::string& fen, bool& ok) {
  // The capture must exist before set() runs, or text printed by the reader would slip past the
  // check below.
  CoutCapture out;
  std::string notes;
  ok = pos.set(fen, nullptr, &notes);
  // This has to be an EXPECT: a fatal ASSERT returns without a value, which does not compile in a
  // function that returns a string.
  EXPECT_EQ(out.str(), "") << fen;
  return notes;
}

TEST_F(PositionFen, ShortRanksAndFewRanks) {
  Position pos;
  // A rank may stop early and leave its remaining squares empty. In "1k2A" the 1 skips a7, k lands
  // on b7, the 2 skips c7 and d7, and A lands on e7. The five ranks not given stay empty, and
  // fen() writes them out as "8".
  ASSERT_TRUE(pos.set("8/1k2A/a5K w 0 1", nullptr));
  EXPECT_EQ(pos.side_to_move(), WHITE);
  EXPECT_EQ(pos.piece_on(SQ_B7), piece_of(BLACK, VORN));
  EXPECT_EQ(pos.piece_on(SQ_E7), piece_of(WHITE, ARCHER));
  EXPECT_EQ(pos.piece_on(SQ_A6), piece_of(BLACK, ARCHER));
  EXPECT_EQ(pos.piece_on(SQ_G6), piece_of(WHITE, VORN));
  EXPECT_EQ(popcount(pos.pieces()), 4);
  EXPECT_EQ(pos.fen(), "8/1k2A3/a5K1/8/8/8/8/8 w 0 1");
}

TEST_F(PositionFen, SideToMoveIsTheCharacterAfterTheBoard) {
  Position pos;
  // The character read for the side is the second blank, not the 'w' behind it. Like the 'x' and
  // the missing field below, it is not 'w', so black is to move.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K  w 0 1", nullptr));
  EXPECT_EQ(pos.side_to_move(), BLACK);
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K x 0 1", nullptr));
  EXPECT_EQ(pos.side_to_move(), BLACK);
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/7K", nullptr));
  EXPECT_EQ(pos.side_to_move(), BLACK);
}

// The start ply is twice the move number less one, plus one for black: move 12 gives 22 for white
// and 23 for black. Missing, unreadable and negative counters end as clock 0 and move 1, and
// oversized ones stop at 1 << 20, which is 1048576.
TEST_F(PositionFen, Counters) {
  struct Case {
    const char* fen;
    int halfmoveClock;
    int startPly;
    // The move number is worked out again from the ply, so it can differ from the text: "b 0 0" is
    // stored as ply 1 and comes back as "b 0 1".
    const char* written;  // counters as fen() writes them back
  };
  const Case cases[] = {
      {"8/8/8/8/8/8/1k6/6K1 w", 0, 0, "w 0 1"},
      {"8/8/8/8/8/8/1k6/6K1 w 7 12", 7, 22, "w 7 12"},
      {"8/8/8/8/8/8/1k6/6K1 b 7 12", 7, 23, "b 7 12"},
      {"8/8/8/8/8/8/1k6/6K1 b 0 0", 0, 1, "b 0 1"},
      {"8/8/8/8/8/8/1k6/6K1 w x y", 0, 0, "w 0 1"},
      {"8/8/8/8/8/8/1k6/6K1 w -3 -9", 0, 0, "w 0 1"},
      {"8/8/8/8/8/8/1k6/6K1 w 99999999999999999999999 99999999999999999999", 1 << 20, 2 * ((1 << 20) - 1),
       "w 1048576 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    EXPECT_EQ(pos.state()->halfmoveClock, c.halfmoveClock);
    EXPECT_EQ(pos.start_ply(), c.startPly);
    // Cutting after the first blank drops the board, so just the side and the two counters are
    // compared.
    EXPECT_EQ(pos.fen().substr(pos.fen().find(' ') + 1), c.written);
  }
}

TEST_F(PositionFen, ChessLettersAliasGamePieces) {
  // "r" and "q" name no piece: their square stays empty and the cursor
  // moves on, as over an empty square
  Position pos;
  // The case of an alias does not follow the usual colour rule: the lower-case 'p' at the end of
  // the rank is a white vorn on h1. With q and r leaving a8 and b8 empty, k stands on c8, and the
  // writer uses the game's own letters, giving "2k5" and "SNAM3K".
  ASSERT_TRUE(pos.set("qrk5/8/8/8/8/8/8/PBRQ3p w 0 1", nullptr));
  EXPECT_EQ(pos.piece_on(SQ_A8), NO_PIECE);
  EXPECT_EQ(pos.piece_on(SQ_B8), NO_PIECE);
  EXPECT_EQ(pos.piece_on(SQ_C8), piece_of(BLACK, VORN));
  // The black vorn and five white pieces, which shows that q and r put nothing on the board.
  EXPECT_EQ(popcount(pos.pieces()), 6);
  EXPECT_EQ(pos.fen(), "2k5/8/8/8/8/8/8/SNAM3K w 0 1");
  EXPECT_EQ(pos.piece_on(SQ_A1), piece_of(WHITE, SWORD));
  EXPECT_EQ(pos.piece_on(SQ_B1), piece_of(WHITE, ASSASSIN));
  EXPECT_EQ(pos.piece_on(SQ_C1), piece_of(WHITE, ARCHER));
  EXPECT_EQ(pos.piece_on(SQ_D1), piece_of(WHITE, MAGICIAN));
  EXPECT_EQ(pos.piece_on(SQ_H1), piece_of(WHITE, VORN));
  // A lower-case 'b' is white as well, a vorn-sword. It serves as white's leader here, which is
  // why "pb6" below counts as two white vorns.
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/b7 w 0 1", nullptr));
  EXPECT_EQ(pos.piece_on(SQ_A1), piece_of(WHITE, VORN_SWORD));
  bool ok = true;
  EXPECT_EQ(set_noting(pos, "k7/8/8/8/8/8/8/pb6 w 0 1", ok), "Two or more white vorns on board\n");
  EXPECT_FALSE(ok);
}

// The first fault met decides the message. Squares past the eighth are reported differently by
// cause: a digit that runs over ("45" makes 9) gives the too-many-squares text, while a letter on
// a full rank gives the illegal-character text. Leaders are counted after the board is read, and a
// missing white vorn is reported ahead of a doubled black one, as "ki6" with no white piece shows.
TEST_F(PositionFen, FailureMessages) {
  struct Case {
    const char* fen;
    const char* message;
  };
  const Case cases[] = {
      {"9/8/8/8/8/8/1k6/6K1 w 0 1", "Too many squares specified on rank 8, max is 8 squares per row\n"},
      {"8/45/8/8/8/8/1k6/6K1 w 0 1", "Too many squares specified on rank 7, max is 8 squares per row\n"},
      {"8/8/8/8/8/8/1k6/6K3 w 0 1", "Too many squares specified on rank 1, max is 8 squares per row\n"},
      {"80/8/8/8/8/8/1k6/6K1 w 0 1", "? illegal board configuration, encountered '0' at rank=8\n"},
      {"KSSSSSSSk/8 w 0 1", "? illegal board configuration, encountered 'k' at rank=8\n"},
      // "r" and "q" fill their squares, though with no piece
      {"kr7/8/8/8/8/8/8/7K w 0 1", "Too many squares specified on rank 8, max is 8 squares per row\n"},
      {"KSSSSSSSq/k7 w 0 1", "? illegal board configuration, encountered 'q' at rank=8\n"},
      {"8/8/8/8/8/8/8/8/k w 0 1", "Too many ranks on board, maximum 8 rows on board\n"},
      {"k7/8/8/8/8/8/8/8 w 0 1", "No white vorn on board\n"},
      {"K7/8/8/8/8/8/8/8 w 0 1", "No black vorn on board\n"},
      {"k7/8/8/8/8/8/8/KK6 w 0 1", "Two or more white vorns on board\n"},
      {"k7/8/8/8/8/8/8/KJ6 w 0 1", "Two or more white vorns on board\n"},
      {"ki6/8/8/8/8/8/8/K7 w 0 1", "Two or more black vorns on board\n"},
      {"ki6/8/8/8/8/8/8/8 w 0 1", "No white vorn on board\n"},
      // A rank that runs on lands on a filled square, or a twelfth piece of a kind
      {"S7/SSSSSSSSS/k6K w 0 1", "? illegal board configuration, encountered 'S' at rank=7\n"},
      {"k6K/8/8/8/8/8/SSSSSSSS/SSSS w 0 1", "? illegal board configuration, encountered 'S' at rank=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    bool ok = true;
    EXPECT_EQ(set_noting(pos, c.fen, ok), c.message);
    EXPECT_FALSE(ok);
  }
  Position pos;
  bool ok = false;
  // Digits side by side add up, so "44" is exactly eight squares and passes where "45" does not.
  EXPECT_EQ(set_noting(pos, "8/44/8/8/8/8/1k6/6K1 w 0 1", ok), "");
  EXPECT_TRUE(ok);
}

// An army far beyond any that play reaches is refused: its material and
// piece-square sum would leave no room in a packed score for what play
// adds to it.
TEST_F(PositionFen, ArmiesBeyondTheBoundAreRefused) {
  Position pos;
  bool ok = false;
  // Nine F beside the vorn are accepted and ten are refused, for either colour. Ten is still below
  // the limit of eleven pieces of a kind, so the refusal comes from the army bound and carries the
  // general message.
  EXPECT_EQ(set_noting(pos, "k7/FFFFFFFF/F7/8/8/8/8/K7 w 0 1", ok), "");
  EXPECT_TRUE(ok);
  for (const char* fen : {"k7/FFFFFFFF/FF6/8/8/8/8/K7 w 0 1", "K7/ffffffff/ff6/8/8/8/8/k7 b 0 1"}) {
    EXPECT_EQ(set_noting(pos, fen, ok), "?bad fen board setup\n") << fen;
    EXPECT_FALSE(ok) << fen;
  }
}

// In the siege-1 game the magicians' values are higher while the tower
// stands untouched, and the values follow the last position searched: an
// army of magicians near the bound is accepted or refused alike after
// either, so a position accepted once reads back from the text it writes.
TEST_F(PositionFen, ArmyBoundDoesNotDependOnThePositionBefore) {
  set_siege_mode(1);
  int accepted = 0, refused = 0;
  for (int warriors = 0; warriors <= 8; ++warriors) {
    // Eleven magicians2, and warriors on the sixth rank.
    std::string row6 = std::string(size_t(warriors), 'W');
    // With eight warriors the rank is already full; appending the digit anyway would add a '0',
    // which the reader refuses as an illegal character, and the case would fail for the wrong
    // reason.
    if (warriors < 8)
      row6 += std::to_string(8 - warriors);
    const std::string fen = "HHHHHHHH/HHH5/" + row6 + "/8/8/8/8/K6k w 0 1";
    bool ok[2];
    // The loop value doubles as the index, so ok[0] is the answer with the tower touched and ok[1]
    // the one with it untouched.
    for (bool towerUntouched : {false, true}) {
      // Puts the global piece values into the state an earlier search could have left, before a
      // new Position reads the same text.
      updateVariablePieceValues(towerUntouched);
      Position pos;
      ok[towerUntouched] = pos.set(fen, nullptr);
    }
    EXPECT_EQ(ok[0], ok[1]) << fen;
    // Both results are equal by the check above, so either can be counted. The two totals prove
    // that the sweep from 0 to 8 warriors really crosses the bound; were it all on one side, the
    // comparison would show nothing.
    ++(ok[0] ? accepted : refused);
  }
  // The values are global, so they are set back to the touched-tower state rather than left as the
  // loop ended.
  updateVariablePieceValues(false);
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

// With bondsmen_leaders on, a lone F is enough of a leader for white; with it off the same text
// has no white vorn. An F does not count towards the two-vorn limit, so K between two F is
// accepted.
TEST_F(PositionFen, BondsmenAsLeaders) {
  Position pos;
  bool ok = false;
  EXPECT_EQ(set_noting(pos, "k7/8/8/8/8/8/8/F7 w 0 1", ok), "");
  EXPECT_TRUE(ok);
  bondsmen_leaders = 0;
  EXPECT_EQ(set_noting(pos, "k7/8/8/8/8/8/8/F7 w 0 1", ok), "No white vorn on board\n");
  EXPECT_FALSE(ok);
  bondsmen_leaders = 1;
  EXPECT_EQ(set_noting(pos, "k7/8/8/8/8/8/8/FKF5 w 0 1", ok), "");
  EXPECT_TRUE(ok);
}

TEST_F(PositionFen, FailedConsistencyCheckPrintsItsMessage) {
  Position pos;
  bool ok = true;
  // The switch makes the consistency check report into the notes. White is to move with a warrior
  // on b8 beside the black vorn on a8, so the black leader could be taken at once.
  debugVornCapture = true;
  const std::string out = set_noting(pos, "kW6/8/8/8/8/8/8/7K w 0 1", ok);
  // Cleared right after the one set-up that needs it, because the flag is global and would change
  // the notes of later set-ups.
  debugVornCapture = false;
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "BLACK leader capture error\n");
}

// A piece on an intact tower square cannot arise in play (a piece that
// enters one leaves the board), so such a set-up is refused.
TEST_F(PositionFen, PieceOnIntactTowerSquareIsRefused) {
  Position pos;
  bool ok = true;
  set_siege_mode(1);
  // The standard tower is d4, e4, d5 and e5, and just e4 is breached. The archer on e4 is
  // therefore allowed, while the N on d4 stands on an intact square; the next text drops the N and
  // passes.
  EXPECT_EQ(set_noting(pos, "k7/8/8/8/3NA3/8/8/7K w 0 1 e4 Breached { e4 }", ok), "?bad fen board setup\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(set_noting(pos, "k7/8/8/8/4A3/8/8/7K w 0 1 e4 Breached { e4 }", ok), "");
  EXPECT_TRUE(ok);
  set_siege_mode(2);
  // There is no tail, so both siege-2 towers are standard and intact, and the N on h6 stands on
  // one of white's tower squares.
  EXPECT_EQ(set_noting(pos, "f7/8/7N/8/8/8/8/7F w 0 1", ok), "?bad fen board setup\n");
  EXPECT_FALSE(ok);
}

// One Position is set up again and again, so each text also checks that nothing of the tail before
// it remains.
TEST_F(PositionFen, Siege1Tails) {
  set_siege_mode(1);
  const std::string board = "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1";
  Position pos;
  // A reference into pos, so it shows the settings of the latest set-up and needs no refresh.
  const SiegeSettings& settings = pos.siege_settings();
  bool ok = false;

  EXPECT_EQ(set_noting(pos, board + " d4", ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(pos.siege1_captive_square(), SQ_D4);
  EXPECT_EQ(pos.siege1_last_captive_square(), SQ_D4);
  EXPECT_EQ(pos.siege1_tower_bb(), SIEGE1_TOWER_DEFAULT_BB);

  EXPECT_EQ(set_noting(pos, board + " - Tower { d4 e4 } Breached { e4 }", ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(pos.siege1_captive_square(), NO_SQUARE);
  // A breached square moves from the intact tower to the pick-up set, while siege1TowerStartBB
  // keeps both: d4 is intact, e4 is open, and the start set is d4 and e4.
  EXPECT_EQ(pos.siege1_tower_bb(), square_bb(SQ_D4));
  EXPECT_EQ(pos.siege1_tower_pickup_bb(), square_bb(SQ_E4));
  EXPECT_EQ(settings.siege1TowerStartBB, square_bb(SQ_D4) | square_bb(SQ_E4));

  // Nothing after a complete black win-square group is read
  EXPECT_EQ(set_noting(pos,
                       board + " - Tower { c3 } WinSquaresWhite { b1 A2 } WinSquaresBlack { h8 } Tower { e5 }", ok),
            "");
  // Upper and lower case squares are both read, as A2 shows, and the second Tower group with e5
  // has no effect because it follows the black win squares.
  ASSERT_TRUE(ok);
  EXPECT_EQ(pos.siege1_tower_bb(), square_bb(SQ_C3));
  EXPECT_EQ(settings.siege1WinBB[WHITE], square_bb(SQ_B1) | square_bb(SQ_A2));
  EXPECT_EQ(settings.siege1NWinBBSquares[WHITE], 2);
  EXPECT_EQ(settings.siege1WinSquare[WHITE], SQ_B1);
  EXPECT_EQ(settings.siege1WinSquare[BLACK], SQ_H8);

  // An empty win set leaves the standard square, and the list goes on
  EXPECT_EQ(set_noting(pos, board + " - Tower { c3 } WinSquaresWhite { } WinSquaresBlack { h8 }", ok), "");
  ASSERT_TRUE(ok);
  // The fallback fills all three fields together: the set, its count of 1 and the single square.
  // Code that changes one of them must keep the others in step.
  EXPECT_EQ(settings.siege1WinBB[WHITE], square_bb(SQ_A4));
  EXPECT_EQ(settings.siege1NWinBBSquares[WHITE], 1);
  EXPECT_EQ(settings.siege1WinSquare[WHITE], SQ_A4);
  EXPECT_EQ(settings.siege1WinBB[BLACK], square_bb(SQ_H8));

  // Every set-up starts again from the standard tower and win squares
  EXPECT_EQ(set_noting(pos, board + " e7 startpos moves a2a3", ok), "");
  ASSERT_TRUE(ok);
  // "startpos" ends the FEN, so the moves behind it are not taken for options, and the c3 tower
  // and h8 win square of the text before are gone.
  EXPECT_EQ(pos.siege1_captive_square(), SQ_E7);
  EXPECT_EQ(pos.siege1_tower_bb(), SIEGE1_TOWER_DEFAULT_BB);
  EXPECT_EQ(settings.siege1WinBB[WHITE], square_bb(SQ_A4));
  EXPECT_EQ(settings.siege1WinSquare[BLACK], SQ_H5);

  // Here the word stands where the captive's square belongs, and it is read as no captive rather
  // than as a bad square.
  EXPECT_EQ(set_noting(pos, board + " startpos", ok), "");
  EXPECT_EQ(pos.siege1_captive_square(), NO_SQUARE);

  // Without counters the word still ends the FEN fields
  EXPECT_EQ(set_noting(pos, "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w startpos moves a2a3", ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(pos.siege1_captive_square(), NO_SQUARE);
  EXPECT_EQ(pos.start_ply(), 0);
}

// A group takes effect whole or not at all: "{ d4 z9 }" leaves the standard tower although d4 was
// readable. Groups completed before the error stay, so "Tower { d4 } Foo Tower { e4 }" keeps d4
// and never gets to e4.
TEST_F(PositionFen, Siege1OptionErrorsEndTheListButSetupContinues) {
  set_siege_mode(1);
  const std::string board = "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 - ";
  struct Case {
    const char* tail;
    const char* message;
    // Intact tower after the set-up, which tells whether the group before the error was kept.
    Bitboard tower;
  };
  const Bitboard d4 = 1ULL << SQ_D4;
  const Case cases[] = {
      {"Foo { d4 }", "Unknown fen option 'Foo'\n", SIEGE1_TOWER_DEFAULT_BB},
      {"Tower d4 }", "Error: fen missing '{' after Tower\n", SIEGE1_TOWER_DEFAULT_BB},
      {"Tower { d4 z9 }", "Error: illegal square 'z9' in fen option list for Tower\n", SIEGE1_TOWER_DEFAULT_BB},
      {"Tower { d4e4 }", "Error: illegal square 'd4e4' in fen option list for Tower\n", SIEGE1_TOWER_DEFAULT_BB},
      {"Tower { d4", "Error: illegal square '' in fen option list for Tower\n", SIEGE1_TOWER_DEFAULT_BB},
      {"Tower { d4 } Breached", "Error: fen missing '{' after Breached\n", d4},
      {"Tower { d4 } Foo Tower { e4 }", "Unknown fen option 'Foo'\n", d4},
      {"Tower { d4 }", "", d4},
      {"Tower { D4 } ", "", d4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Position pos;
    bool ok = false;
    EXPECT_EQ(set_noting(pos, board + c.tail, ok), c.message);
    // An option error goes into the notes but does not fail set(), so callers that care about the
    // tail must look at the notes as well as the result.
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos.siege1_tower_bb(), c.tower);
  }
}

// The tail holds four fields before the options: white's captive square, white's alive flag, then
// the same pair for black. A '-' with 1 is a captive that is alive but has no square, and 0 marks
// it as gone.
TEST_F(PositionFen, Siege2Tails) {
  set_siege_mode(2);
  const std::string board = "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1";
  Position pos;
  const SiegeSettings& settings = pos.siege_settings();
  bool ok = false;

  EXPECT_EQ(set_noting(pos, board + " - 1 - 0", ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(pos.siege2_captive_square(WHITE), NO_SQUARE);
  EXPECT_EQ(pos.siege2_captive_square(BLACK), NO_SQUARE);
  EXPECT_TRUE(pos.siege2_captive_alive(WHITE));
  EXPECT_FALSE(pos.siege2_captive_alive(BLACK));
  // The writer puts out the whole tail with its own spacing, upper-case squares and the standard
  // sets spelled out, so the text differs from the one read though the position is the same.
  EXPECT_EQ(pos.fen(), board +
                           " -  1  -  0 TowerWhite { H5 H6  } BreachedWhite {  } TowerBlack { A3 A4  } "
                           "BreachedBlack {  } DropoffSquaresWhite { A1  } DropoffSquaresBlack { H8  } ");

  EXPECT_EQ(set_noting(pos,
                       board + " h5 1 a4 1 BreachedWhite { h5 } BreachedBlack { a4 b4 } "
                               "DropoffSquaresWhite { b1 c1 } DropoffSquaresBlack { g8 } TowerWhite { g1 }",
                       ok),
            "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(pos.siege2_captive_square(WHITE), SQ_H5);
  EXPECT_EQ(pos.siege2_captive_square(BLACK), SQ_A4);
  // Despite its name this getter returns the squares still intact. BreachedWhite takes h5 out of
  // the standard h5 and h6 and leaves h6, while settings.siege2TowerStartBB below still holds
  // both.
  EXPECT_EQ(pos.siege2_tower_start_bb(WHITE), square_bb(SQ_H6));
  EXPECT_EQ(pos.siege2_tower_pickup_bb(WHITE), square_bb(SQ_H5));
  EXPECT_EQ(pos.siege2_tower_start_bb(BLACK), square_bb(SQ_A3));
  EXPECT_EQ(pos.siege2_tower_pickup_bb(BLACK), square_bb(SQ_A4));  // b4 is no tower square
  // Siege 2 keeps its drop-off squares in the siege1 win-square fields, so a change to those
  // fields affects both games.
  EXPECT_EQ(settings.siege1WinBB[WHITE], square_bb(SQ_B1) | square_bb(SQ_C1));
  EXPECT_EQ(settings.siege1WinSquare[BLACK], SQ_G8);
  // TowerWhite { g1 } came after the black drop-off group, which ends the list, so the standard
  // tower remains.
  EXPECT_EQ(settings.siege2TowerStartBB[WHITE], SIEGE2_TOWER_DEFAULT_BB[WHITE]);

  // An empty drop-off set leaves the standard square, and the list goes on
  EXPECT_EQ(set_noting(pos, board + " - 1 - 1 DropoffSquaresWhite { } DropoffSquaresBlack { g8 }", ok), "");
  ASSERT_TRUE(ok);
  EXPECT_EQ(settings.siege1WinBB[WHITE], square_bb(SQ_A1));
  EXPECT_EQ(settings.siege1WinSquare[WHITE], SQ_A1);
  EXPECT_EQ(settings.siege1WinBB[BLACK], square_bb(SQ_G8));
}

// A field missing at the end takes its default, no square or alive. If a failed read left the last
// token in place, " a1" would put black's captive on a1 too. "startpos" stops the fields the same
// way, wherever it appears among them.
TEST_F(PositionFen, Siege2ShortTailsNeverRepeatAToken) {
  set_siege_mode(2);
  const std::string board = "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1";
  struct Case {
    const char* tail;
    Square white, black;
    bool whiteAlive, blackAlive;
  };
  // clang-format off
  const Case cases[] = {
      {"", NO_SQUARE, NO_SQUARE, true, true},
      {" a1", SQ_A1, NO_SQUARE, true, true},
      {" a1 0", SQ_A1, NO_SQUARE, false, true},
      {" a1 0 b2", SQ_A1, SQ_B2, false, true},
      {" a1 0 b2 0", SQ_A1, SQ_B2, false, false},
      {" a1 startpos moves", SQ_A1, NO_SQUARE, true, true},
      {" a1 1 b2 startpos", SQ_A1, SQ_B2, true, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Position pos;
    bool ok = false;
    EXPECT_EQ(set_noting(pos, board + c.tail, ok), "");
    ASSERT_TRUE(ok);
    EXPECT_EQ(pos.siege2_captive_square(WHITE), c.white);
    EXPECT_EQ(pos.siege2_captive_square(BLACK), c.black);
    EXPECT_EQ(pos.siege2_captive_alive(WHITE), c.whiteAlive);
    EXPECT_EQ(pos.siege2_captive_alive(BLACK), c.blackAlive);
  }
}

// The text given need not match what fen() writes, but the written text must read without notes
// and be written the same again. For "b 12 40" the ply is 2 * 39 + 1 = 79 on both sides.
TEST_F(PositionFen, WrittenPositionReadsBackToItself) {
  struct Case {
    const char* fen;
    int siegeMode;
  };
  const Case cases[] = {
      {"wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1", 0},
      {"k7/8/2agN3/8/3I4/8/1S6/7F b 12 40", 0},
      {"wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1", 1},
      {"wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW b 5 30 c3", 1},
      {"wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 e4 Tower { d4 e4 d5 e5 } Breached { e4 }", 1},
      {"7k/8/8/8/f7/8/8/K7 w 0 1 - Tower { c4 } WinSquaresWhite { h1 } WinSquaresBlack { h2 }", 1},
      // The standard tower with squares of its own elsewhere
      {"k7/8/8/8/1W6/8/8/7K w 0 1 b4 WinSquaresWhite { h1 } WinSquaresBlack { h8 }", 1},
      {"k7/8/8/8/8/8/8/6K1 w 0 1 - WinSquaresWhite { a4 b4 }", 1},
      {"k7/8/8/8/8/8/8/6K1 b 0 1 - Tower { d4 e4 d5 e5 h1 } Breached { h1 }", 1},
      {"wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1", 2},
      {"4f3/8/8/8/8/8/7a/W5F1 w 0 1 a1 1 - 1", 2},
      {"4f3/8/8/8/8/8/7a/W5F1 b 3 9 - 0 a3 1 BreachedBlack { a3 } DropoffSquaresWhite { b1 }", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    set_siege_mode(c.siegeMode);
    // A second object is used so that nothing can carry over from pos except through the written
    // text.
    Position pos, again;
    ASSERT_TRUE(pos.set(c.fen, nullptr));
    const std::string written = pos.fen();
    bool ok = false;
    EXPECT_EQ(set_noting(again, written, ok), "");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(again.siege_settings() == pos.siege_settings());
    EXPECT_EQ(again.fen(), written);
    // Equal keys catch differences in hashed state that a comparison of the texts would miss.
    EXPECT_EQ(again.key(), pos.key());
    EXPECT_EQ(again.start_ply(), pos.start_ply());
    EXPECT_EQ(again.state()->halfmoveClock, pos.state()->halfmoveClock);
    EXPECT_EQ(again.siege1_captive_square(), pos.siege1_captive_square());
    EXPECT_EQ(again.siege1_tower_bb(), pos.siege1_tower_bb());
    EXPECT_EQ(again.siege1_tower_pickup_bb(), pos.siege1_tower_pickup_bb());
    for (Color col : {WHITE, BLACK}) {
      EXPECT_EQ(again.siege2_captive_square(col), pos.siege2_captive_square(col));
      EXPECT_EQ(again.siege2_captive_alive(col), pos.siege2_captive_alive(col));
      EXPECT_EQ(again.siege2_tower_start_bb(col), pos.siege2_tower_start_bb(col));
      EXPECT_EQ(again.siege2_tower_pickup_bb(col), pos.siege2_tower_pickup_bb(col));
    }
  }
}

// With the standard tower, a captive on the tower square d5 is left out of the text, and one on h3
// is written as a bare square. As soon as the tower is breached, the full groups are written, with
// D5 listed under Tower as well as Breached.
TEST_F(PositionFen, Siege1WriterOmitsTheStandardTail) {
  set_siege_mode(1);
  Position pos;
  const std::string start = "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1";
  ASSERT_TRUE(pos.set(start + " d5", nullptr));
  EXPECT_EQ(pos.fen(), start);
  ASSERT_TRUE(pos.set(start + " h3", nullptr));
  EXPECT_EQ(pos.fen(), start + " h3 ");
  ASSERT_TRUE(pos.set(start + " - Breached { d5 }", nullptr));
  EXPECT_EQ(pos.fen(), start +
                           " - Tower { D4 E4 D5 E5  } Breached { D5  } WinSquaresWhite { A4  } "
                           "WinSquaresBlack { H5  } ");
}

// The tower and win squares a text sets up are the position's own: setting
// another position up, with squares of its own or with a text that is
// refused, leaves the first one the same game.
TEST_F(PositionFen, SettingUpOnePositionLeavesAnothersSiegeSettings) {
  struct Case {
    int siegeMode;
    const char* game;
    const char* other;
    bool otherAccepted;
  };
  const char* customSiege1 = "k7/8/8/8/1W6/8/8/7K w 0 1 b4 WinSquaresWhite { h1 } WinSquaresBlack { h8 }";
  const char* customSiege2 = "4f3/8/8/8/8/8/7a/W5F1 b 3 9 - 0 a3 1 BreachedBlack { a3 } DropoffSquaresWhite { b1 }";
  const char* startSiege2 = "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1";
  const Case cases[] = {
      {1, "k7/8/8/8/8/4M3/8/7K w 0 1",
       "k7/8/8/8/8/8/8/6K1 w 0 1 - Tower { c3 } WinSquaresWhite { b1 } WinSquaresBlack { b8 }", true},
      {1, customSiege1, "k7/8/8/8/8/8/8/6K1 w 0 1", true},
      // A piece on a tower square of its own tail
      {1, "k7/8/8/8/8/4M3/8/7K w 0 1", "k7/8/8/8/8/8/8/K6N w 0 1 - Tower { h1 }", false},
      {1, customSiege1,
       "k7/8/8/8/8/8/8/K6N w 0 1 - Tower { h1 } Breached { } WinSquaresWhite { c1 } WinSquaresBlack { c8 }", false},
      {2, customSiege2, startSiege2, true},
      {2, startSiege2,
       "k7/8/8/8/8/8/8/K7 w 0 1 - 1 - 1 TowerWhite { c3 } TowerBlack { f6 } DropoffSquaresWhite { b2 } "
       "DropoffSquaresBlack { g7 }",
       true},
      {2, customSiege2,
       "k7/8/8/8/8/8/8/K6N w 0 1 - 1 - 1 TowerWhite { h1 } DropoffSquaresWhite { c1 } DropoffSquaresBlack { c8 }",
       false},
      {2, startSiege2, "k7/8/8/8/8/8/8/K7 w 0 1 - 1 - 1 TowerBlack { a8 } DropoffSquaresBlack { c8 }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    set_siege_mode(c.siegeMode);
    Position game, other;
    ASSERT_TRUE(game.set(c.game, nullptr));
    // A copy, unlike the references in the other tests: a reference would follow any change to
    // game and the comparison below would compare it with itself.
    const SiegeSettings settings = game.siege_settings();
    const std::string fen = game.fen();
    // The move count and siege score are taken before the other set-up and worked out again after
    // it, so they reveal shared data that the settings and text checks would not.
    const size_t moves = MoveList<LEGAL>(game).size();
    const Score siegeScore = game.compute_psq_siege_score();
    // Starts as the opposite of the expected result, so the check cannot pass on a value that was
    // never assigned.
    bool ok = !c.otherAccepted;
    set_noting(other, c.other, ok);
    ASSERT_EQ(ok, c.otherAccepted);
    if (ok) {
      // If both positions had the same settings, leaving the first one unchanged would prove
      // nothing.
      EXPECT_FALSE(other.siege_settings() == settings);
    }
    EXPECT_TRUE(game.siege_settings() == settings);
    EXPECT_EQ(game.fen(), fen);
    EXPECT_EQ(MoveList<LEGAL>(game).size(), moves);
    EXPECT_EQ(game.compute_psq_siege_score(), siegeScore);
  }
  // An accepted text sets them all: a standard one, the standard squares.
  set_siege_mode(1);
  Position pos;
  ASSERT_TRUE(
      pos.set("k7/8/8/8/8/8/8/6K1 w 0 1 - Tower { c3 } WinSquaresWhite { b1 } WinSquaresBlack { b8 }", nullptr));
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/6K1 w 0 1", nullptr));
  const SiegeSettings& settings = pos.siege_settings();
  EXPECT_EQ(settings.siege1TowerStartBB, SIEGE1_TOWER_DEFAULT_BB);
  EXPECT_EQ(settings.siege1WinBB[WHITE], square_bb(SQ_A4));
  EXPECT_EQ(settings.siege1WinBB[BLACK], square_bb(SQ_H5));
  EXPECT_EQ(settings.siege1NWinBBSquares[WHITE], 1);
}

TEST_F(PositionFen, SquareTextHelpers) {
  EXPECT_EQ(Position::getSquaresAsString(0), "");
  // Squares come out in board order, not in the order they were combined, in upper case and each
  // with a blank after it.
  EXPECT_EQ(Position::getSquaresAsString(square_bb(SQ_E4) | square_bb(SQ_D4) | square_bb(SQ_H8)), "D4 E4 H8 ");
  std::istringstream ss("{ a1 H8 } rest");
  Bitboard b = 0;
  std::string notes;
  EXPECT_TRUE(Position::getSquaresFromString(ss, "X", b, notes));
  EXPECT_EQ(b, square_bb(SQ_A1) | square_bb(SQ_H8));
  EXPECT_EQ(notes, "");
  std::istringstream bad("{ a1 x }");
  // Any non-zero start value serves; it shows that a group failing at 'x' does not store the a1
  // already read.
  Bitboard untouched = 7;
  EXPECT_FALSE(Position::getSquaresFromString(bad, "X", untouched, notes));
  EXPECT_EQ(untouched, 7u);
  // The board is what comes before the first blank, or the whole text when there is none.
  EXPECT_EQ(extractFenBoard("8/8/k7 w 0 1"), "8/8/k7");
  EXPECT_EQ(extractFenBoard("8/8/k7"), "8/8/k7");
}

// ---------------------------------------------------------------------------
// Fuzzing

// clang-format off
const char* const kStartFens[] = {
    "wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1",
    "wfwwa3/wksma3/wn6/aa6/6AA/6NW/3AMSKW/3AWWFW w 0 1",
    "wfwwa3/wksha3/wn6/aa6/6AA/6NW/3AHSKW/3AWWFW w 0 1",
    "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1",
    "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1",
};

// Tails of both siege games are used in all three modes, so the reader also meets options that do
// not belong to its mode. next() draws from this list with a fixed below(7), so a new entry needs
// that number changed too. The brackets mark two adjacent literals as one entry.
const char* const kTails[] = {
    "",
    " d4",
    " - Tower { d4 e4 } Breached { e4 }",
    " e7 Tower { c3 d3 } Breached { } WinSquaresWhite { a1 b1 } WinSquaresBlack { h8 }",
    " - 1 - 0",
    (" a1 1 - 1 TowerWhite { h5 h6 } BreachedWhite { h5 } TowerBlack { a3 a4 } BreachedBlack { } "
     "DropoffSquaresWhite { a1 } DropoffSquaresBlack { h8 }"),
    " startpos moves a2a3",
};

// Option names of both games, stray punctuation and numbers at and beyond the limits of a 32-bit
// int. The list is sized with std::size, so entries can be added freely.
const char* const kTokens[] = {"{", "}", "-", "0", "1", "w", "b", "/", "9", "startpos", "Tower", "Breached",
                               "WinSquaresWhite", "WinSquaresBlack", "TowerWhite", "TowerBlack", "BreachedWhite",
                               "BreachedBlack", "DropoffSquaresWhite", "DropoffSquaresBlack", "d4", "H8", "z9",
                               "99999999999999999999", "-2147483648", "2147483647", "K", "k", "F", "f", "r", "q"};

// Beginnings of the note lines the fuzz test accepts; what follows, such as a rank or a square,
// varies. A new or reworded message in the reader has to be entered here, or the fuzz test fails
// on it.
const char* const kKnownMessages[] = {
    "Too many squares specified on rank ", "? illegal board configuration, encountered '",
    "Too many ranks on board, maximum 8 rows on board", "No white vorn on board", "No black vorn on board",
    "Two or more white vorns on board", "Two or more black vorns on board", "Unknown fen option '",
    "Error: fen missing '{' after ", "Error: illegal square '", "?bad fen board setup",
    "No white leader on the board", "No black leader on the board"};
// clang-format on

bool known_message_line(const std::string& line) {
  // rfind with position 0 tests just the start of the line, so a known message further along does
  // not count.
  for (const char* prefix : kKnownMessages)
    if (line.rfind(prefix, 0) == 0)
      return true;
  return false;
}

// Makes the fuzz texts. Its one piece of state is the generator, so every draw shifts the ones
// after it: adding or moving a call to below() changes all later texts for the same seed.
class FenMutator {
 public:
  explicit FenMutator(unsigned seed) : rng_(seed) {}

  // Gives a number from 0 to n - 1, so n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Bytes cover the full range, including NUL and line breaks; std::string keeps its own length,
  // so a NUL does not end the text.
  std::string random_bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += char(below(256));
    return s;
  }

  // A start FEN with a tail, mutated one to four times; now and then a
  // text of random bytes or a very long one instead.
  std::string next() {
    // Of 100 values, 0 to 4 give random bytes, 5 and 6 a very long text, and the other 93 a
    // mutated start FEN.
    const int kind = below(100);
    if (kind < 5)
      return random_bytes(below(200));
    if (kind < 7)
      return long_text();
    std::string s = std::string(kStartFens[below(5)]) + kTails[below(7)];
    for (int n = 1 + below(4); n > 0; --n)
      mutate(s);
    return s;
  }

 private:
  std::string long_text() {
    switch (below(4)) {
      case 0:
        return std::string(100000, '/');
      case 1:
        // None of these groups is closed, so the second "Tower" stands where a square or '}' is
        // due. The 11 characters repeated 9000 times make about 99,000.
        return std::string(kStartFens[3]) + " -" + repeat(" Tower { d4", 9000);
      case 2:
        // These groups are complete, so in siege 2 the option list can really run through
        // thousands of them; a reader that recursed for each group would go that deep.
        return std::string(kStartFens[4]) + " a1 1 b2 0" + repeat(" TowerWhite { h5 }", 6000);
      default:
        return random_bytes(100000);
    }
  }

  static std::string repeat(const std::string& part, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += part;
    return s;
  }

  void mutate(std::string& s) {
    // An index inside the text, or 0 when it is empty, which keeps below() from being called with
    // 0. The cases that write to s[pos] test for an empty text again; insert, substr and erase
    // accept position 0 there.
    const int pos = s.empty() ? 0 : below(int(s.size()));
    switch (below(7)) {
      case 0:  // byte flip
        if (!s.empty())
          s[pos] = char(s[pos] ^ (1 << below(8)));
        break;
      case 1:  // random byte
        if (!s.empty())
          s[pos] = char(below(256));
        break;
      case 2:  // truncation
        // Since pos is below the length, this cuts at least one character and may leave nothing
        // for the next mutation.
        s.resize(pos);
        break;
      case 3: {  // duplication of a piece of the text
        const int len = below(20) + 1;
        // substr and erase stop at the end of the text, so a length running past it is harmless.
        // The copy is a temporary, so inserting it into its own source is well defined.
        s.insert(pos, s.substr(pos, len));
        break;
      }
      case 4:  // a token of the dialect
        s.insert(pos, std::string(" ") + kTokens[below(int(std::size(kTokens)))] + " ");
        break;
      case 5:  // deletion
        s.erase(pos, below(10) + 1);
        break;
      default:  // a board character
        s.insert(pos, 1, "0123456789/KkFfJjIiSsAaWwHhMmGgNnPpBbRrQq "[below(43)]);
        break;
    }
  }

  std::mt19937 rng_;
};

// Runs outside the fixture, so it builds the tables and holds its own RuleGuard. A refused text
// must leave a known message; an accepted one must validate, and its written form must read back
// cleanly and be written the same. ASSERT stops at the first bad text and prints it.
TEST(FenFuzz, RandomAndMutatedTextsNeverBreakTheReader) {
  init_engine_tables();
  RuleGuard rules;
  // A constant seed, so a failing text turns up again on the next run. The one generator goes on
  // through the three modes, which gives each its own 4000 texts.
  FenMutator mutator(20240607u);
  int accepted = 0, rejected = 0;

  for (int mode = 0; mode <= 2; ++mode) {
    set_siege_mode(mode);
    for (int n = 0; n < 4000; ++n) {
      const std::string text = mutator.next();
      Position pos;
      bool ok = false;
      const std::string out = set_noting(pos, text, ok);

      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);)
        ASSERT_TRUE(known_message_line(line))
            << "mode " << mode << " text '" << text << "' printed '" << line << "'";
      // A refusal without a note is an error, but an accepted text may have notes, since option
      // errors do not fail set().
      if (!ok) {
        ASSERT_FALSE(out.empty()) << "mode " << mode << " text '" << text << "' rejected silently";
        ++rejected;
        continue;
      }
      ++accepted;
      ASSERT_TRUE(pos.pos_validate()) << text;
      // Compares the stored key with one computed afresh from the finished position.
      ASSERT_EQ(pos.key(), pos.compute_key()) << text;
      ASSERT_GE(pos.start_ply(), 0) << text;

      const std::string written = pos.fen();
      Position again;
      // The notes must be empty this time, even if the mutated text produced some: what the writer
      // puts out has to be free of option errors.
      const std::string out2 = set_noting(again, written, ok);
      ASSERT_TRUE(ok) << "mode " << mode << " text '" << text << "' wrote '" << written << "'";
      ASSERT_EQ(out2, "") << written;
      ASSERT_EQ(again.fen(), written) << "mode " << mode << " text '" << text << "'";
    }
  }
  // Both outcomes must be well represented, or the mutations miss the reader
  EXPECT_GT(accepted, 1000);
  // Both limits are out of 12,000 texts in total.
  EXPECT_GT(rejected, 1000);
}

}  // namespace
