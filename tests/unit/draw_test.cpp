// Game end and draw rules: too little material to win, a siege no side can
// open, the fifty-move rule with its mate exception, and repetitions within
// the reversible part of the game, with the reason of each draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen.h"
#include "piecevalues.h"
#include "position.h"
#include "test_setup.h"

namespace {

// Each test chooses its rules; the guard puts the old ones back.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }

  void rules(int siegeMode, int basePromotions, int bondsmenLeaders) {
    do_siege1 = siegeMode == 1;
    do_siege2 = siegeMode == 2;
    do_base_promotions = basePromotions;
    bondsmen_leaders = bondsmenLeaders;
    apply_rules();
  }

  RuleGuard guard;
};

// The three kinds of draw test, named (template arguments do not pass
// through the test macros).
bool three_fold(const Position& pos, std::string* reason = nullptr) { return pos.is_draw<true, true>(reason); }
bool one_repetition(const Position& pos, std::string* reason = nullptr) {
  return pos.is_draw<true, false>(reason);
}
bool no_repetition(const Position& pos) { return pos.is_draw<false, false>(); }
bool gui_draw(const Position& pos, std::string* reason) { return pos.is_draw_gui<true, true>(reason); }

// The reason is_draw<true, true> gives, or "" when the position is not drawn.
std::string draw_reason(const Position& pos) {
  std::string reason = "untouched";
  if (!three_fold(pos, &reason))
    return reason == "untouched" ? "" : "reason written without a draw";
  EXPECT_TRUE(three_fold(pos, nullptr));
  return reason;
}

const char* const Material = "not enough material for anyone to win";
const char* const Siege = "no magicians left to breach the tower";
const char* const Fifty = "100 moves and no captures";
const char* const Repetition = "three move repetition";

struct DrawCase {
  const char* name;
  int siegeMode, basePromotions, bondsmenLeaders;
  const char* fen;
  const char* reason;  // "" for no draw
};

const DrawCase MaterialCases[] = {
    // Leaders do not count as material; an archer is worth 650
    {"lone_vorns", 0, 0, 1, "k7/8/8/8/8/8/8/7K w 0 1", Material},
    {"one_archer", 0, 0, 1, "k7/8/8/8/8/8/8/6AK w 0 1", Material},
    {"archer_and_assassin", 0, 0, 1, "k7/8/8/8/8/8/8/5NAK w 0 1", ""},
    {"archer_each_side", 0, 0, 1, "ka6/8/8/8/8/8/8/6AK b 0 1", ""},
    // Swords and first-rank magicians may promote unless nothing else is left
    {"a_sword_each", 0, 0, 1, "k7/s7/8/8/8/8/7S/7K w 0 1", Material},
    {"sword_and_archer", 0, 0, 1, "k7/s7/8/8/8/8/8/6AK w 0 1", ""},
    {"magician1_and_archer", 0, 0, 1, "kg6/8/8/8/8/8/8/6AK w 0 1", ""},
    {"magician1_each_side", 0, 0, 1, "kg6/8/8/8/8/8/8/6GK w 0 1", Material},
    // The leader's own rank is what is taken off
    {"lone_vorn_archers", 0, 0, 1, "j7/8/8/8/8/8/8/7J w 0 1", Material},
    {"lone_vorn_swords", 0, 0, 1, "i7/8/8/8/8/8/8/7I w 0 1", Material},
    {"vorn_archer_against_vorn", 0, 0, 1, "k7/8/8/8/8/8/8/7J w 0 1", Material},
    {"lone_bondsmen_as_leaders", 0, 0, 1, "f7/8/8/8/8/8/8/7F w 0 1", Material},
    {"vorn_and_bondsman_leader", 0, 0, 1, "k7/8/8/8/8/8/8/6FK w 0 1", ""},
    {"vorn_and_bondsman", 0, 0, 0, "k7/8/8/8/8/8/8/6FK w 0 1", ""},
    // With base promotions only a lone VORN or BONDSMAN on each side is dead
    {"base_lone_vorns", 0, 1, 1, "k7/8/8/8/8/8/8/7K w 0 1", Material},
    {"base_bondsman_against_vorn", 0, 1, 1, "f7/8/8/8/8/8/8/7K w 0 1", Material},
    {"base_vorn_archer_can_promote", 0, 1, 1, "j7/8/8/8/8/8/8/7K w 0 1", ""},
    {"base_vorn_sword_can_promote", 0, 1, 1, "k7/8/8/8/8/8/8/7I w 0 1", ""},
    {"base_two_leader_pieces", 0, 1, 1, "k7/8/8/8/8/8/8/6FK w 0 1", ""},
    {"base_bondsman_without_the_rule", 0, 1, 0, "k7/8/8/8/8/8/8/6FK w 0 1", ""},
    {"base_warrior", 0, 1, 1, "k7/8/8/8/8/8/8/6WK w 0 1", ""},
    {"base_magician1", 0, 1, 1, "kg6/8/8/8/8/8/8/7K w 0 1", ""},
    {"base_one_archer", 0, 1, 1, "k7/8/8/8/8/8/8/6AK w 0 1", ""},
    // Siege mode 1: only magicians open the tower; the material test is off
    {"siege1_no_magicians", 1, 1, 1, "k7/8/8/8/8/8/8/6AK w 0 1 -", Siege},
    {"siege1_white_magician", 1, 1, 1, "k7/8/8/8/8/8/8/6MK w 0 1 -", ""},
    {"siege1_black_magician2", 1, 1, 1, "kh6/8/8/8/8/8/8/7K w 0 1 -", ""},
    {"siege1_magician1", 1, 1, 1, "kg6/8/8/8/8/8/8/7K w 0 1 -", ""},
    {"siege1_captive_picked_up", 1, 1, 1, "k7/8/8/8/8/2AA4/8/7K w 0 1 d3 Breached { d4 }", ""},
    // Siege mode 2: both towers untouched
    {"siege2_untouched", 2, 1, 1, "f7/8/8/8/8/8/8/7F w 0 1 - 1 - 1", Siege},
    {"siege2_magician", 2, 1, 1, "f7/8/8/8/8/8/8/6MF w 0 1 - 1 - 1", ""},
    {"siege2_white_tower_breached", 2, 1, 1, "f7/8/8/7A/8/8/8/7F w 0 1 h5 1 - 1 BreachedWhite { h5 }", ""},
};

TEST_F(DrawTest, MaterialAndSiegeDeadlock) {
  for (const DrawCase& c : MaterialCases) {
    rules(c.siegeMode, c.basePromotions, c.bondsmenLeaders);
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr)) << c.name;
    EXPECT_EQ(draw_reason(pos), c.reason) << c.name;
    EXPECT_EQ(no_repetition(pos), *c.reason != '\0') << c.name;
  }
}

TEST_F(DrawTest, FiftyMoveRule) {
  rules(0, 1, 0);
  const struct {
    const char* name;
    const char* fen;
    bool inCheck;
    bool hasMoves;
    const char* reason;
  } cases[] = {
      {"ninety_nine_plies", "k7/8/8/8/8/8/8/5NAK w 99 1", false, true, ""},
      {"hundred_plies", "k7/8/8/8/8/8/8/5NAK w 100 1", false, true, Fifty},
      {"hundred_plies_in_check_with_a_way_out", "7k/1a6/J1S5/8/8/8/8/8 w 100 1", true, true, Fifty},
      // Without a check a side that cannot move is not mated
      {"hundred_plies_and_stalemated", "k3N3/8/8/1KS5/8/8/8/8 b 100 1", false, false, Fifty},
      // Only an exchange would end the check, and no exchange is allowed in check: mate
      {"hundred_plies_and_mated", "k7/8/8/8/f7/8/Wsa5/J7 w 100 1", true, false, ""},
  };
  for (const auto& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr)) << c.name;
    ASSERT_EQ(pos.checkers() != 0, c.inCheck) << c.name;
    ASSERT_EQ(MoveList<LEGAL>(pos).size() > 0, c.hasMoves) << c.name << ": the move generator disagrees";
    EXPECT_EQ(draw_reason(pos), c.reason) << c.name;
  }
}

// The tests run in a fixed order and the first draw found gives the
// reason: material or siege, then the fifty-move rule, then repetition.
TEST_F(DrawTest, FirstDrawFoundGivesTheReason) {
  const struct {
    const char* name;
    int siegeMode;
    const char* fen;
    const char* reason;
  } cases[] = {
      {"material_before_fifty", 0, "k7/8/8/8/8/8/8/7K w 100 1", Material},
      {"siege_before_fifty", 1, "k7/8/8/8/8/8/8/6AK w 120 1 -", Siege},
      {"siege2_before_fifty", 2, "f7/8/8/8/8/8/8/7F w 100 1 - 1 - 1", Siege},
      {"siege2_dead_captive_is_no_deadlock", 2, "f7/8/8/8/8/8/8/7F w 100 1 - 0 - 1", Fifty},
  };
  for (const auto& c : cases) {
    rules(c.siegeMode, 1, 1);
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr)) << c.name;
    EXPECT_EQ(draw_reason(pos), c.reason) << c.name;
  }

  // Fifty moves and a repetition together: the fifty-move reason
  rules(0, 0, 1);
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/5NAK w 96 1", nullptr));
  StateInfo states[4];
  const Square moves[4][2] = {{SQ_H1, SQ_H2}, {SQ_A8, SQ_A7}, {SQ_H2, SQ_H1}, {SQ_A7, SQ_A8}};
  for (int i = 0; i < 4; ++i)
    pos.do_move(pos.classify_move(moves[i][0], moves[i][1]), states[i]);
  ASSERT_EQ(pos.state()->halfmoveClock, 100);
  std::string reason;
  EXPECT_TRUE(one_repetition(pos, &reason));
  EXPECT_EQ(reason, Fifty);
}

// The vorns walk triangles, white h1 h2 g2 and black a8 a7 b8, so every
// position recurs six plies later.
TEST_F(DrawTest, RepetitionWithinTheReversiblePart) {
  rules(0, 0, 1);
  const Square path[2][3] = {{SQ_H1, SQ_H2, SQ_G2}, {SQ_A8, SQ_A7, SQ_B8}};
  for (const char* fen : {"k7/8/8/8/8/8/8/5NAK w 0 1", "k7/8/8/8/8/8/8/5NAK w 50 1"}) {
    Position pos;
    ASSERT_TRUE(pos.set(fen, nullptr));
    std::vector<StateInfo> states(18);
    for (int ply = 1; ply <= 18; ++ply) {
      const int side = (ply - 1) % 2, step = (ply - 1) / 2;
      const Move m = pos.classify_move(path[side][step % 3], path[side][(step + 1) % 3]);
      ASSERT_EQ(type_of(m), NORMAL);
      pos.do_move(m, states[ply - 1]);

      std::string reason;
      EXPECT_EQ(one_repetition(pos, &reason), ply >= 6) << fen << " ply " << ply;
      EXPECT_EQ(three_fold(pos), ply >= 12) << fen << " ply " << ply;
      EXPECT_FALSE(no_repetition(pos)) << fen << " ply " << ply;
      if (ply >= 6) {
        EXPECT_EQ(reason, Repetition);
      }
    }
  }
}

// A position copied for a search keeps the game's earlier records.
TEST_F(DrawTest, RepetitionSeenFromACopy) {
  rules(0, 0, 1);
  Position pos;
  ASSERT_TRUE(pos.set("k7/8/8/8/8/8/8/5NAK w 0 1", nullptr));
  StateInfo states[4];
  const Square moves[4][2] = {{SQ_H1, SQ_H2}, {SQ_A8, SQ_A7}, {SQ_H2, SQ_H1}, {SQ_A7, SQ_A8}};
  for (int i = 0; i < 4; ++i)
    pos.do_move(pos.classify_move(moves[i][0], moves[i][1]), states[i]);
  const Position copy(pos);
  EXPECT_TRUE(one_repetition(copy));
  EXPECT_FALSE(three_fold(copy));
}

TEST_F(DrawTest, GuiDrawNeedsBothLeaders) {
  rules(0, 0, 1);
  Position pos;
  ASSERT_TRUE(pos.set("f7/8/8/8/8/8/8/7K w 0 1", nullptr));
  EXPECT_FALSE(pos.noVorns());
  std::string reason;
  EXPECT_TRUE(gui_draw(pos, &reason));
  EXPECT_EQ(reason, Material);

  // Without the rule the lone bondsman leads nothing
  bondsmen_leaders = 0;
  EXPECT_TRUE(pos.noVorns());
  reason.clear();
  EXPECT_FALSE(gui_draw(pos, &reason));
  EXPECT_EQ(reason, "");
}

TEST_F(DrawTest, VornValueIsThatOfTheLeadersRank) {
  rules(0, 0, 1);
  const struct {
    const char* fen;
    PieceType white, black;
  } cases[] = {{"k7/8/8/8/8/8/8/7J w 0 1", VORN_ARCHER, VORN},
               {"i7/8/8/8/8/8/8/6FK w 0 1", VORN, VORN_SWORD},
               {"f7/8/8/8/8/8/8/7F w 0 1", BONDSMAN, BONDSMAN}};
  for (const auto& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set(c.fen, nullptr)) << c.fen;
    EXPECT_EQ(pos.getVornValue(WHITE), pieceValues[c.white][0]) << c.fen;
    EXPECT_EQ(pos.getVornValue(BLACK), pieceValues[c.black][0]) << c.fen;
  }
}

}  // namespace
