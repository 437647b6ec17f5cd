// Piece values and piece-square tables: the values each rule setting gives,
// the transcribed positional tables, the combined table with its black
// mirror, and the siege-1 magician bonus.
#include <gtest/gtest.h>

#include "test_setup.h"

namespace {

// Piece values and tables are global, so a test could start with what an earlier one left there.
// GoogleTest builds a new fixture for each test, constructing the guard member before SetUp runs
// and destroying it after the test body.
class PieceValues : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    // Recomputes the values under the rules in force now; tests that change a rule afterwards must
    // call this again before they read PieceValue.
    updateVariablePieceValues(false);
  }
  RuleGuard rules;
};

TEST_F(PieceValues, DefaultRuleValues) {
  struct Case {
    PieceType pt;
    int mg, eg;
  };
  const Case cases[] = {{SWORD, 200, 205},         {MAGICIAN1, 250, 240},  {ASSASSIN, 600, 625},
                        {ARCHER, 650, 700},        {MAGICIAN, 1025, 575},  {WARRIOR, 1600, 1700},
                        {MAGICIAN2, 1450, 1150},   {BONDSMAN, 2100, 2200}, {VORN, 2300, 2500},
                        {VORN_ARCHER, 1150, 1170}, {VORN_SWORD, 825, 835}};
  for (const Case& c : cases) {
    SCOPED_TRACE(PieceTypeDesc[c.pt]);
    EXPECT_EQ(PieceValue[0][c.pt], c.mg);
    EXPECT_EQ(PieceValue[1][c.pt], c.eg);
    // Black entries hold the same positive numbers as White's; the sign for Black appears only in
    // pieceSquareTable.
    EXPECT_EQ(PieceValue[0][piece_of(BLACK, c.pt)], c.mg);
    EXPECT_EQ(PieceValue[1][piece_of(BLACK, c.pt)], c.eg);
  }
  for (PieceType pt : {SWORD, BONDSMAN, VORN, VORN_ARCHER, VORN_SWORD}) {
    // The two arrays take their indices in opposite order: type then phase here, phase then type
    // in PieceValue.
    EXPECT_EQ(pieceValues[pt][0], PieceValue[0][pt]);
    EXPECT_EQ(pieceValues[pt][1], PieceValue[1][pt]);
  }
  // Base value plus the e1 cell: 2300 + 1 = 2301 and 2500 - 30 = 2470.
  EXPECT_EQ(pieceSquareTable[VORN][SQ_E1], pack_score(2301, 2470));
}

TEST_F(PieceValues, RuleDependentValues) {
  sword_can_capture_sliders = 1;
  updateVariablePieceValues(false);
  EXPECT_EQ(PieceValue[0][SWORD], 275);
  EXPECT_EQ(PieceValue[1][SWORD], 275);
  EXPECT_EQ(PieceValue[0][VORN_SWORD], 275 + 2300 - 1675);
  // The endgame sum also starts from the vorn's midgame 2300, not its endgame 2500, giving 910.
  // The default 835 fits the same pattern with the midgame sword value: 200 + 2300 - 1665.
  EXPECT_EQ(PieceValue[1][VORN_SWORD], 275 + 2300 - 1665);
  EXPECT_EQ(PieceValue[0][piece_of(BLACK, VORN_SWORD)], 900);

  sword_can_capture_sliders = 0;
  // Without bondsman leaders the bondsman, the vorn and the vorn archer each drop by 300 from
  // their defaults, for example 1150 to 850 for the vorn archer.
  bondsmen_leaders = 0;
  updateVariablePieceValues(false);
  EXPECT_EQ(PieceValue[0][BONDSMAN], 1800);
  EXPECT_EQ(PieceValue[1][BONDSMAN], 1900);
  EXPECT_EQ(PieceValue[0][VORN], 2000);
  EXPECT_EQ(PieceValue[1][VORN], 2200);
  EXPECT_EQ(PieceValue[0][VORN_ARCHER], 850);
  // The combined table has to follow the rule change too: 1800 - 9 = 1791 and 1900 - 80 = 1820.
  EXPECT_EQ(pieceSquareTable[BONDSMAN][SQ_A1], pack_score(1800 - 9, 1900 - 80));

  bondsmen_leaders = 1;
  // The two settings act on separate types: the magician gains 1225 in both phases (1025 to 2250,
  // 575 to 1800), the magician2 gains 400 (1450 to 1850, 1150 to 1550).
  magician_extended_demotion_sqs = 2;
  magician2_extended_demotion_sqs = 1;
  updateVariablePieceValues(false);
  EXPECT_EQ(PieceValue[0][MAGICIAN], 2250);
  EXPECT_EQ(PieceValue[1][MAGICIAN], 1800);
  EXPECT_EQ(PieceValue[0][MAGICIAN2], 1850);
  EXPECT_EQ(PieceValue[1][MAGICIAN2], 1550);
}

TEST_F(PieceValues, Siege1MagiciansAreWorthMoreWhileTheTowerIsWhole) {
  do_siege1 = 1;
  Position pos;
  ASSERT_TRUE(pos.set("wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1", nullptr));
  // The bonus depends on the tower state of this position, so the member function is called, and
  // again after each new set. It adds 200 to the magician and 300 to the magician2 in both phases.
  pos.updateVariablePieceValues();
  EXPECT_EQ(PieceValue[0][MAGICIAN], 1225);
  EXPECT_EQ(PieceValue[1][MAGICIAN], 775);
  EXPECT_EQ(PieceValue[0][MAGICIAN2], 1750);
  EXPECT_EQ(PieceValue[1][MAGICIAN2], 1450);

  // Same board with a single breached square: that alone removes the whole bonus.
  ASSERT_TRUE(pos.set("wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 - Breached { e5 }", nullptr));
  pos.updateVariablePieceValues();
  EXPECT_EQ(PieceValue[0][MAGICIAN], 1025);
  EXPECT_EQ(PieceValue[0][MAGICIAN2], 1450);

  // Outside siege mode 1 the tower plays no part
  do_siege1 = 0;
  ASSERT_TRUE(pos.set("wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1", nullptr));
  pos.updateVariablePieceValues();
  EXPECT_EQ(PieceValue[0][MAGICIAN], 1025);
}

TEST_F(PieceValues, PositionalTableCells) {
  struct Case {
    PieceType pt;
    Square s;
    int mg, eg;
  };
  // Cells read off the printed tables (rank 8 printed first)
  const Case cases[] = {
      {SWORD, SQ_A8, -39, -30},      {SWORD, SQ_H8, -40, -30},     {SWORD, SQ_D4, 59, 16},
      {SWORD, SQ_E5, 36, 16},        {SWORD, SQ_B1, -10, -12},     {SWORD, SQ_H2, -28, -8},
      {ARCHER, SQ_A1, -134, -104},   {ARCHER, SQ_H1, -135, -104},  {ASSASSIN, SQ_D6, 57, 5},
      {MAGICIAN, SQ_A8, -192, -104}, {MAGICIAN2, SQ_G7, 7, -30},   {MAGICIAN1, SQ_B3, -4, -20},
      {WARRIOR, SQ_A8, -63, -104},   {WARRIOR, SQ_H8, -193, -104}, {WARRIOR, SQ_D1, -65, -42},
      {WARRIOR, SQ_B6, 16, -2},      {BONDSMAN, SQ_B1, 9, -54},    {BONDSMAN, SQ_C5, 18, 6},
      {BONDSMAN, SQ_H8, -10, -80},   {VORN, SQ_A8, -30, -80},      {VORN, SQ_E1, 1, -30},
      {VORN_ARCHER, SQ_G2, 10, -30}, {VORN_SWORD, SQ_H7, -5, -54}, {VORN, SQ_F5, 2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PieceTypeDesc[c.pt]) + " " + _SQ(c.s));
    EXPECT_EQ(mg_value(PSQT[c.pt][c.s]), c.mg);
    EXPECT_EQ(eg_value(PSQT[c.pt][c.s]), c.eg);
  }
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    EXPECT_EQ(PSQT[NO_TYPE][s], SCORE_ZERO);
    for (int t = 12; t < PIECE_TYPE_NB; ++t)
      EXPECT_EQ(PSQT[t][s], SCORE_ZERO);
    // These types share one positional table, so a cell checked above for one of them, such as d6
    // for the assassin, holds for the others as well.
    for (PieceType pt : {ASSASSIN, ARCHER, MAGICIAN, MAGICIAN2})
      EXPECT_EQ(PSQT[pt][s], PSQT[MAGICIAN1][s]);
    EXPECT_EQ(PSQT[VORN_ARCHER][s], PSQT[VORN][s]);
    EXPECT_EQ(PSQT[VORN_SWORD][s], PSQT[VORN][s]);
  }
}

TEST_F(PieceValues, CombinedTableHasBlackAsNegatedMirror) {
  EXPECT_EQ(pieceSquareTable[piece_of(BLACK, SWORD)][SQ_E7], -pieceSquareTable[SWORD][SQ_E2]);
  for (PieceType pt = NO_TYPE; pt <= VORN_SWORD; ++pt)
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      ASSERT_EQ(pieceSquareTable[pt][s], pack_score(PieceValue[0][pt], PieceValue[1][pt]) + PSQT[pt][s]);
      // XOR with 56 flips the rank and keeps the file, so e2 becomes e7.
      ASSERT_EQ(pieceSquareTable[piece_of(BLACK, pt)][Square(s ^ 56)], -pieceSquareTable[pt][s]);
    }

  // Mirroring the board and swapping the colours negates the psq score
  Position pos;
  // The armies are half-turn images of each other, not rank mirrors, so flipping gives a different
  // position rather than the same one again.
  ASSERT_TRUE(pos.set("wwwwa3/wksfa3/wn6/aa6/6AA/6NW/3AFSKW/3AWWWW w 0 1", nullptr));
  Position flipped(pos);
  flipped.flip();
  EXPECT_EQ(flipped.psq_score(), -pos.psq_score());
}

TEST_F(PieceValues, SetPstRebuildsOneType) {
  Zobrist::setPST(ARCHER, Value(1000), Value(2000));
  EXPECT_EQ(pieceSquareTable[ARCHER][SQ_D5], pack_score(1000 + 56, 2000 + 18));
  // One call must rewrite both colours: Black's d4 mirrors White's d5, with the sign reversed.
  EXPECT_EQ(pieceSquareTable[piece_of(BLACK, ARCHER)][SQ_D4], -pack_score(1000 + 56, 2000 + 18));
  // Puts the regular archer entries back. The expected 650 and 700 also require that the first
  // call left PieceValue itself unchanged.
  Zobrist::setPST(ARCHER, PieceValue[0][ARCHER], PieceValue[1][ARCHER]);
  EXPECT_EQ(pieceSquareTable[ARCHER][SQ_D5], pack_score(650 + 56, 700 + 18));
}

}  // namespace
