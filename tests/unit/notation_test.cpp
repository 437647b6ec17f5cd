// Move text, short form and score text: the fixed texts, the special-move
// letters and marks, disambiguation, reading moves back, and a round trip
// of every legal move over random games of every game type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "movegen.h"
#include "notation.h"
#include "piecevalues.h"
#include "position.h"
#include "rkiss.h"
#include "test_setup.h"

namespace {

class NotationTest : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }

  // Sets the position up in the given siege mode (0 for none).
  static Position setUp(int mode, const char* fen) {
    do_siege1 = mode == 1;
    do_siege2 = mode == 2;
    Position pos;
    EXPECT_TRUE(pos.set(fen, nullptr)) << fen;
    return pos;
  }

  // The legal move with these squares and this type, or MOVE_NONE.
  static Move legal(const Position& pos, Square from, Square to, MoveType mt) {
    for (const MoveStack& ms : MoveList<LEGAL>(pos))
      if (from_square(ms.move) == from && to_square(ms.move) == to && type_of(ms.move) == mt)
        return ms.move;
    return MOVE_NONE;
  }

  RuleGuard rules_;
};

class NotationSquare : public NotationTest {};
class NotationMoveText : public NotationTest {};
class NotationRead : public NotationTest {};
class NotationSan : public NotationTest {};
class NotationScore : public NotationTest {};
class NotationPv : public NotationTest {};
class NotationRoundTrip : public NotationTest {};

TEST_F(NotationSquare, ReadsFileAndRankOnly) {
  EXPECT_EQ(square_from_string("E2"), SQ_E2);
  EXPECT_EQ(square_from_string("h8"), SQ_H8);
  EXPECT_EQ(square_from_string("a1x"), SQ_A1);
  for (const char* bad : {"i1", "a9", "a", "", "1a", "a0"})
    EXPECT_EQ(square_from_string(bad), NO_SQUARE) << bad;
}

TEST_F(NotationMoveText, FixedTextsAndCaptureMark) {
  EXPECT_EQ(move_to_uci(MOVE_NULL, false), "0000");
  EXPECT_EQ(move_to_uci(MOVE_NONE, false), "(none)");

  const Position pos = setUp(0, "k7/8/8/8/8/a7/A7/7K w 0 1");
  const Move m = make_move(SQ_A2, SQ_A3);
  EXPECT_EQ(move_to_uci(m, false), "a2a3");
  EXPECT_EQ(move_to_uci(m, false, VORN_NOTATION, &pos, true), "a2xa3");
  EXPECT_EQ(move_to_uci(m, false, VORN_NOTATION, &pos, false), "a2a3");
  EXPECT_EQ(move_to_uci(m, false, VORN_NOTATION, nullptr, true), "a2a3");
  // An empty destination gets no mark.
  EXPECT_EQ(move_to_uci(make_move(SQ_A2, SQ_B3), false, VORN_NOTATION, &pos, true), "a2b3");
}

TEST_F(NotationMoveText, TypeLettersNeedThePositionAndTheGameForm) {
  // The magician lowers the warrior two squares away to an archer.
  const Position demote = setUp(0, "k7/8/8/8/3w1M2/8/8/7K w 0 1");
  const Move d = legal(demote, SQ_F4, SQ_D4, DEMOTION);
  ASSERT_NE(d, MOVE_NONE);
  EXPECT_EQ(move_to_uci(d, false, VORN_NOTATION, &demote, false), "f4d4a");
  EXPECT_EQ(move_to_uci(d, false, VORN_NOTATION, &demote, true), "f4xd4a");
  EXPECT_EQ(move_to_uci(d, false, VORN_NOTATION, nullptr, false), "f4d4");
  EXPECT_EQ(move_to_uci(d, false, 8, &demote, false), "f4d4");

  // An archer reaching the enemy base corner becomes a warrior.
  const Position promote = setUp(0, "7k/8/1A6/8/8/8/8/7K w 0 1");
  const Move p = legal(promote, SQ_B6, SQ_B7, PROMOTION);
  ASSERT_NE(p, MOVE_NONE);
  EXPECT_EQ(move_to_uci(p, false, VORN_NOTATION, &promote, false), "b6b7w");
  EXPECT_EQ(move_to_uci(p, false, 8, &promote, false), "b6b7");
  // Declined, it stays an archer and is written with the archer's letter.
  const Move declined = legal(promote, SQ_B6, SQ_B7, NORMAL);
  ASSERT_NE(declined, MOVE_NONE);
  EXPECT_EQ(move_to_uci(declined, false, VORN_NOTATION, &promote, false), "b6b7a");
  EXPECT_EQ(move_to_uci(declined, false, VORN_NOTATION, nullptr, false), "b6b7");
}

TEST_F(NotationMoveText, TowerBreachHasNoDemotedType) {
  const Position pos = setUp(1, "k7/8/8/8/5M2/8/8/7K w 0 1 -");
  const Move m = legal(pos, SQ_F4, SQ_E4, DEMOTION);
  ASSERT_NE(m, MOVE_NONE);
  // The type letter of "no type" is a blank.
  EXPECT_EQ(move_to_uci(m, false, VORN_NOTATION, &pos, false), "f4e4 ");
  EXPECT_EQ(translateSiegeDemotionType(pos, m), PieceType(12));
}

TEST_F(NotationMoveText, SiegeDemotionTypes) {
  const Position warrior = setUp(1, "k7/8/8/8/3w1M2/8/8/7K w 0 1 - Breached { d4 }");
  EXPECT_EQ(translateSiegeDemotionType(warrior, make_move(SQ_F4, SQ_D4, DEMOTION)), ARCHER);
  // Only siege mode 1 marks a breach.
  const Position plain = setUp(0, "k7/8/8/8/5M2/8/8/7K w 0 1");
  EXPECT_EQ(translateSiegeDemotionType(plain, make_move(SQ_F4, SQ_E4, DEMOTION)), NO_TYPE);
  const Position mode2 = setUp(2, "f7/8/8/5M2/8/8/8/7F w 0 1 - 1 - 1");
  EXPECT_EQ(translateSiegeDemotionType(mode2, make_move(SQ_F5, SQ_H5, DEMOTION)), NO_TYPE);
  // A breached square is no longer a tower square.
  const Position breached = setUp(1, "k7/8/8/8/5M2/8/8/7K w 0 1 - Breached { e4 }");
  EXPECT_EQ(translateSiegeDemotionType(breached, make_move(SQ_F4, SQ_E4, DEMOTION)), NO_TYPE);
}

TEST_F(NotationRead, FindsTheLegalMoveWithItsSiegeKind) {
  const Position pos = setUp(1, "k7/8/8/8/8/2A5/8/7K w 0 1 - Breached { d4 }");
  std::string text = "c3d4";
  EXPECT_EQ(move_from_uci(pos, text), make_move(SQ_C3, SQ_D4, NORMAL, CAPTIVE_PICKUP));
  EXPECT_EQ(text, "c3d4");

  text = "c3d4S";
  EXPECT_EQ(move_from_uci(pos, text), MOVE_NONE);
  EXPECT_EQ(text, "c3d4s");
  for (const char* bad : {"C3D4", "c3d5", "c3", "", "c3d4 ", "h1h1"}) {
    text = bad;
    EXPECT_EQ(move_from_uci(pos, text), MOVE_NONE) << bad;
  }
  text = std::string(5000, 'x');
  EXPECT_EQ(move_from_uci(pos, text), MOVE_NONE);
}

// What the engine writes for a move (bare squares; with the type letter, as
// in the game text; with the capture mark too, as in the hint) reads back
// to that move; a letter or mark the move would not get reads as nothing.
TEST_F(NotationRead, ReadsEveryFormTheEngineWrites) {
  const Position promote = setUp(0, "7k/8/1A6/8/8/8/8/7K w 0 1");
  const Position demote = setUp(0, "k7/8/8/8/3w1M2/8/8/7K w 0 1");
  const Position capture = setUp(0, "k7/8/8/8/8/a7/A7/7K w 0 1");
  const Move promotion = legal(promote, SQ_B6, SQ_B7, PROMOTION);
  const Move demotion = legal(demote, SQ_F4, SQ_D4, DEMOTION);
  const Move declined = legal(promote, SQ_B6, SQ_B7, NORMAL);
  // clang-format off
  const struct {
    const Position& pos;
    const char* text;
    Move expected;
  } cases[] = {
      {promote, "b6b7w", promotion},
      {promote, "b6b7W", promotion},
      {promote, "b6b7", promotion},  // the first legal move of the squares
      {promote, "b6b7a", declined},
      {promote, "b6b7A", declined},
      {promote, "b6xb7a", MOVE_NONE},
      {promote, "b6b7s", MOVE_NONE},
      {promote, "b6b7ww", MOVE_NONE},
      {promote, "b6c6w", MOVE_NONE},
      {promote, "b6xb7w", MOVE_NONE},
      {demote, "f4d4a", demotion},
      {demote, "f4xd4a", demotion},
      {demote, "f4xd4", MOVE_NONE},
      {demote, "f4d4w", MOVE_NONE},
      {capture, "a2xa3", make_move(SQ_A2, SQ_A3)},
      {capture, "a2xb3", MOVE_NONE},
      {capture, "a2a3x", MOVE_NONE},
  };
  // clang-format on
  ASSERT_NE(promotion, MOVE_NONE);
  ASSERT_NE(demotion, MOVE_NONE);
  ASSERT_NE(declined, MOVE_NONE);
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(move_from_uci(c.pos, text), c.expected) << c.text;
  }
}

TEST_F(NotationRead, QuickReadBuildsTheFlaggedMoveWithoutLegalityTest) {
  const Position pos = setUp(1, "k7/8/8/8/5M2/2A5/8/7K w 0 1 - Breached { d4 }");
  const struct {
    const char* text;
    Move expected;
  } cases[] = {
      {"c3d4", make_move(SQ_C3, SQ_D4, NORMAL, CAPTIVE_PICKUP)},
      {"C3d4 and more", make_move(SQ_C3, SQ_D4, NORMAL, CAPTIVE_PICKUP)},
      {"f4e4", make_move(SQ_F4, SQ_E4, DEMOTION)},
      // A breached square is no demotion target: the magician would walk
      // in and pick the captive up.
      {"f4d4", make_move(SQ_F4, SQ_D4, NORMAL, CAPTIVE_PICKUP)},
      // Not legal, but read all the same: the origin holds a piece.
      {"a8h1", make_move(SQ_A8, SQ_H1)},
      {"e5e6", MOVE_NONE},  // empty origin
      {"i1a2", MOVE_NONE},
      {"c3a9", MOVE_NONE},
      {"c3c9", MOVE_NONE},
  };
  CoutCapture out;
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(quick_move_from_uci(pos, text), c.expected) << c.text;
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(NotationRead, QuickReadInCheckGivesThePlainMoveIntoTheBase) {
  const struct {
    const char* rules;
    const char* text;
    Move expected;
  } cases[] = {
      // The sword's capture of the checker is a plain move, the leader's
      // move into the base a promotion.
      {"", "c6b7", make_move(SQ_C6, SQ_B7)},
      {"", "a6b7", make_move(SQ_A6, SQ_B7, PROMOTION)},
      // A capture promotion stays one.
      {"capturepromotions", "c6b7", make_move(SQ_C6, SQ_B7, PROMOTION)},
  };
  for (const auto& c : cases) {
    do_promotions = *c.rules != 0;
    Position pos = setUp(0, "2S4k/1a6/J1S5/8/8/8/8/8 w 0 1");
    std::string text = c.text;
    const Move m = quick_move_from_uci(pos, text);
    EXPECT_EQ(m, c.expected) << c.text << " " << c.rules;
    EXPECT_TRUE(MoveList<LEGAL>(pos).contains(m)) << c.text << " " << c.rules;
  }
  // Out of check the square pair means the promotion, declined by the
  // letter of the type the sword keeps; another letter is ignored.
  Position free = setUp(0, "7k/8/2S5/8/8/8/8/J7 w 0 1");
  for (const auto& [word, expected] :
       {std::pair{"c6b7", make_move(SQ_C6, SQ_B7, PROMOTION)},
        std::pair{"c6b7w", make_move(SQ_C6, SQ_B7, PROMOTION)}, std::pair{"c6b7s", make_move(SQ_C6, SQ_B7)},
        std::pair{"c6b7S", make_move(SQ_C6, SQ_B7)}, std::pair{"c6b7ss", make_move(SQ_C6, SQ_B7, PROMOTION)},
        std::pair{"c6b7a", make_move(SQ_C6, SQ_B7, PROMOTION)}}) {
    std::string text = word;
    EXPECT_EQ(quick_move_from_uci(free, text), expected) << word;
  }
}

// The reader only reads: the callers say what is wrong with a word, so
// that a word is reported once.
TEST_F(NotationRead, QuickReadRefusesShortTextsSilently) {
  const Position pos = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  CoutCapture out;
  for (const char* text : {"ab", "", "h1h"}) {
    std::string t = text;
    EXPECT_EQ(quick_move_from_uci(pos, t), MOVE_NONE);
  }
  EXPECT_EQ(out.str(), "");
  std::string five = "H1H2X";
  quick_move_from_uci(pos, five);
  EXPECT_EQ(five, "H1H2x");
}

struct SanCase {
  int mode;
  const char* fen;
  Square from, to;
  MoveType type;
  const char* san;
};

TEST_F(NotationSan, ShortForms) {
  const SanCase cases[] = {
      // Designators
      {0, "k7/8/8/8/8/3I4/8/8 w 0 1", SQ_D3, SQ_E2, NORMAL, "-K-e2"},
      {0, "k7/8/8/8/8/3J4/8/8 w 0 1", SQ_D3, SQ_E2, NORMAL, "K-e2"},
      {0, "k7/8/8/8/8/3K4/8/8 w 0 1", SQ_D3, SQ_D2, NORMAL, "Kd2"},
      {0, "k7/8/8/8/8/3G4/8/7K w 0 1", SQ_D3, SQ_D2, NORMAL, "M-d2"},
      {0, "k7/8/8/8/8/3H4/8/7K w 0 1", SQ_D3, SQ_D2, NORMAL, "M+d2"},
      {0, "k7/8/8/8/8/3M4/8/7K w 0 1", SQ_D3, SQ_D2, NORMAL, "Md2"},
      {0, "k7/8/8/8/8/3S4/8/7K w 0 1", SQ_D3, SQ_E2, NORMAL, "Se2"},
      {0, "k7/8/8/8/8/3N4/8/7K w 0 1", SQ_D3, SQ_D2, NORMAL, "Nd2"},
      {0, "k7/8/8/8/8/3W4/8/7K w 0 1", SQ_D3, SQ_D2, NORMAL, "Wd2"},
      {0, "k7/8/8/8/8/3F4/8/7K w 0 1", SQ_D3, SQ_D2, NORMAL, "Fd2"},
      {0, "k7/8/8/8/8/3a4/3A4/7K w 0 1", SQ_D2, SQ_D3, NORMAL, "Axd3"},
      // Two archers that reach c3: same file gives the rank, same rank the
      // file, both the whole square.
      {0, "k7/8/8/8/2A5/8/2A5/7K w 0 1", SQ_C2, SQ_C3, NORMAL, "A2c3"},
      {0, "k7/8/8/8/8/1A1A4/8/7K w 0 1", SQ_B3, SQ_C2, NORMAL, "Abc2"},
      {0, "k7/8/8/8/1A6/8/1A1A4/7K w 0 1", SQ_B2, SQ_C3, NORMAL, "Ab2c3"},
      {0, "k7/8/8/8/1A6/8/1A1A4/7K w 0 1", SQ_D2, SQ_C3, NORMAL, "Adc3"},
      // The magicians' reach never holds a friendly piece; they are told
      // apart all the same, in demotions, breaches, exchanges and walks.
      {0, "7k/8/8/8/2Mw4/3M4/5K2/8 w 0 1", SQ_C4, SQ_D4, DEMOTION, "Mcxd4<A"},
      {0, "7k/8/8/8/2Mw4/3M4/5K2/8 w 0 1", SQ_D3, SQ_D4, DEMOTION, "Mdxd4<A"},
      {0, "7k/8/8/8/1H1w4/3H4/5K2/8 w 0 1", SQ_B4, SQ_D4, DEMOTION, "M+bxd4<A"},
      {0, "7k/8/8/8/1H1w4/3H4/5K2/8 w 0 1", SQ_D3, SQ_D4, DEMOTION, "M+dxd4<A"},
      {0, "7k/8/8/8/2Gw4/3G4/5K2/8 w 0 1", SQ_C4, SQ_D4, DEMOTION, "M-cxd4<A"},
      {1, "k7/8/8/8/2M2M2/8/8/7K w 0 1 -", SQ_F4, SQ_E4, DEMOTION, "Mfe4<%"},
      {0, "k7/8/8/8/8/2MWM3/8/7K w 0 1", SQ_C3, SQ_D3, EXCHANGE, "Mcd3$A"},
      {0, "k7/8/8/8/8/2M1M3/8/7K w 0 1", SQ_E3, SQ_D3, NORMAL, "Med3"},
      {0, "k7/8/8/8/3H4/8/3H4/7K w 0 1", SQ_D2, SQ_D3, NORMAL, "M+2d3"},
      // In check a capture into the enemy base is a plain move, for the
      // other sword as well.
      {0, "2S4k/1a6/J1S5/8/8/8/8/8 w 0 1", SQ_C6, SQ_B7, NORMAL, "S6xb7"},
      {0, "2S4k/1a6/J1S5/8/8/8/8/8 w 0 1", SQ_C8, SQ_B7, NORMAL, "S8xb7"},
      // Two holders of captives hand over to the same neighbour.
      {2, "k7/8/8/5G2/6W1/5G2/8/K7 w 0 1 f3 1 f5 1", SQ_F3, SQ_G4, NORMAL, "M-3g4^"},
      {2, "k7/8/8/5G2/6W1/5G2/8/K7 w 0 1 f3 1 f5 1", SQ_F5, SQ_G4, NORMAL, "M-5g4^"},
      // Special moves
      {0, "k7/8/8/8/3w1M2/8/8/7K w 0 1", SQ_F4, SQ_D4, DEMOTION, "Mxd4<A"},
      {1, "k7/8/8/8/5M2/8/8/7K w 0 1 -", SQ_F4, SQ_E4, DEMOTION, "Me4<%"},
      {0, "7k/8/1A6/8/8/8/8/7K w 0 1", SQ_B6, SQ_B7, PROMOTION, "Ab7=W"},
      {0, "k7/8/8/8/8/3MW3/8/7K w 0 1", SQ_D3, SQ_E3, EXCHANGE, "Me3$A"},
      {1, "k7/8/8/8/8/2AA4/8/7K w 0 1 d3 Breached { d4 }", SQ_D3, SQ_C3, NORMAL, "Ac3^"},
      // Check and siege win
      {0, "k7/8/8/3W4/8/8/8/7K w 0 1", SQ_D5, SQ_C6, NORMAL, "Wc6+"},
      {1, "k7/8/8/8/1A6/8/8/7K w 0 1 b4 Breached { d4 }", SQ_B4, SQ_A4, NORMAL, "Aa4#"},
  };
  for (const SanCase& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos = setUp(c.mode, c.fen);
    const Move m = legal(pos, c.from, c.to, c.type);
    ASSERT_NE(m, MOVE_NONE) << c.san;
    const std::string fen = pos.fen();
    const Key key = pos.key();
    EXPECT_EQ(move_to_san(pos, m), c.san);
    EXPECT_EQ(pos.fen(), fen);
    EXPECT_EQ(pos.key(), key);
    EXPECT_EQ(pos.nodes_searched(), 0);
  }
}

TEST_F(NotationSan, OtherFormsKeepOnlyTheCheckMarks) {
  Position demote = setUp(0, "k7/8/8/8/3w1M2/8/8/7K w 0 1");
  EXPECT_EQ(move_to_san(demote, legal(demote, SQ_F4, SQ_D4, DEMOTION), 8), " xd4");
  Position check = setUp(0, "k7/8/8/3W4/8/8/8/7K w 0 1");
  EXPECT_EQ(move_to_san(check, legal(check, SQ_D5, SQ_C6, NORMAL), 8), " c6+");
  Position win = setUp(1, "k7/8/8/8/1A6/8/8/7K w 0 1 b4 Breached { d4 }");
  EXPECT_EQ(move_to_san(win, legal(win, SQ_B4, SQ_A4, NORMAL), 0), " a4#");
}

TEST_F(NotationSan, NullAndNone) {
  Position pos = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  EXPECT_EQ(move_to_san(pos, MOVE_NULL), "(null)");
  EXPECT_EQ(move_to_san(pos, MOVE_NONE), "(none)");
}

TEST_F(NotationSan, MustBeLegalRejectsAnIllegalMove) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out";
#endif
  Position pos = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  EXPECT_DEATH(move_to_san(pos, make_move(SQ_H1, SQ_H5)), "MoveList<LEGAL>\\(pos\\).contains\\(m\\)");
}

TEST_F(NotationScore, MateAndSwordHundredths) {
  ValueGuard<int16_t> sword(SwordValueMg, 200);
  // clang-format off
  const struct {
    Value v;
    const char* text;
    int shown;
  } cases[] = {
      {VALUE_MATE - 2, "mate 1", 1},
      {-(VALUE_MATE - 2), "mate -1", -1},
      {-VALUE_MATE, "mate 0", 0},
      {VALUE_MATE - 5, "mate 3", 3},
      {VALUE_MATE_LIMIT, "mate 50", 50},
      {Value(VALUE_MATE_LIMIT - 1), "cs 14949", 14949},
      {Value(300), "cs 150", 150},
      {Value(-301), "cs -150", -150},
      {VALUE_ZERO, "cs 0", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    Value shown = VALUE_NONE;
    EXPECT_EQ(score_to_uci(c.v, -VALUE_INFINITE, VALUE_INFINITE, &shown), c.text);
    EXPECT_EQ(shown, c.shown) << c.text;
  }
}

TEST_F(NotationScore, BoundsOfTheWindow) {
  ValueGuard<int16_t> sword(SwordValueMg, 100);
  const Value alpha = Value(-50), beta = Value(50);
  EXPECT_EQ(score_to_uci(Value(50), alpha, beta), "cs 50 lowerbound");
  EXPECT_EQ(score_to_uci(Value(-50), alpha, beta), "cs -50 upperbound");
  EXPECT_EQ(score_to_uci(Value(49), alpha, beta), "cs 49");
  EXPECT_EQ(score_to_uci(VALUE_MATE - 2, alpha, beta), "mate 1 lowerbound");
  EXPECT_EQ(score_to_uci(Value(7)), "cs 7");
}

TEST_F(NotationPv, HeaderFields) {
  ValueGuard<int16_t> sword(SwordValueMg, 200);
  Position pos = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  Move pv[] = {make_move(SQ_H1, SQ_H2), make_move(SQ_A8, SQ_A7), MOVE_NONE};
  const struct {
    int depth;
    Value v;
    int64_t msecs, nodes;
    const char* header;
  } cases[] = {
      {5, Value(250), 3723000, 1234, " 5   +1.25 1:02:03    1234  "},
      {12, Value(-100), 65000, 999999, "12   -0.50   01:05  999999  "},
      {1, VALUE_MATE - 1, 0, 1000000, " 1      #1   00:00   1000K  "},
      {3, -VALUE_MATE + 4, 599000, 999999999, " 3     -#2   09:59 999999K  "},
      {30, VALUE_ZERO, 36000000, 2500000000, "30   +0.0010:00:00   2500M  "},
  };
  for (const auto& c : cases) {
    pos.set_nodes_searched(c.nodes);
    EXPECT_EQ(format_readable_pv(pos, c.depth, c.v, c.msecs, pv), std::string(c.header) + "Kh2 Ka7 ");
  }
  Move none[] = {MOVE_NONE};
  pos.set_nodes_searched(7);
  EXPECT_EQ(format_readable_pv(pos, 2, VALUE_ZERO, 0, none), " 2   +0.00   00:00       7  ");
}

TEST_F(NotationPv, LongLinesWrapUnderTheMoves) {
  ValueGuard<int16_t> sword(SwordValueMg, 200);
  Position pos = setUp(0, "k7/8/8/8/8/8/8/7K w 0 1");
  pos.set_nodes_searched(10);
  std::vector<Move> pv;
  for (int i = 0; i < 8; ++i) {
    pv.push_back(make_move(SQ_H1, SQ_H2));
    pv.push_back(make_move(SQ_A8, SQ_A7));
    pv.push_back(make_move(SQ_H2, SQ_H1));
    pv.push_back(make_move(SQ_A7, SQ_A8));
  }
  pv.push_back(MOVE_NONE);
  const std::string fen = pos.fen();
  const std::string header = " 4   +0.00   00:01      10  ";
  const std::string padding(header.size(), ' ');
  // 13 moves of three letters and a blank fill the line to 80 columns.
  const std::string moves = "Kh2 Ka7 Kh1 Ka8 Kh2 Ka7 Kh1 Ka8 Kh2 Ka7 Kh1 Ka8 Kh2 ";
  const std::string next = "Ka7 Kh1 Ka8 Kh2 Ka7 Kh1 Ka8 Kh2 Ka7 Kh1 Ka8 Kh2 Ka7 ";
  const std::string last = "Kh1 Ka8 Kh2 Ka7 Kh1 Ka8 ";
  EXPECT_EQ(format_readable_pv(pos, 4, VALUE_ZERO, 1500, pv.data()),
            header + moves + "\n" + padding + next + "\n" + padding + last);
  EXPECT_EQ(pos.fen(), fen);
  EXPECT_EQ(pos.nodes_searched(), 10);
}

// Checks every legal move of pos: its move text reads back to it (or, for
// a promotion and its declined form, which share the squares, to the first
// of them, unless a letter tells them apart), its game-text form reads back
// to it, the quick reader builds the same move from the squares, the
// short forms are distinct and leave the position as it was, and the check
// and mate marks agree with the checkers after the move.
void checkNode(Position& pos) {
  const MoveList<LEGAL> moves(pos);
  std::set<std::string> sans;
  const Key key = pos.key();
  for (const MoveStack& ms : moves) {
    const Move m = ms.move;
    std::string text = move_to_uci(m, false);
    Move first = MOVE_NONE;
    for (const MoveStack& other : moves)
      if (from_square(other.move) == from_square(m) && to_square(other.move) == to_square(m)) {
        first = other.move;
        break;
      }
    ASSERT_EQ(move_from_uci(pos, text), first) << text << " in " << pos.fen();
    // Written with its letter or capture mark, as the game text and the
    // console write it, the text names this very move.
    for (const bool captureMark : {false, true}) {
      std::string written = move_to_uci(m, false, VORN_NOTATION, &pos, captureMark);
      if (written != text) {
        ASSERT_EQ(move_from_uci(pos, written), m) << written << " in " << pos.fen();
      }
    }

    // The game text's form names this very move to the position parser.
    std::string gameText = move_to_uci(m, false, VORN_NOTATION, &pos, false);
    EXPECT_EQ(quick_move_from_uci(pos, gameText), m) << gameText << " in " << pos.fen();

    const Move quick = quick_move_from_uci(pos, text);
    if (type_of(quick) == type_of(m))
      EXPECT_EQ(quick, m) << text << " in " << pos.fen();
    else
      EXPECT_TRUE(type_of(m) == NORMAL && type_of(quick) == PROMOTION) << text << " in " << pos.fen();

    const std::string san = move_to_san(pos, m);
    EXPECT_TRUE(sans.insert(san).second) << san << " twice in " << pos.fen();
    EXPECT_EQ(pos.key(), key);

    StateInfo st;
    pos.do_move(m, st);
    Color winner;
    const bool siegeWin = do_siege1 && pos.isSiegeWin(winner);
    const bool inCheck = pos.compute_checkers() != 0;
    const bool noReply = MoveList<LEGAL>(pos).size() == 0;
    pos.undo_move(m);
    const char mark = san.back();
    if (siegeWin || (inCheck && noReply))
      EXPECT_EQ(mark, '#') << san << " in " << pos.fen();
    else if (inCheck)
      EXPECT_EQ(mark, '+') << san << " in " << pos.fen();
    else
      EXPECT_TRUE(mark != '+' && mark != '#') << san << " in " << pos.fen();
  }
}

// Plays random games from fen, checking every node on the way.
void playRandomGames(int mode, const char* fen, int games, int plies, RKISS& rk) {
  for (int game = 0; game < games; ++game) {
    do_siege1 = mode == 1;
    do_siege2 = mode == 2;
    Position pos;
    ASSERT_TRUE(pos.set(fen, nullptr)) << fen;
    std::vector<StateInfo> states(plies);
    for (int ply = 0; ply < plies; ++ply) {
      checkNode(pos);
      if (::testing::Test::HasFatalFailure())
        return;
      const MoveList<LEGAL> moves(pos);
      Color winner;
      if (!moves.size() || pos.gameIsOver(winner))
        break;
      pos.do_move(moves.begin()[rk.rand<unsigned>() % moves.size()].move, states[ply]);
    }
  }
}

// Random games from the start boards of every game type, in the default
// rules and with capture promotions and swords taking mounts, and from
// siege positions where the captive is already free or carried (so that
// pick-ups, hand-overs, transfers and drop-offs occur).
TEST_F(NotationRoundTrip, EveryLegalMoveOfRandomGames) {
  const struct {
    int mode;
    const char* fen;
  } sieges[] = {
      {1, "wfwha3/wkswa3/wn6/aa6/2AN2AA/2W3NW/3AWSKW/3AHWFW w 0 1 c4 Breached { d4 }"},
      {1, "wfwha3/wksw4/wn1a4/aa1a4/2AN2AA/2W3NW/3AWSKW/3AHWFW b 0 1 d5 Breached { d4 d5 }"},
      {2, "wfwwa3/w1sah3/wn6/aa6/6AA/1a4NW/1A1HAS1W/3AWWFW w 0 1 b2 1 b3 1"},
      {2, "wfwwa3/w1sah3/wn6/aa5A/6AA/6NW/3HAS1W/3AWWFW w 0 1 - 1 - 1 BreachedWhite { h5 } BreachedBlack { a4 }"},
  };
  RKISS rk;
  for (int rules = 0; rules < 2; ++rules) {
    SCOPED_TRACE(rules ? "capturepromotions swordscapturemounts" : "default rules");
    do_promotions = rules;
    sword_can_capture_sliders = rules;
    updateVariablePieceValues(false);
    for (const StartBoard& board : startBoards)
      for (const OpeningRec& opening : board.openings)
        if (*opening.fen) {
          SCOPED_TRACE(board.name);
          playRandomGames(board.type == 3 ? 1 : board.type == 4 ? 2 : 0, opening.fen, 2, 60, rk);
        }
    for (const auto& siege : sieges)
      playRandomGames(siege.mode, siege.fen, 3, 30, rk);
    if (HasFatalFailure())
      return;
  }
}

}  // namespace
