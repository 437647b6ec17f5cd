// Static exchange evaluation: small positions whose exchange value is worked
// out by hand from the piece values, the capture order of a side with
// several leaders, the cheap sign test, a crowded set-up that fills the
// swap list, and, over random games of every game type, that the
// evaluation leaves the position exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_setup.h"
#include "movegen.h"
#include "rkiss.h"

namespace {

class See : public ::testing::Test {
 protected:
  void SetUp() override { init_engine_tables(); }
  RuleGuard rules_;
};

// The move of a "c4d5" text as the move reader builds it.
Move read_move(const Position& pos, const std::string& text) {
  return pos.classify_move(square_from_string(text.substr(0, 2)), square_from_string(text.substr(2, 2)));
}

struct SeeCase {
  const char* what;
  const char* game;
  const char* rules;
  const char* fen;
  const char* move;
  MoveType type;  // the move type the reader must give the move
  SiegeType kind;
  int value;
};

// Values with the default rules: sword S 200, magician1 G 250, assassin N
// 600, archer A 650, magician M 1025, warrior W 1600, magician2 H 1450,
// bondsman F 2100, vorn K 2300; in siege mode 1 with the tower whole the
// magician is worth 1225. g[i] is the swap list: the gain of the side making
// capture i if it then stops; from the end, g[i-1] = min(g[i-1], -g[i]).
const SeeCase kCases[] = {
    // No defender: the value taken.
    {"undefended capture", "magician", "", "k7/8/8/4w3/3A4/8/8/7K w 0 1", "d4e5", NORMAL, SIEGE_NORMAL, 1600},
    // Picking up the captive: bonus b = 100 + 40 for an archer, counted once
    // without a defender: 140 + 1600.
    {"undefended pick-up", "rescuegeneral", "", "7k/8/1w6/A7/8/8/8/K7 w 0 1 b6", "a5b6", NORMAL, CAPTIVE_PICKUP,
     1740},
    // In the sequence every entry carries 2b: g = [280 + 1600, 280 + 650 -
    // 1880 = -950] -> min(1880, 950).
    {"defended pick-up", "rescuegeneral", "", "7k/2a5/1w6/A7/8/8/8/K7 w 0 1 b6", "a5b6", NORMAL, CAPTIVE_PICKUP,
     950},
    // A piece that walks into an intact tower is lost.
    {"walk into the siege-1 tower", "rescuegeneral", "", "k7/8/8/8/8/2A5/8/7K w 0 1", "c3d4", NORMAL, SIEGE_NORMAL,
     -650},
    {"walk into a siege-2 tower", "rescuevorn", "", "k7/8/8/8/8/1A6/8/7K w 0 1", "b3a4", NORMAL, SIEGE_NORMAL,
     -650},
    // Breaching a tower square: 120 in the mover's own half (siege 1) or
    // in the tower of its own captive (siege 2), else 0.
    {"siege-1 breach in own half", "rescuegeneral", "", "k7/8/8/8/2M5/8/8/7K w 0 1", "c4d4", DEMOTION,
     SIEGE_NORMAL, 120},
    {"siege-1 breach in the other half", "rescuegeneral", "", "k7/8/8/2M5/8/8/8/7K w 0 1", "c5d5", DEMOTION,
     SIEGE_NORMAL, 0},
    {"siege-2 breach of the own captive's tower", "rescuevorn", "", "k7/8/8/6M1/8/8/8/K7 w 0 1", "g5h5", DEMOTION,
     SIEGE_NORMAL, 120},
    {"siege-2 breach of the other tower", "rescuevorn", "", "k7/8/8/8/8/1M6/8/7K w 0 1", "b3a3", DEMOTION,
     SIEGE_NORMAL, 0},
    // A demotion without a defender: warrior to archer, 1600 - 650.
    {"undefended demotion", "magician", "", "7k/8/3w4/8/3M4/8/8/7K w 0 1", "d4d6", DEMOTION, SIEGE_NORMAL, 950},
    // The magician on d7 lowers the archer that took: g = [1600, 650 -
    // 1600 - 200 = -1150] -> 1150.
    {"magician demotes the capturer", "magician", "", "7k/3m4/8/3w4/2A5/8/8/7K w 0 1", "c4d5", NORMAL,
     SIEGE_NORMAL, 1150},
    // ... and the magician then counts on the square: the e4 archer takes
    // it, g = [1600, -1150, 1025 + 1150 = 2175] -> min(-1150, -2175),
    // min(1600, 2175).
    {"the demoting magician is taken in turn", "magician", "", "7k/3m4/8/3w4/2A1A3/8/8/7K w 0 1", "c4d5", NORMAL,
     SIEGE_NORMAL, 1600},
    // The magician1 on d6 cannot lower the sword and takes no part; the
    // archer takes instead, and the warrior takes back with no magician1
    // left: g = [650, 200 - 650 = -450, 650 + 450 = 1100] -> 650.
    {"magician1 cannot act on a sword", "magician", "", "7k/8/3ga3/3a4/2S5/3W4/8/7K w 0 1", "c4d5", NORMAL,
     SIEGE_NORMAL, 650},
    // The d7 magician cannot lower the sword that took; the warrior takes
    // it instead: g = [200, 200 - 200 = 0] -> 0.
    {"magician cannot act on a sword", "magician", "", "7k/3mw3/8/3s4/2S5/8/8/7K w 0 1", "c4d5", NORMAL,
     SIEGE_NORMAL, 0},
    // The black assassin on d7 reaches d5 once the d6 archer has left:
    // g = [1600, 650 - 1600 = -950, 650 + 950 = 1600, 650 - 1600 = -950]
    // -> 950 (without the assassin it would be 1600).
    {"revealed assassin", "magician", "", "7k/3n4/3a4/3w4/2A1A3/8/8/7K w 0 1", "c4d5", NORMAL, SIEGE_NORMAL, 950},
    // The leader takes last. With one black sword left it is safe: g =
    // [650, 650 - 650 = 0, 200 - 0 = 200] -> 200.
    {"leader takes back safely", "magician", "", "7k/8/2s5/3a4/2A5/3K4/8/8 w 0 1", "c4d5", NORMAL, SIEGE_NORMAL,
     200},
    // With a second sword the leader would be lost: g[2] is capped by the
    // leader-loss entry 16 * 2100, so the result is that of [650, 0]: 0.
    {"leader declines a defended square", "magician", "", "7k/8/2s1s3/3a4/2A5/3K4/8/8 w 0 1", "c4d5", NORMAL,
     SIEGE_NORMAL, 0},
    // The leader itself takes and the d7 warrior takes it back; the c4
    // sword may not take a warrior and the leader, taken already, cannot
    // come again: g = [650, 2300 - 650 = 1650] -> -1650.
    {"leader lost after taking", "magician", "", "7k/3w4/8/3a4/2S5/3K4/8/8 w 0 1", "d3d5", NORMAL, SIEGE_NORMAL,
     -1650},
    // The same defence of several leaders: a single leader offers its
    // warrior (type order) before its magician2: g = [650, 0, 650] -> 650.
    {"single leader: warrior before magician2", "magician", "", "7k/3H4/4a3/3a4/2A5/3W4/8/7K w 0 1", "c4d5",
     NORMAL, SIEGE_NORMAL, 650},
    // With a bondsman beside the vorn the magician2 comes first and lowers
    // the archer to a sword: g = [650, 0, 650 - 200 = 450] -> 450.
    {"several leaders: magician2 before warrior", "magician", "", "7k/3H4/4a3/3a4/2A5/3W4/7F/7K w 0 1", "c4d5",
     NORMAL, SIEGE_NORMAL, 450},
    // A sword takes an archer and becomes one: g[0] = 650 + (650 - 200) =
    // 1100; the e6 archer takes it back: g = [1100, 650 - 1100] -> 450.
    {"capture promotion, defended", "magician", "capturepromotions", "7k/8/4a3/3a4/2S5/8/8/7K w 0 1", "c4d5",
     PROMOTION, SIEGE_NORMAL, 450},
    // A promotion on the enemy base: archer to warrior, 1600 - 650 = 950;
    // the a8 archer takes the warrior: g = [950, 1600 - 950] -> -650.
    {"base promotion, defended", "magician", "", "a6k/8/A7/8/8/8/8/7K w 0 1", "a6b7", PROMOTION, SIEGE_NORMAL,
     -650},
    // The black sword that takes back becomes an archer (+450) and counts
    // as one when the e4 archer takes it: g = [650, 0 + 450, 650 - 450 =
    // 200] -> min(450, -200), min(650, 200).
    {"promotion in the sequence", "magician", "capturepromotions", "7k/8/2s5/3a4/2A1A3/8/8/7K w 0 1", "c4d5",
     NORMAL, SIEGE_NORMAL, 200},
    // Magician and warrior trade roles: archer 650 + magician2 1450 -
    // warrior 1600 - magician 1025.
    {"undefended exchange", "magician", "", "7k/8/8/8/2MW4/8/8/7K w 0 1", "c4d4", EXCHANGE, SIEGE_NORMAL, -525},
    // The square counts the magician2; the e5 archer takes it and the
    // magician2 beside it lowers that archer: g = [-525, 1450 + 525 =
    // 1975, 650 - 200 - 1975 = -1525] -> min(1975, 1525), min(-525, -1525).
    {"defended exchange", "magician", "", "7k/8/8/4a3/2MW4/8/8/7K w 0 1", "c4d4", EXCHANGE, SIEGE_NORMAL, -1525},
    // The captive carried off a1 is freed as a vorn there (white has no
    // leader rank): 2300.
    {"drop-off releases the vorn", "rescuevorn", "", "4f3/8/8/8/8/8/8/W5F1 w 0 1 a1 1 - 1", "a1b1", NORMAL,
     CAPTIVE_DROPOFF, 2300},
    // Taking the b1 archer in the drop-off: the archer is gone, 2300 + 650.
    {"drop-off with a capture", "rescuevorn", "", "4f3/8/8/8/8/8/8/Wa4F1 w 0 1 a1 1 - 1", "a1b1", NORMAL,
     CAPTIVE_DROPOFF, 2950},
    // The b2 archer takes the freed vorn and the warrior, now on b1, takes
    // back: g = [2300, 2300 - 2300 = 0, 650 - 0 = 650] -> 650.
    {"defended drop-off", "rescuevorn", "", "4f3/8/8/8/8/8/1a6/W5F1 w 0 1 a1 1 - 1", "a1b1", NORMAL,
     CAPTIVE_DROPOFF, 650},
    // A side with a leader rank gets no vorn: a plain move to an empty
    // square.
    {"drop-off with a leader already", "rescuevorn", "", "4f3/8/8/8/8/1J6/8/W7 w 0 1 a1 1 - 1", "a1b1", NORMAL,
     CAPTIVE_DROPOFF, 0},
};

TEST_F(See, HandWorkedPositions) {
  for (const SeeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Position pos;
    ASSERT_TRUE(setup_game(pos, c.game, c.rules, c.fen)) << c.fen;
    const Move m = read_move(pos, c.move);
    ASSERT_EQ(type_of(m), c.type);
    ASSERT_EQ(siege_type_of(m), c.kind);
    EXPECT_EQ(pos.see(m), c.value);
  }
}

TEST_F(See, DemotionWithoutALowerType) {
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", "7k/8/8/3s4/3M4/8/8/7K w 0 1"));
  // A sword cannot be lowered, and an empty square outside a tower holds
  // nothing to lower.
  for (Square to : {SQ_D5, SQ_D6}) {
    const Move m = make_move(SQ_D4, to, DEMOTION);
    EXPECT_EQ(pos.see(m), 0);
    // The diagnostics are printed only with the debug switch.
    ValueGuard<bool> debug(debug_demotion, true);
    CoutCapture out;
    EXPECT_EQ(pos.see(m), 0);
    EXPECT_NE(out.str().find("see: demotionType?\n"), std::string::npos);
  }
  CoutCapture quiet;
  pos.see(make_move(SQ_D4, SQ_D5, DEMOTION));
  EXPECT_EQ(quiet.str(), "");
}

TEST_F(See, CaptureOrderFollowsTheValues) {
  const int identity[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0};
  struct {
    int swordsTakeMounts;
    int order[16];
  } const kRows[] = {
      // Sword 200 is the cheapest type, the magicians follow the five
      // cheapest types, then vorn sword 825, vorn archer 1150, warrior,
      // bondsman, vorn.
      {0, {0, 1, 2, 3, 4, 5, 7, 11, 10, 6, 8, 9, 0, 0, 0, 0}},
      // A sword that takes mounts (275) is dearer than a magician1 (250).
      {1, {0, 2, 1, 3, 4, 5, 7, 11, 10, 6, 8, 9, 0, 0, 0, 0}},
  };
  for (const auto& r : kRows) {
    sword_can_capture_sliders = r.swordsTakeMounts;
    updateVariablePieceValues(false);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(SeePieceTypeOrder[0][i], identity[i]) << i;
      EXPECT_EQ(SeePieceTypeOrder[1][i], r.order[i]) << r.swordsTakeMounts << " entry " << i;
    }
  }
}

TEST_F(See, SignOnlyEvaluatesPossibleLosses) {
  Position pos;
  ASSERT_TRUE(setup_game(pos, "magician", "", "7k/8/4a3/4w3/3S4/8/8/7K w 0 1"));
  // A sword takes a warrior: 1 without evaluating (the full value is
  // 1600 - 200, the e6 archer taking the sword back).
  const Move takesWarrior = make_move(SQ_D4, SQ_E5);
  EXPECT_EQ(pos.see_sign(takesWarrior), 1);
  EXPECT_EQ(pos.see(takesWarrior), 1400);
  // A step onto an empty square the archer guards: the full evaluation,
  // which loses the sword.
  const Move step = make_move(SQ_D4, SQ_D5);
  EXPECT_EQ(pos.see_sign(step), -200);
}

// A crowded set-up in which more captures on one square are possible than
// the swap list holds. Extended magicians (reach 3, value 1425) on every
// line square of d4 out to distance 3, archers on its neighbours, warriors
// on the eight squares a knight's move away: 32 pieces reach d4, each side
// 16, and the magician on d2 that demotes first stays on its square and
// acts again. The leaders are vorn swords far away, to keep both armies
// within the set-up's material bound.
//
// The d2 magician lowers the d4 warrior: g0 = 1600 - 650 = 950, and the
// magician counts on d4. The eight archers take in turn (black first):
// g1 = 1425 - 950 = 475, then 650 - g alternately: 175, 475, ... g8 = 175.
// The sixteen magicians demote in turn: g9 = 650 - 200 - 175 = 275 (the
// archer to a sword), then 1425 - 250 - g: 900, 275, ... g24 = 900. The
// warriors: g25 = 1425 - 900 = 525, then 1600 - g: 1075, 525, ...
// g31 = 525 fills the list (the last white warrior's g32 = 1075 finds no
// room). Backing up from g31 = 525: the warriors' entries alternate
// -525/525, g24 = -525, the magicians' 275/-275, the archers' 275/-275 down
// to g1 = min(475, 275), and g0 = min(950, -275) = -275. The full list of
// 33 entries would give 175.
TEST_F(See, ACrowdedSquareFillsTheSwapList) {
  Position pos;
  const char* fen = "7i/m2m2m1/1mwmwm2/1waaaw2/MMAwamm1/1WAAAW2/1MWMWM2/M2M2MI w 0 1";
  ASSERT_TRUE(setup_game(pos, "magician", "magicianextendeddemotionsqs 1", fen));
  // Every piece but the leaders reaches d4 once the pieces between have
  // gone (the magicians' demotion jumps).
  int reaching = 0;
  for (Bitboard b = pos.pieces() & ~pos.pieces(VORN_SWORD) & ~square_bb(SQ_D4); b;) {
    const Square s = pop_lsb(&b);
    reaching += (pos.attackers_to(SQ_D4, square_bb(s)) & s) != 0;
  }
  ASSERT_EQ(reaching, 32);
  const Move m = read_move(pos, "d2d4");
  ASSERT_EQ(type_of(m), DEMOTION);
  EXPECT_EQ(pos.see(m), -275);
}

// ---------------------------------------------------------------------------
// Over random games of every game type: the evaluation of every legal move
// leaves the position as it was, byte for byte.

struct RandomStart {
  const char* game;
  const char* rules;
  const char* fen;  // empty: the start board
};

const RandomStart kRandomStarts[] = {
    {"basic", "", ""},
    {"magician", "", ""},
    {"magician", "nobondsmenleaders", ""},
    {"magician", "capturepromotions swordscapturemounts", ""},
    {"powermagician", "magicianextendeddemotionsqs 2 powermagicianextendeddemotionsqs 1", ""},
    {"rescuegeneral", "", ""},
    {"rescuegeneral", "capturepromotions", ""},
    {"rescuevorn", "", ""},
    {"rescuevorn", "capturepromotions", ""},
    // A captive on its drop-off square, so that drop-offs are among the
    // moves.
    {"rescuevorn", "", "4f3/8/8/8/8/8/7a/W5F1 w 0 1 a1 1 - 1"},
};

TEST_F(See, LeavesThePositionUnchanged) {
  RKISS rng(11);
  int byType[4] = {0, 0, 0, 0}, siegeKinds[4] = {0, 0, 0, 0};
  const int64_t sequencesBefore = seeCnt;
  for (const RandomStart& start : kRandomStarts) {
    SCOPED_TRACE(std::string(start.game) + " [" + start.rules + "]");
    for (int game = 0; game < 4; ++game) {
      Position pos;
      ASSERT_TRUE(setup_game(pos, start.game, start.rules, start.fen));
      std::vector<StateInfo> states(150);
      for (int ply = 0; ply < 150; ++ply) {
        MoveList<LEGAL> moves(pos);
        if (moves.size() == 0)
          break;
        const Key key = pos.key();
        std::vector<unsigned char> before(sizeof(Position)), after(sizeof(Position));
        std::memcpy(before.data(), static_cast<const void*>(&pos), sizeof(Position));
        for (const MoveStack& ms : moves) {
          pos.see(ms.move);
          pos.see_sign(ms.move);
          ++byType[type_of(ms.move) >> 14];
          ++siegeKinds[siege_type_of(ms.move) >> 12];
        }
        std::memcpy(after.data(), static_cast<const void*>(&pos), sizeof(Position));
        ASSERT_EQ(pos.key(), key) << pos.fen();
        ASSERT_TRUE(before == after) << pos.fen();
        const Move m = moves.begin()[rng.rand<uint32_t>() % moves.size()].move;
        CheckInfo ci(pos);
        pos.do_move(m, states[ply], ci, pos.move_attacks_leader(m, ci));
      }
    }
  }
  // Every move type and siege kind was among the moves evaluated, and
  // exchanges were played out.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(byType[i], 0) << "move type " << i;
    EXPECT_GT(siegeKinds[i], 0) << "siege kind " << i;
  }
  EXPECT_GT(seeCnt, sequencesBefore);
}

}  // namespace
