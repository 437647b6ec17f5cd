// The board display: the exact grid and status text, the glyphs and tower
// marks, the move line, the check text and the optional FEN and legal-move
// lines, and the small move and siege printers.
#include <gtest/gtest.h>

#include <string>

#include "message_level.h"
#include "movegen.h"
#include "notation.h"
#include "position.h"
#include "test_setup.h"
#include "uci.h"

namespace {

// Fixture that pins the display text character by character, so a change of one blank or line
// break in the printer fails a test. A test builds its position with setUp, asks pretty for the
// text, then compares it whole or takes it apart with cell and tail. The siege mode and the
// message level are globals that the display depends on, so the two guard members hold them for
// the length of one test. The printers that write to standard output are read through a
// CoutCapture, which has to exist before the call.
class DisplayTest : public ::testing::Test {
 protected:
  // The framework runs this hook before each test; setUp below differs only in case and is called
  // by the tests themselves.
  void SetUp() override { init_engine_tables(); }

  // Sets the position up in the given siege mode (0 for none).
  Position setUp(int mode, const char* fen) {
    // Both flags are written each time, so a mode left by an earlier call cannot stay on beside
    // the new one, and mode 0 clears both.
    do_siege1 = mode == 1;
    do_siege2 = mode == 2;
    Position pos;
    EXPECT_TRUE(pos.set(fen, nullptr)) << fen;
    return pos;
  }

  // The three characters of the cell of s in a displayed board.
  static std::string cell(const std::string& text, Square s) {
    // The grid is searched for because a move line may stand before it, which would shift any
    // offset counted from the start of the text.
    const size_t grid = text.find("\n +---");
    EXPECT_NE(grid, std::string::npos);
    // Each text line takes 35 characters with its line break, so a rank and its border take 70.
    // Rank 1 starts at 35 + 7 * 70 = 525, and its first cell follows the break, the digit and the
    // bar, at 528. For d4 the offset is 528 + 12 - 210 = 330.
    return text.substr(grid + 528 + 4 * file_of(s) - 70 * rank_of(s), 3);
  }

  // The text after the file line: the status line and what follows.
  static std::string tail(const std::string& text) {
    // The line break at the end belongs to the searched text, so the result starts right at the
    // side to move.
    const std::string files = "\n---a---b---c---d---e---f---g---h--\n";
    const size_t at = text.find(files);
    EXPECT_NE(at, std::string::npos);
    return text.substr(at + files.size());
  }

  // Tests write the rule and level globals directly; these members put the old values back when
  // the fixture is destroyed.
  RuleGuard rules_;
  // Level 0 leaves the FEN and legal-move bits off, so a test that wants those lines has to switch
  // them on.
  ValueGuard<int> level_{MessageLevel, 0};
};

class DisplayBoard : public DisplayTest {};
class DisplaySiege1 : public DisplayTest {};
class DisplaySiege2 : public DisplayTest {};

const char* const RescueGeneralStart = "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 -";

TEST_F(DisplaySiege1, StartPositionIsExact) {
  const Position pos = setUp(1, RescueGeneralStart);
  // Empty cells get their dot by file (b, d, f, h), not in a chequered pattern, and the four #
  // cells are the intact tower d4, e4, d5, e5.
  const std::string expected =
      "\n +---+---+---+---+---+---+---+---+"
      "\n8| w | f | w | m+| a | . |   | . |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n7| w | k | s | w | a | . |   | . |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n6| w | n |   | . |   | . |   | . |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n5| a | a |   | # | # | . |   | . |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n4|   | . |   | # | # | . | A | A |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n3|   | . |   | . |   | . | N | W |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n2|   | . |   | A | W | S | K | W |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n1|   | . |   | A | M+| W | F | W |"
      "\n +---+---+---+---+---+---+---+---+"
      "\n---a---b---c---d---e---f---g---h--"
      "\nWHITE to move, captive square: -, last square: -, state=0\n";
  EXPECT_EQ(pos.pretty(MOVE_NONE, false, false), expected);
  // Not in check and the legal-move bit is off: no move line either.
  EXPECT_EQ(pos.pretty(MOVE_NONE, true, false), expected);
  // The last argument asks for the short form, which here differs only by the missing final line
  // break.
  EXPECT_EQ(pos.pretty(MOVE_NONE, false, true), expected.substr(0, expected.size() - 1));
}

TEST_F(DisplaySiege1, BreachedSquareIsEmptyUntilThePickup) {
  // The braces name the opened tower squares. With d4 open and nobody carrying the captive the
  // state is 1; an untouched tower gives 0 and a carried captive 2.
  const Position pos = setUp(1, "k7/8/8/8/8/8/8/7K w 0 1 - Breached { d4 }");
  const std::string text = pos.pretty(MOVE_NONE, false, false);
  EXPECT_EQ(cell(text, SQ_D4), " . ");
  for (Square s : {SQ_E4, SQ_D5, SQ_E5})
    EXPECT_EQ(cell(text, s), " # ");
  EXPECT_EQ(tail(text), "WHITE to move, captive square: -, last square: -, state=1\n");
  EXPECT_EQ(pos.siege1StateNumber(), 1);
}

TEST_F(DisplaySiege1, CarriedCaptiveIsMarkedAndGivesStateTwo) {
  // The single captive field fills both the captive square and the last square of the status line.
  const Position pos = setUp(1, "k7/8/8/8/8/3A4/8/7K w 0 1 d3 Breached { d4 }");
  const std::string text = pos.pretty(MOVE_NONE, false, false);
  EXPECT_EQ(cell(text, SQ_D3), "@A ");
  EXPECT_EQ(cell(text, SQ_D4), " . ");
  EXPECT_EQ(tail(text), "WHITE to move, captive square: D3, last square: D3, state=2\n");
}

// No set-up or move puts a piece on an intact tower square; the display
// still reports one if an inconsistent position ever reaches it.
TEST_F(DisplaySiege1, PieceOnAnIntactTowerSquareIsReported) {
  Position pos = setUp(1, "k7/8/8/8/8/8/8/7K w 0 1 -");
  // Placing the archer directly leaves the tower recorded as intact, which is the contradiction
  // the display has to report.
  pos.put_piece(piece_of(WHITE, ARCHER), SQ_D4);
  std::string text;
  {
    // The report goes to standard output and not into the returned text, so the two are checked
    // separately.
    CoutCapture out;
    text = pos.pretty(MOVE_NONE, false, false);
    EXPECT_EQ(out.str(), "?Piece on siege1 tower square =D4,piece=4\n");
  }
  EXPECT_EQ(cell(text, SQ_D4), " A ");
  EXPECT_EQ(cell(text, SQ_E4), " # ");
}

TEST_F(DisplaySiege1, EmptyCaptiveSquareOutsideTheTowerUnderTheDebugSwitch) {
  // The captive is recorded on d3 but no piece stands there. By default the recorded square alone
  // gives state 2; with the switch on, the missing carrier is reported and the state falls back to
  // 1.
  const Position pos = setUp(1, "k7/8/8/8/8/8/8/7K w 0 1 d3 Breached { d4 }");
  EXPECT_EQ(pos.siege1StateNumber(), 2);
  ValueGuard<bool> debug(debugSiegeChecks, true);
  CoutCapture out;
  EXPECT_EQ(pos.siege1StateNumber(), 1);
  EXPECT_EQ(out.str(), "Error: Siege1 captive not carried by piece, sq=D3\n");
}

TEST_F(DisplaySiege1, InfoPrintsTheBoardAndTheCaptiveState) {
  const Position pos = setUp(1, "k7/8/8/8/8/3A4/8/7K w 0 1 d3 Breached { d4 }");
  CoutCapture out;
  pos.displaySiege1Info();
  // The board text already ends in a line break, so the one added here leaves a blank line before
  // the captive state.
  EXPECT_EQ(out.str(), pos.pretty(MOVE_NONE, false, false) + "\ncaptiveSquare=D3, lastCaptiveSquare=D3, state=2\n");
}

TEST_F(DisplaySiege2, TowerMarksCaptivesAndStatus) {
  // In mode 2 the FEN ends with a square and an alive flag for White's captive, then the same pair
  // for Black's. The two towers and the two carriers have different marks: # and @ for White's
  // captive, * and & for Black's.
  const Position pos = setUp(2, "f7/8/8/8/8/1a6/1A6/7F w 0 1 b2 1 b3 1");
  const std::string text = pos.pretty(MOVE_NONE, false, false);
  // White's captive waits in the h-file tower, black's in the a-file one.
  EXPECT_EQ(cell(text, SQ_H5), " # ");
  EXPECT_EQ(cell(text, SQ_H6), " # ");
  EXPECT_EQ(cell(text, SQ_A3), " * ");
  EXPECT_EQ(cell(text, SQ_A4), " * ");
  EXPECT_EQ(cell(text, SQ_B2), "@A ");
  EXPECT_EQ(cell(text, SQ_B3), "&a ");
  EXPECT_EQ(tail(text),
            "WHITE to move, captive square (white): B2, last square (white): B2, captive alive (white): 1, "
            "captive square (black): B3, last square (black): B3, captive alive (black): 1\n");
}

TEST_F(DisplaySiege2, DeadCaptiveAndBreachedTowerSquare) {
  // White's captive is dead and has no square, yet its tower still shows h5 open and h6 intact.
  const Position pos = setUp(2, "f7/8/8/8/8/8/8/7F w 0 1 - 0 - 1 BreachedWhite { h5 }");
  const std::string text = pos.pretty(MOVE_NONE, false, true);
  EXPECT_EQ(cell(text, SQ_H5), " . ");
  EXPECT_EQ(cell(text, SQ_H6), " # ");
  EXPECT_EQ(tail(text),
            "WHITE to move, captive square (white): -, last square (white): -, captive alive (white): 0, "
            "captive square (black): -, last square (black): -, captive alive (black): 1");
}

struct GlyphCase {
  const char* fen;
  Square square;
  const char* glyph;
};

TEST_F(DisplayBoard, GlyphsOfEveryKind) {
  const GlyphCase cases[] = {
      {"J7/8/8/8/8/8/8/G6i w 0 1", SQ_A1, " M-"},  // magician1
      {"J7/8/8/8/8/8/8/G6i w 0 1", SQ_H1, "-ks"},  // black vorn sword
      {"8/8/8/8/8/8/8/I6j w 0 1", SQ_A1, "-KS"},
      {"8/8/8/8/8/8/8/I6j w 0 1", SQ_H1, " ka"},  // black vorn archer
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_A1, " M+"},
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_B1, " m+"},
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_C1, " S "},
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_D1, " s "},
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_E1, " N "},
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_F1, " . "},  // empty cell of the b-d-f-h kind
      {"k7/8/8/8/8/8/8/HhSsN2K w 0 1", SQ_G1, "   "},  // empty cell of the a-c-e-g kind
      {"k7/8/8/8/8/8/8/AWMFn2K w 0 1", SQ_A1, " A "},
      {"k7/8/8/8/8/8/8/AWMFn2K w 0 1", SQ_B1, " W "},
      {"k7/8/8/8/8/8/8/AWMFn2K w 0 1", SQ_C1, " M "},
      {"k7/8/8/8/8/8/8/AWMFn2K w 0 1", SQ_D1, " F "},
      {"k7/8/8/8/8/8/8/AWMFn2K w 0 1", SQ_H1, " K "},
      {"k7/8/8/8/8/8/8/AWMFn2K w 0 1", SQ_A8, " k "},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position pos = setUp(0, c.fen);
    EXPECT_EQ(cell(pos.pretty(), c.square), c.glyph);
    const bool empty = pos.is_empty(c.square);
    // An empty start square gives three blanks from move_piece whatever its file, while the grid
    // may show a dot: f1 is " . " in the grid but blank here. The move need not be legal, since
    // only the piece on the start square is asked for.
    EXPECT_EQ(pos.move_piece(make_move(c.square, SQ_D4)), empty ? "   " : c.glyph);
  }
}

TEST_F(DisplayBoard, StatusWithoutSiege) {
  const Position pos = setUp(0, "k7/8/8/8/8/8/8/7K b 0 1");
  const std::string status = pos.pretty(MOVE_NONE, false, true);
  EXPECT_EQ(tail(status), "BLACK to move");
  EXPECT_EQ(pos.pretty(MOVE_NONE, false, false), status + "\n");
}

TEST_F(DisplayBoard, MoveLineComesFirstWithDotsForBlack) {
  const Position black = setUp(0, "k7/8/8/8/8/8/8/7K b 0 1");
  const std::string text = black.pretty(make_move(SQ_A8, SQ_A7), false, false);
  // The 20 characters are 12 for the line break and "Move: ..Ka7", then 8 for the start of the
  // grid.
  EXPECT_EQ(text.substr(0, 20), "\nMove: ..Ka7\n +---+-");
  // The board shows the position the move starts from.
  EXPECT_EQ(cell(text, SQ_A8), " k ");

  const Position white = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  // The short form keeps the move line; it only cuts what follows the side to move.
  EXPECT_EQ(white.pretty(make_move(SQ_H1, SQ_H2), false, true).substr(0, 16), "\nMove: Kh2\n +---");
}

TEST_F(DisplayBoard, CheckTextAndTheForcedLegalMoveLine) {
  Position pos = setUp(0, "k7/8/8/8/8/8/1w6/K7 w 0 1");
  // The expectations below depend on the check, so the test stops here if the warrior on b2 does
  // not give one.
  ASSERT_TRUE(pos.checkers());
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, false, false)), "WHITE to move, [ b2 ] threatens [ a1 ]\n");
  // The check text belongs to the full display only.
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, false, true)), "WHITE to move");

  // In check the legal moves are listed even with the message bit off.
  std::string expected = "WHITE to move, [ b2 ] threatens [ a1 ]\nLegal moves: ";
  // The list is built in the generator's order with a blank after each move, the last one
  // included, and no line break follows it.
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    expected += move_to_san(pos, ms.move) + " ";
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, true, false)), expected);
}

TEST_F(DisplayBoard, MessageLevelAddsFenAndLegalMoves) {
  Position pos = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  MessageLevel = 0x10;
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, true, false)), "WHITE to move\nFen: " + pos.fen() + "\n");
  // The short form leaves out the FEN line although its bit is set.
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, true, true)), "WHITE to move");

  MessageLevel = 0x02;
  std::string moves = "Legal moves: ";
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    moves += move_to_san(pos, ms.move) + " ";
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, true, false)), "WHITE to move\n" + moves);
  // Outside check, the bit alone is not enough: the second argument must also ask for the extra
  // lines.
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, false, false)), "WHITE to move\n");

  // 0x12 joins the bits 0x10 and 0x02, and the FEN line comes before the moves.
  MessageLevel = 0x12;
  EXPECT_EQ(tail(pos.pretty(MOVE_NONE, true, false)), "WHITE to move\nFen: " + pos.fen() + "\n" + moves);
}

TEST_F(DisplayBoard, BoardOnlyAndMoveDescriptions) {
  const Position pos = setUp(0, "k7/8/8/8/5M2/3a4/2A5/7K w 0 1");
  {
    CoutCapture out;
    pos.displayBoardOnly();
    EXPECT_EQ(out.str(), pos.pretty(MOVE_NONE, false, false) + "\n");
  }
  // The text is the piece letter, the two squares, and = for a promotion or < for a demotion. The
  // letter is read from the board, so the empty e4 gives a blank, and the capture on d3 leaves no
  // sign.
  const struct {
    Move m;
    const char* text;
  } moves[] = {
      {make_move(SQ_C2, SQ_D3, PROMOTION), "AC2D3="},
      {make_move(SQ_F4, SQ_D3, DEMOTION), "MF4D3<"},
      {make_move(SQ_H1, SQ_H2), "KH1H2"},
      {make_move(SQ_E4, SQ_E5), " E4E5"},
  };
  for (const auto& c : moves) {
    // A new capture for each move keeps the earlier moves out of the compared text.
    CoutCapture out;
    pos.displayMove(c.m);
    EXPECT_EQ(out.str(), c.text);
  }
}

}  // namespace
