// The game-text helpers and the bookkeeping the position parser leaves for
// the console's move list, which no command prints yet.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "position.h"
#include "test_setup.h"
#include "uci.h"

namespace {

TEST(GameText, InitializeAndFixup) {
  std::string text = "left over";
  EXPECT_FALSE(initializeFEN(text, ""));
  EXPECT_EQ("", text);

  ASSERT_TRUE(initializeFEN(text, "8/1k6/8/8/8/8/8/6K1 w 0 1"));
  EXPECT_EQ("fen 8/1k6/8/8/8/8/8/6K1 w 0 1 startpos moves ", text);
  // A text that already holds its move list is not extended twice.
  EXPECT_EQ(text, fixupFenWithStartPosMoves(text));
  EXPECT_EQ("fen x startpos moves a1a2", fixupFenWithStartPosMoves("fen x startpos moves a1a2"));
}

// Sets pos from a "position" command line (without the word "position").
bool parse(Position& pos, const std::string& line) {
  std::istringstream is(line);
  CoutCapture quiet;
  return set_position(pos, is);
}

TEST(SetPosition, MoveWordsAndCountOfMovesMade) {
  init_engine_tables();
  Position pos;
  ASSERT_TRUE(parse(pos, "fen 8/1k6/8/8/8/8/8/6K1 w 0 1 moves g1h1 b7a7 h1g1"));
  EXPECT_EQ(3, NTempMoves);
  EXPECT_EQ(3, rix_last);
  EXPECT_EQ(" g1h1", tempMoveList[0]);
  EXPECT_EQ(" h1g1", tempMoveList[2]);
  EXPECT_EQ(BLACK, pos.side_to_move());
  EXPECT_EQ(pos.compute_key(), pos.key());
}

TEST(SetPosition, IllegalMoveKeepsTheMovesBeforeIt) {
  init_engine_tables();
  Position pos;
  // The black vorn cannot reach a1: the white move before it stays made,
  // and the offending word is in the word list although it was not made.
  EXPECT_FALSE(parse(pos, "fen 8/1k6/8/8/8/8/8/6K1 w 0 1 moves g1h1 b7a1"));
  EXPECT_EQ(BLACK, pos.side_to_move());
  EXPECT_EQ(" b7a1", tempMoveList[1]);
  EXPECT_TRUE(pos.piece_on(SQ_H1) != NO_PIECE);
}

TEST(SetPosition, RejectedFenLeavesThePositionAsItWas) {
  init_engine_tables();
  Position pos;
  ASSERT_TRUE(parse(pos, "fen 8/1k6/8/8/8/8/8/6K1 b 0 1"));
  const Key before = pos.key();
  EXPECT_FALSE(parse(pos, "fen 9/8 w 0 1 moves g1h1"));
  EXPECT_FALSE(parse(pos, "fen 8/8/8/8/8/8/8/8 w 0 1"));
  EXPECT_FALSE(parse(pos, "nonsense"));
  EXPECT_EQ(before, pos.key());
  EXPECT_EQ(BLACK, pos.side_to_move());
}

TEST(SetPosition, WordListStopsAtItsCapacityButTheGameGoesOn) {
  init_engine_tables();
  std::string line = "fen 8/1k6/8/8/8/8/8/6K1 w 0 1 moves";
  const int cycles = MAX_SETUP_MOVE_WORDS / 4 + 10;
  for (int i = 0; i < cycles; ++i)
    line += " g1h1 b7a7 h1g1 a7b7";
  Position pos;
  ASSERT_TRUE(parse(pos, line));
  EXPECT_EQ(4 * cycles, NTempMoves);
  EXPECT_EQ(" a7b7", tempMoveList[MAX_SETUP_MOVE_WORDS - 1]);
  EXPECT_EQ(WHITE, pos.side_to_move());
}

}  // namespace
