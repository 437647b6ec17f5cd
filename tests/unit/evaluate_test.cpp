// The static evaluation. Term by term on small positions, each figure
// worked out by hand from the game's tables; the colour symmetry of the
// evaluation and its agreement with its trace over random games; the bounds
// of its values, the search-root values it reads, and the options that
// weigh its terms.
//
// Conventions of the hand arithmetic below: scores are middle-game/end-game
// pairs; mobility is weighted 252/344 (so m/e becomes m*252/256, e*344/256,
// truncated), space 46/0; "reaches" lists the squares of a piece's attack
// set inside its mobility area. Positions are White to move unless said.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitcount.h"
#include "game_setup.h"
#include "material.h"
#include "movegen.h"
#include "notation.h"
#include "rkiss.h"
#include "search.h"
#include "search_root.h"
#include "test_setup.h"
#include "ucioption.h"

namespace {

// ---------------------------------------------------------------------------
// Reading the trace

// One row of the trace table in value units: each side's two halves and
// their difference. The rows formed as a difference only (material and
// tempo, imbalance, total) carry their figures in total.
struct Row {
  int w[2] = {0, 0}, b[2] = {0, 0}, total[2] = {0, 0};
};

using Table = std::map<std::string, Row>;

int hundredths(const std::string& token) { return int(std::lround(std::stod(token) * 100)); }

// The rows of a trace text, by name; empty when the text holds no table.
Table parse_table(const std::string& text) {
  Table table;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos || line.find("MG") != std::string::npos ||
        line.find("Eval term") != std::string::npos)
      continue;
    std::string name = line.substr(0, bar);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    std::string rest = line.substr(bar);
    for (char& c : rest)
      if (c == '|')
        c = ' ';
    std::istringstream fields(rest);
    std::vector<std::string> tokens;
    for (std::string t; fields >> t;)
      tokens.push_back(t);
    if (tokens.size() != 6)
      continue;
    Row row;
    if (tokens[0] != "---") {
      row.w[0] = hundredths(tokens[0]);
      row.w[1] = hundredths(tokens[1]);
      row.b[0] = hundredths(tokens[2]);
      row.b[1] = hundredths(tokens[3]);
    }
    row.total[0] = hundredths(tokens[4]);
    row.total[1] = hundredths(tokens[5]);
    table[name] = row;
  }
  return table;
}

// The trace shows every figure in units of the sword's middle-game value,
// with two decimals. Read with that unit set to 100, every figure is an
// exact integer. Besides the display the unit enters only the bare-leader
// endgame, the siege material when the two sides have different numbers of
// swords, and the root's sword difference, which a trace sets but never
// uses (a root has traded nothing); the positions read this way avoid the
// first two.
std::string exact_trace(const Position& pos) {
  ValueGuard<int16_t> unit(SwordValueMg, int16_t(100));
  return Eval::trace(pos);
}

Table exact_table(const Position& pos) { return parse_table(exact_trace(pos)); }

// The names of the rows that enter the score: all but the two leader rows,
// which only the trace shows, and the total.
bool enters_score(const std::string& name) {
  return name != "Vorn safety" && name != "Vorn threat" && name != "Total";
}

// The "v=" figure of the closing line.
int traced_value(const std::string& text) {
  const size_t at = text.rfind("(v=");
  return at == std::string::npos ? 99999 : std::stoi(text.substr(at + 3));
}

// The blend of a score by the game phase, rounded to a multiple of 8 as the
// evaluation rounds it (halves upwards).
int blend(int mg, int eg, int phase) {
  const int r = (mg * phase + eg * (128 - phase)) / 128;
  return (r + 4) & ~7;
}

// The evaluation of pos as a search started on it would ask for it.
Value evaluate_as_root(Position& pos) {
  Search::set_root_globals(pos);
  pos.start_move_line();
  Value margin;
  return Eval::evaluate(pos, margin);
}

::testing::AssertionResult set_up(Position& pos, const std::string& game, const std::string& rules,
                                  const std::string& fen) {
  if (!setup_game(pos, game, rules, fen))
    return ::testing::AssertionFailure() << "set-up refused: " << game << " [" << rules << "] " << fen;
  // The vorn sword's threat row follows the sword rule, as after a change
  // of the rules.
  Eval::init();
  return ::testing::AssertionSuccess();
}

// Makes the moves of a blank-separated list of move texts, each of which
// must be legal; states holds their state records (a deque keeps them in
// place as it grows).
::testing::AssertionResult play(Position& pos, const std::string& moves, std::deque<StateInfo>& states) {
  std::istringstream is(moves);
  for (std::string text; is >> text;) {
    const Move m = quick_move_from_uci(pos, text);
    if (m == MOVE_NONE || !MoveList<LEGAL>(pos).contains(m))
      return ::testing::AssertionFailure() << "not a legal move: " << text << " in " << pos.fen();
    states.emplace_back();
    CheckInfo ci(pos);
    pos.do_move(m, states.back(), ci, pos.move_attacks_leader(m, ci));
  }
  return ::testing::AssertionSuccess();
}

class Evaluation : public ::testing::Test {
 protected:
  // The weights come from the options, which other tests clear.
  void SetUp() override {
    init_engine_tables();
    Options.clear();
    UCI::init_options(Options);
    Eval::init();
  }

  // Destroyed in reverse order: the rules come back first, then the
  // evaluation's weights and threat row are made from them again.
  struct ReInit {
    ~ReInit() { Eval::init(); }
  } reinit;
  RuleGuard rules;
};

// ---------------------------------------------------------------------------
// Term by term: one row of the trace, both sides' halves

struct TermCase {
  const char* what;
  const char* rules;  // game type "magician" throughout
  const char* fen;
  const char* row;
  int w[2], b[2];
};

void expect_terms(const TermCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const TermCase& c = cases[i];
    SCOPED_TRACE(std::string(c.what) + ": [" + c.rules + "] " + c.fen);
    Position pos;
    ASSERT_TRUE(set_up(pos, "magician", c.rules, c.fen));
    const Table table = exact_table(pos);
    ASSERT_TRUE(table.count(c.row)) << exact_trace(pos);
    const Row& row = table.at(c.row);
    EXPECT_EQ(c.w[0], row.w[0]);
    EXPECT_EQ(c.w[1], row.w[1]);
    EXPECT_EQ(c.b[0], row.b[0]);
    EXPECT_EQ(c.b[1], row.b[1]);
    EXPECT_EQ(c.w[0] - c.b[0], row.total[0]);
    EXPECT_EQ(c.w[1] - c.b[1], row.total[1]);
  }
}

template <size_t N>
void expect_terms(const TermCase (&cases)[N]) {
  expect_terms(cases, N);
}

TEST_F(Evaluation, TempoGoesToTheSideToMove) {
  // The first row holds material, piece squares and the side-to-move bonus
  // 24/11; no other term depends on who is to move.
  Position white, black;
  ASSERT_TRUE(set_up(white, "magician", "", "7k/7s/8/8/3S4/8/8/K7 w 0 1"));
  ASSERT_TRUE(set_up(black, "magician", "", "7k/7s/8/8/3S4/8/8/K7 b 0 1"));
  const Table w = exact_table(white), b = exact_table(black);
  const ScoreSum psq = white.psq_score();
  EXPECT_EQ(psq.mg + 24, w.at("Material, PST, Tempo").total[0]);
  EXPECT_EQ(psq.eg + 11, w.at("Material, PST, Tempo").total[1]);
  EXPECT_EQ(psq.mg - 24, b.at("Material, PST, Tempo").total[0]);
  EXPECT_EQ(psq.eg - 11, b.at("Material, PST, Tempo").total[1]);
  EXPECT_EQ(48, w.at("Total").total[0] - b.at("Total").total[0]);
  EXPECT_EQ(22, w.at("Total").total[1] - b.at("Total").total[1]);
}

TEST_F(Evaluation, MobilityCountsTheSquaresOfEachArea) {
  // clang-format off
  const TermCase cases[] = {
      // Sword d4 reaches c3 c5 e3 e5: 32/24 -> 31/32. Sword h7 reaches g6 g8:
      // 18/12 -> 17/16. (The leaders score no mobility.)
      {"sword on an open board", "", "7k/7s/8/8/3S4/8/8/K7 w 0 1", "Mobility", {31, 32}, {17, 16}},
      // Sword f6 attacks e5: d4 keeps c3 c5 e3, 25/18 -> 24/24; f6 loses e5
      // to d4 and keeps e7 g5 g7: 24/24.
      {"squares an enemy sword attacks", "", "7k/8/5s2/8/3S4/8/8/K7 w 0 1", "Mobility", {24, 24}, {24, 24}},
      // Warrior a1 reaches a2 b1 b2 a3 b3 c1 c2 c3: 8/23 -> 7/30. Its area
      // keeps b2, which sword c3 attacks, while swords do not take mounts.
      // Sword c3 reaches b2 d2 b4 d4: 31/32.
      {"warrior, swords not taking mounts", "", "7k/8/8/8/8/2s5/8/W6K w 0 1", "Mobility", {7, 30}, {31, 32}},
      // With swords taking mounts b2 leaves the warrior's area: 7 squares,
      // 5/19 -> 4/25.
      {"warrior, swords taking mounts", "swordscapturemounts", "7k/8/8/8/8/2s5/8/W6K w 0 1", "Mobility", {4, 25},
       {31, 32}},
      // Bondsman a1 (not a leader): a2 b1 b2 a3 b3 c1 c2 c3 and the line
      // squares a4 d1: 12/32 -> 11/43.
      {"bondsman that does not lead", "nobondsmenleaders", "7k/7s/8/8/8/8/8/F6K w 0 1", "Mobility", {11, 43},
       {17, 16}},
      // A leading bondsman scores no mobility.
      {"bondsman that leads", "", "7k/7s/8/8/8/8/8/F6K w 0 1", "Mobility", {0, 0}, {17, 16}},
      // Magician d4: the 12 squares of its standard reach, 45/70 -> 44/94.
      {"magician", "", "7k/7s/8/8/3M4/8/8/K7 w 0 1", "Mobility", {44, 94}, {17, 16}},
      // Its reach one square further holds 20 squares (19 in its area, a1
      // is ours), beyond the last entry of its row: 0/0.
      {"magician beyond its row", "magicianextendeddemotionsqs 1", "7k/7s/8/8/3M4/8/8/K7 w 0 1", "Mobility", {0, 0},
       {17, 16}},
  };
  // clang-format on
  expect_terms(cases);
}

TEST_F(Evaluation, MountsReachPastTheirOwnScreensAndLineMovers) {
  const TermCase cases[] = {
      // Warrior a1 with our sword on b2, not a screen while swords do not
      // take mounts: a2 b1 a3 b3 c1 c2, 3/13; sword b2: c1 a3 c3, 25/18.
      // Sum 28/31 -> 27/41.
      {"sword that is no screen", "", "7k/7s/8/8/8/8/1S6/W6K w 0 1", "Mobility", {27, 41}, {17, 16}},
      // When swords take mounts the sword screens: the warrior's diagonal
      // reaches c3 past it, 5/19. Sum 30/37 -> 29/49.
      {"sword that screens", "swordscapturemounts", "7k/7s/8/8/8/8/1S6/W6K w 0 1", "Mobility", {29, 49}, {17, 16}},
      // Our archer b2 screens: warrior 7 squares 5/19; archer a2 a3 b1 b3 c1
      // c2 c3, 32/24. Sum 37/43 -> 36/57.
      {"archer screen", "", "7k/7s/8/8/8/8/1A6/W6K w 0 1", "Mobility", {36, 57}, {17, 16}},
      // Our vorn b2 is a line mover: the warrior reaches c3 past it, 5/19 ->
      // 4/25.
      {"own line mover", "", "7k/7s/8/8/8/8/1K6/W7 w 0 1", "Mobility", {4, 25}, {17, 16}},
      // Bondsman a1 with our archer two squares up on a3: its line move
      // reaches a4 past it. a2 b1 b2 b3 c1 c2 c3 d1 a4: 10/27; archer a3: a2
      // a4 b2 b3 b4, 18/15. Sum 28/42 -> 27/56.
      {"line move past an archer", "nobondsmenleaders", "7k/7s/8/8/8/A7/8/F6K w 0 1", "Mobility", {27, 56}, {17, 16}},
      // A magician1 on a3 stops the line move: 8 squares 8/23; magician1 a2
      // a4 b3, 25/18. Sum 33/41 -> 32/55.
      {"line move stopped", "nobondsmenleaders", "7k/7s/8/8/8/G7/8/F6K w 0 1", "Mobility", {32, 55}, {17, 16}},
  };
  expect_terms(cases);
}

TEST_F(Evaluation, PiecesStandingWhereEnemySwordsAndMagician1sAttack) {
  // The piece on b2 is attacked by sword c3 and/or magician1 b3. A sword
  // threat is counted first; the magician1 threat only when the sword's is
  // not. Mounts (warrior, bondsman, vorn) fear swords only while swords
  // take mounts. The vorn-rank leaders beside a bondsman are never in check.
  // clang-format off
  const TermCase cases[] = {
      {"archer, sword", "", "7k/8/8/8/8/2s5/1A6/7K w 0 1", "Archers", {-45, -60}, {0, 0}},
      {"archer, magician1", "", "7k/8/8/8/8/1g6/1A6/7K w 0 1", "Archers", {-32, -40}, {0, 0}},
      {"archer, both: the sword only", "", "7k/8/8/8/8/1gs5/1A6/7K w 0 1", "Archers", {-45, -60}, {0, 0}},
      {"magician1, sword", "", "7k/8/8/8/8/2s5/1G6/7K w 0 1", "Magician1", {-15, -25}, {0, 0}},
      {"magician1, magician1: nothing", "", "7k/8/8/8/8/1g6/1G6/7K w 0 1", "Magician1", {0, 0}, {0, 0}},
      {"warrior, sword: nothing", "", "7k/8/8/8/8/2s5/1W6/7K w 0 1", "Warriors", {0, 0}, {0, 0}},
      {"warrior, both: the magician1", "", "7k/8/8/8/8/1gs5/1W6/7K w 0 1", "Warriors", {-38, -45}, {0, 0}},
      {"warrior, both, swords take mounts: the sword", "swordscapturemounts", "7k/8/8/8/8/1gs5/1W6/7K w 0 1",
       "Warriors", {-56, -70}, {0, 0}},
      {"bondsman, magician1", "", "7k/8/8/8/8/1g6/1F6/7K w 0 1", "Bondsmen", {-58, -60}, {0, 0}},
      {"bondsman, sword taking mounts", "swordscapturemounts", "7k/8/8/8/8/1gs5/1F6/7K w 0 1", "Bondsmen",
       {-76, -99}, {0, 0}},
      {"vorn, both: the magician1", "", "7k/F7/8/8/8/1gs5/1K6/8 w 0 1", "Vorn", {-53, -69}, {0, 0}},
      {"vorn, swords take mounts", "swordscapturemounts", "7k/F7/8/8/8/1gs5/1K6/8 w 0 1", "Vorn", {-86, -118},
       {0, 0}},
      {"vorn archer, sword", "", "7k/F7/8/8/8/2s5/1J6/8 w 0 1", "Vorn Archer", {-56, -70}, {0, 0}},
      {"vorn archer, swords take mounts", "swordscapturemounts", "7k/F7/8/8/8/2s5/1J6/8 w 0 1", "Vorn Archer",
       {-84, -116}, {0, 0}},
      {"vorn sword, swords take mounts", "swordscapturemounts", "7k/F7/8/8/8/1gs5/1I6/8 w 0 1", "Vorn Sword",
       {-82, -114}, {0, 0}},
  };
  // clang-format on
  expect_terms(cases);
}

TEST_F(Evaluation, PinsAgainstTheEnemyLeaders) {
  // Each enemy piece on the route from our piece to an enemy leader scores
  // the threat of our piece's type against its type (warrior or vorn
  // against an archer 15/39, assassin against an archer 24/49). A route is
  // the first-step squares of a warrior's two-step move, or the squares
  // between on a line. A line needs exactly one piece on it; a two-step
  // route any, but all its squares when the enemy has several leaders,
  // whose first leader then must be worth at least our piece.
  // clang-format off
  const TermCase cases[] = {
      // Warrior d8 to vorn f8 over e7 e8; archer e8; one leader.
      {"two-step route, one leader", "", "3Wak2/8/8/8/8/8/8/6SK w 0 1", "Warriors", {15, 39}, {0, 0}},
      // The same against a vorn with a bondsman a1 beside it: e7 is empty.
      {"two-step route half full, two leaders", "", "3Wak2/8/8/8/8/8/8/f5SK w 0 1", "Warriors", {0, 0}, {0, 0}},
      // Both route squares hold archers: 2 x 15/39.
      {"two-step route full, two leaders", "", "3Wak2/4a3/8/8/8/8/8/f5SK w 0 1", "Warriors", {30, 78}, {0, 0}},
      // Warrior d7 to vorn f7 over e6 e7 e8: two of the three squares held.
      {"three-square route, two held", "", "8/3Wak2/4a3/8/8/8/8/f5SK w 0 1", "Warriors", {0, 0}, {0, 0}},
      {"three-square route, all held", "", "4a3/3Wak2/4a3/8/8/8/8/f5SK w 0 1", "Warriors", {45, 117}, {0, 0}},
      // Warrior d8 to vorn f6 on the diagonal, over e7.
      {"line of a two-step move", "", "3W4/4a3/5k2/8/8/8/8/6SK w 0 1", "Warriors", {15, 39}, {0, 0}},
      // The same against a vorn archer (1150) with a bondsman: worth less
      // than the warrior (1600).
      {"leader worth less than the piece", "", "3W4/4a3/5j2/8/8/8/8/f5SK w 0 1", "Warriors", {0, 0}, {0, 0}},
      // Vorn d1 to vorn d4 on its line move over d2 d3; archer d3.
      {"line move", "", "8/8/8/8/3k4/3a4/8/3K3S w 0 1", "Vorn", {15, 39}, {0, 0}},
      // Our own sword on d2 as well: two pieces on the line.
      {"line with two pieces", "", "8/8/8/8/3k4/3a4/3S4/3K4 w 0 1", "Vorn", {0, 0}, {0, 0}},
      // Two bondsmen lead: a8 first, f4 second. Against the second leader the
      // worth of the leader is not asked: vorn f1 over f2 f3 to f4.
      {"second leader, a bondsman", "", "f7/8/8/8/5f2/5a2/8/5K1S w 0 1", "Vorn", {15, 39}, {0, 0}},
      // With f4 the first leader, the bondsman (2100) is worth less than the
      // vorn (2300).
      {"first leader, a bondsman", "", "8/8/8/8/5f2/5a2/8/f4K1S w 0 1", "Vorn", {0, 0}, {0, 0}},
      // Vorn a8 leads first, bondsman f8 second: warrior d8 over e7 e8.
      {"second leader beside a vorn", "", "k2Waf2/4a3/8/8/8/8/8/6SK w 0 1", "Warriors", {30, 78}, {0, 0}},
      {"bondsman that does not lead", "nobondsmenleaders", "k2Waf2/4a3/8/8/8/8/8/6SK w 0 1", "Warriors", {0, 0},
       {0, 0}},
      // Assassin d8 to vorn f8 over e8.
      {"assassin", "", "3Nak2/8/8/8/8/8/8/6SK w 0 1", "Assassins", {24, 49}, {0, 0}},
  };
  // clang-format on
  expect_terms(cases);
}

TEST_F(Evaluation, OutpostsWithAndWithoutSupport) {
  // Outpost values from the owner's side: magician d4 35, magician1 d5 22,
  // assassin d5 26, assassin d3 12, archer c5 (c4 for Black) 17, warrior d4
  // 12. Unsupported b gives b/(b/2); support by our assassins, archers or
  // magician1s scored before gives t = b/2 + (the enemy has that type ? b :
  // 2b), as t/(t/2); support by swords alone first scales b by 3/4.
  // clang-format off
  const TermCase cases[] = {
      {"unsupported", "", "k6s/8/8/8/3M4/8/8/6SK w 0 1", "Magician", {35, 17}, {0, 0}},
      // Assassin d3 covers d4: 17 + 70 = 87.
      {"supported by an assassin", "", "k6s/8/8/8/3M4/3N4/8/6SK w 0 1", "Magician", {87, 43}, {0, 0}},
      // The assassin's own outpost on d3: unsupported 12/6.
      {"the supporting assassin", "", "k6s/8/8/8/3M4/3N4/8/6SK w 0 1", "Assassins", {12, 6}, {0, 0}},
      // The enemy has a magician too: 17 + 35 = 52.
      {"supported, like enemy piece", "", "km5s/8/8/8/3M4/3N4/8/6SK w 0 1", "Magician", {52, 26}, {0, 0}},
      // Sword c3 alone: b = 35 * 3/4 = 26, 13 + 52 = 65.
      {"supported by a sword", "", "k6s/8/8/8/3M4/2S5/8/7K w 0 1", "Magician", {65, 32}, {0, 0}},
      {"supported by a sword, like enemy piece", "", "km5s/8/8/8/3M4/2S5/8/7K w 0 1", "Magician", {39, 19},
       {0, 0}},
      // An enemy archer beside d4 leaves no outpost; the archer c5 has its
      // own (c4 seen from Black), 17/8.
      {"enemy archer beside", "", "k6s/8/8/2a5/3M4/8/8/6SK w 0 1", "Magician", {0, 0}, {0, 0}},
      {"the enemy archer's own", "", "k6s/8/8/2a5/3M4/8/8/6SK w 0 1", "Archers", {0, 0}, {17, 8}},
      // An enemy sword beside a warrior leaves its outpost while swords do
      // not take mounts...
      {"warrior, enemy sword", "", "k6s/8/8/2s5/3W4/8/8/7K w 0 1", "Warriors", {12, 6}, {0, 0}},
      // ...and threatens it instead when they do.
      {"warrior, enemy sword taking mounts", "swordscapturemounts", "k6s/8/8/2s5/3W4/8/8/7K w 0 1", "Warriors",
       {-56, -70}, {0, 0}},
      // Magician1s are scored before archers: archer e5 does not support d5.
      {"magician1, archer scored later", "", "k6s/8/8/3GA3/8/8/8/6SK w 0 1", "Magician1", {22, 11}, {0, 0}},
      // Archer e5 itself (30) is supported by magician1 d5: 15 + 60 = 75.
      {"archer, magician1 scored before", "", "k6s/8/8/3GA3/8/8/8/6SK w 0 1", "Archers", {75, 37}, {0, 0}},
      // Sword c4: b = 22 * 3/4 = 16, 8 + 32 = 40.
      {"magician1, sword", "", "k6s/8/8/3G4/2S5/8/8/7K w 0 1", "Magician1", {40, 20}, {0, 0}},
      // Assassins are scored before archers too.
      {"assassin, archer scored later", "", "k6s/8/8/3NA3/8/8/8/6SK w 0 1", "Assassins", {26, 13}, {0, 0}},
      // Black's magician on d5 stands on d4 seen from Black: 35/17.
      {"black side", "", "k6s/8/8/3m4/8/8/8/6SK w 0 1", "Magician", {0, 0}, {35, 17}},
  };
  // clang-format on
  expect_terms(cases);
}

TEST_F(Evaluation, ThreatsAgainstEnemyPieces) {
  // Enemy assassins, archers and magicians that no sword, magician1,
  // magician, warrior, bondsman or leader of theirs covers: 25/10, twice
  // for two or more. Enemy pieces our swords, magician1s, magicians,
  // mounts or leader attack and that their assassins and archers (their
  // assassins and swords, while swords take mounts) do not cover are weak;
  // each type of our attackers scores each type of weak piece it reaches
  // once. While swords do not take mounts, our non-mounts do not score a
  // type of which some piece stands where their swords attack.
  // clang-format off
  const TermCase cases[] = {
      {"one uncovered minor", "", "k7/8/8/4a3/8/8/8/6SK w 0 1", "Threats", {25, 10}, {0, 0}},
      {"two uncovered minors", "", "k7/8/8/4a3/4n3/8/8/6SK w 0 1", "Threats", {50, 20}, {0, 0}},
      {"uncovered magician", "", "k7/8/8/7m/8/8/8/6SK w 0 1", "Threats", {25, 10}, {0, 0}},
      {"three uncovered minors", "", "k7/8/8/4a2m/4n3/8/8/6SK w 0 1", "Threats", {50, 20}, {0, 0}},
      // Sword d6 covers e5.
      {"minor covered by a sword", "", "k7/8/3s4/4a3/8/8/8/6SK w 0 1", "Threats", {0, 0}, {0, 0}},
      // Assassin e5, uncovered 25/10, weak: warrior d3 15/39, archer f4
      // 24/49. Sum 64/98.
      {"weak assassin", "", "k7/8/8/4n3/5A2/3W4/8/7K w 0 1", "Threats", {64, 98}, {0, 0}},
      // Sword d6 covers e5 and stands over an assassin: only the warrior
      // scores, 15/39.
      {"assassin under its sword", "", "k7/8/3s4/4n3/5A2/3W4/8/7K w 0 1", "Threats", {15, 39}, {0, 0}},
      // While swords take mounts the sword defends it: nothing.
      {"assassin defended by its sword", "swordscapturemounts", "k7/8/3s4/4n3/5A2/3W4/8/7K w 0 1", "Threats",
       {0, 0}, {0, 0}},
      // Sword b8 stands over our own assassin c7: still no archer threat on
      // assassins. White: uncovered 25/10 + warrior 15/39. Black: our c7 is
      // uncovered, 25/10, and vorn a8 attacks it, 15/39.
      {"our assassin under their sword", "", "ks6/2N5/8/4n3/5A2/3W4/8/7K w 0 1", "Threats", {40, 49}, {40, 49}},
      // Archer f6 defends e5 while swords do not take mounts; both are
      // uncovered minors: 50/20.
      {"assassin defended by an archer", "", "k7/8/5a2/4n3/5A2/3W4/8/7K w 0 1", "Threats", {50, 20}, {0, 0}},
      // With swords taking mounts the archer does not defend: 50/20 + 15/39 +
      // 24/49.
      {"archer no defender", "swordscapturemounts", "k7/8/5a2/4n3/5A2/3W4/8/7K w 0 1", "Threats", {89, 108},
       {0, 0}},
      // Two weak assassins e5 b4, both reached by the warrior: its threat
      // counts once. 50/20 + 15/39 + 24/49.
      {"one threat per type", "", "k7/8/8/4n3/1n3A2/3W4/8/7K w 0 1", "Threats", {89, 108}, {0, 0}},
  };
  // clang-format on
  expect_terms(cases);
}

TEST_F(Evaluation, EachLeaderTypeThreatensFromItsSquare) {
  // Black to move. Our leader on d4 attacks the warrior e5, which nothing
  // defends; the warrior attacks our leader in turn (warrior against vorn
  // 24/49, vorn archer 15/39, vorn sword 10/20, bondsman 20/45).
  // clang-format off
  const TermCase cases[] = {
      {"vorn", "", "k7/8/8/4w3/3K4/8/8/7S b 0 1", "Threats", {15, 39}, {24, 49}},
      {"vorn archer", "", "k7/8/8/4w3/3J4/8/8/7S b 0 1", "Threats", {38, 90}, {15, 39}},
      // The vorn sword threatens mounts only where swords take them.
      {"vorn sword", "", "k7/8/8/4w3/3I4/8/8/7S b 0 1", "Threats", {0, 0}, {10, 20}},
      {"vorn sword, swords take mounts", "swordscapturemounts", "k7/8/8/4w3/3I4/8/8/7S b 0 1", "Threats", {38, 90},
       {10, 20}},
      {"bondsman", "", "k7/8/8/4w3/3F4/8/8/7S b 0 1", "Threats", {15, 39}, {20, 45}},
  };
  // clang-format on
  expect_terms(cases);
}

TEST_F(Evaluation, LeaderSafetyAndThreatAreShownOnly) {
  // Vorn d4: no friends around; 14 squares of its reach that Black's
  // warrior and vorn do not attack (b2-b5, c2-f2, c3, e5, and the line
  // squares d1 a4 a1 g1): 28/42. Vorn a8: b7 b8 a6 c7 c8 d8 a5, 14/21.
  // Warrior e5 is within two squares of our vorn: 12/16.
  const TermCase cases[] = {
      {"one leader", "", "k7/8/8/4w3/3K4/8/8/7S b 0 1", "Vorn safety", {28, 42}, {14, 21}},
      {"pieces near the enemy leader", "", "k7/8/8/4w3/3K4/8/8/7S b 0 1", "Vorn threat", {0, 0}, {12, 16}},
      // A bondsman beside the vorn makes two leaders: 10/15 more.
      {"two leaders", "", "k7/8/8/4w3/3K4/8/8/5F1S b 0 1", "Vorn safety", {38, 57}, {14, 21}},
  };
  expect_terms(cases);
}

TEST_F(Evaluation, SpaceAboveItsMaterialThreshold) {
  // Both sides hold vorn, bondsman, two warriors, two archers and an
  // assassin (9,500 without swords) or two assassins (10,100): 19,600 in
  // all, the threshold 2 x 2,100 + 15,400. Four archers: factor 16. The
  // zones c2-f4 and c5-f7 are free of enemy attacks: 12 squares each,
  // 16 x 12 x 46/256 = 34.
  const TermCase cases[] = {
      {"at the threshold", "", "kf6/ww6/aa6/nn6/7N/6AA/6WW/6FK w 0 1", "Space", {34, 0}, {34, 0}},
      // An archer less, an assassin more: 19,550, no space term.
      {"below the threshold", "", "kf6/ww6/aa6/nn6/7N/6NA/6WW/6FK w 0 1", "Space", {0, 0}, {0, 0}},
      // Our sword d4 leaves its square out, and counts d3 d2 behind it
      // twice: 11 + 2 = 13, 37. It attacks c5 e5 of Black's zone: 10, 28.
      {"a sword in the zone", "", "kf6/ww6/aa6/nn6/3S3N/6AA/6WW/6FK w 0 1", "Space", {37, 0}, {28, 0}},
      // A sword on d5 counts d4 d3 d2 behind it: 12 + 3 = 15, 43; it attacks
      // c6 e6 of Black's zone: 10, 28.
      {"a sword beyond the zone", "", "kf6/ww6/aa6/nn1S4/7N/6AA/6WW/6FK w 0 1", "Space", {43, 0}, {28, 0}},
      // Black's sword f5 attacks e4, and magician1 c5 attacks c4, which no
      // piece of ours attacks: 9 + 2 = 11, 31. Black: 12 less f5, c5, e5 is
      // 9, with f6 f7 behind its sword: 11, 31.
      {"enemy attacks in the zone", "", "kf6/ww6/aa6/nng2s2/3S3N/6AA/6WW/6FK w 0 1", "Space", {31, 0}, {31, 0}},
  };
  expect_terms(cases);
}

// ---------------------------------------------------------------------------
// The trade bonus: the side ahead gains when the other has lost non-sword
// material since the search root. A trace evaluates its position as a root,
// so the bonus is seen in the evaluation after moves made from a root.

struct TradeCase {
  const char* what;
  const char* game;
  const char* root;
  const char* moves;
  int bonus;  // White's bonus minus Black's, both halves
};

// The root's sword difference is 200 x (White's swords - Black's), and
// "ahead" is the middle-game material and piece squares minus it: r, the
// non-sword material lost since the root, gives 50 (below 600), 55, 60
// (650 to 1,599) or 70 (1,600 and more); being ahead by 1,480 gives 60
// more, by 1,180 50 more; a root move of the bonus's side that captured,
// promoted or demoted 15 more.
const TradeCase kTradeCases[] = {
    // Warrior a1 takes archer b2 (r 650): ahead 1,614. 60 + 60 + 15.
    {"archer taken by the root move", "magician", "k7/8/8/8/8/7s/1a6/W6K w 0 1", "a1b2", 135},
    // The same position after two quiet moves first.
    {"archer taken later", "magician", "1k6/8/8/8/8/7s/1a4K1/W7 w 0 1", "g2h1 b8a8 a1b2", 120},
    // Assassin (r 600), ahead 1,588: 55 + 60 + 15.
    {"assassin", "magician", "2k5/8/8/8/8/8/1n6/W5sK w 0 1", "a1b2", 130},
    // Warrior (r 1,600): 70 + 60 + 15.
    {"warrior", "magician", "2k5/8/8/8/8/8/1w6/W5sK w 0 1", "a1b2", 145},
    // A magician1 is no non-sword material: nothing.
    {"magician1", "magician", "k7/8/8/8/8/7s/1g6/W6K w 0 1", "a1b2", 0},
    // Black keeps a magician1 a6: ahead 1,403, 60 + 50 + 15.
    {"ahead by less", "magician", "k7/8/g7/8/8/8/1a6/W5sK w 0 1", "a1b2", 125},
    // Black keeps an assassin a5: ahead 1,038, 60 + 15.
    {"ahead by little", "magician", "k7/8/8/n7/8/7s/1a6/W6K w 0 1", "a1b2", 75},
    // Black keeps two warriors: White is behind, nothing; Black has lost
    // nothing.
    {"behind", "magician", "k7/w7/w7/8/8/8/1a6/W5sK w 0 1", "a1b2", 0},
    // Magician2 d4 demotes magician2 d6 to a magician (r 425): ahead 480,
    // 50 + 15.
    {"demotion by the root move", "magician", "k7/8/3h4/8/3H4/8/7s/7K w 0 1", "d4d6", 65},
    // Sword b6 promotes on a7, then archer b2 is taken: 60 + 60 + 15.
    {"promotion by the root move", "magician", "4k3/8/1S6/8/8/7s/1a6/W6K w 0 1", "b6a7 e8d8 a1b2", 135},
    // Black's root move takes a sword (no non-sword material for Black's
    // bonus), then archer b2 goes: ahead 1,360, 60 + 50, and the captured
    // root move is not White's.
    {"root move of the other side", "magician", "2k5/8/8/6s1/5S2/8/1a6/W6K b 0 1", "g5f4 a1b2", 110},
    // Black's bonus in the mirror of the first case (vorn on b1).
    {"black's bonus", "magician", "w5Sk/1A6/8/8/8/8/8/1K6 b 0 1", "a8b7", -135},
};

TEST_F(Evaluation, TradeBonusOfTheSideAhead) {
  for (const TradeCase& c : kTradeCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.root + " moves " + c.moves);
    Position pos;
    ASSERT_TRUE(set_up(pos, c.game, "", c.root));
    Search::set_root_globals(pos);
    pos.start_move_line();
    std::deque<StateInfo> states;
    ASSERT_TRUE(play(pos, c.moves, states));
    Value margin;
    const int v = Eval::evaluate(pos, margin);

    // The same position as a root scores everything but the bonus; its
    // trace total is that score before blending.
    Position root(pos);
    const Row total = exact_table(root).at("Total");
    const int phase = Material::game_phase(pos);
    const int sign = pos.side_to_move() == WHITE ? 1 : -1;
    EXPECT_EQ(sign * blend(total.total[0] + c.bonus, total.total[1] + c.bonus, phase), v);
    // The fixtures are chosen so that a bonus 5 higher or lower would round
    // to another value.
    const int at = blend(total.total[0] + c.bonus, total.total[1] + c.bonus, phase);
    EXPECT_NE(at, blend(total.total[0] + c.bonus + 5, total.total[1] + c.bonus + 5, phase));
    EXPECT_NE(at, blend(total.total[0] + c.bonus - 5, total.total[1] + c.bonus - 5, phase));
  }
}

// ---------------------------------------------------------------------------
// The siege games: the holder of a captive is weakened by each enemy piece
// attacking it, by 50/50; the positional part of the score (all but the
// material) counts for 40 %, and the siege score is added.

struct SiegeCase {
  const char* what;
  const char* game;
  const char* rules;
  const char* fen;
  int captive[2];  // White's captive safety; Black's is 0
  // The material the rescaling leaves whole: White's non-sword material
  // minus Black's (the positions have as many swords and magician1s on
  // each side).
  int material;
};

// clang-format off
const SiegeCase kSiegeCases[] = {
    // Warrior b4 holds the captive; archer a5 and assassin b6 (over b5)
    // attack it, sword c3 does not count against a mount. Material: vorn and
    // warrior 3,900 against vorn, archer, assassin 3,550.
    {"holder attacked twice", "rescuegeneral", "", "k7/8/1n6/a7/1W6/2s5/8/6SK w 0 1 b4", {-100, -100}, 350},
    // While swords take mounts the sword counts as well.
    {"holder attacked three times", "rescuegeneral", "swordscapturemounts", "k7/8/1n6/a7/1W6/2s5/8/6SK w 0 1 b4",
     {-150, -150}, 350},
    // Nor does a vorn sword, here Black's leader on c3 (825): 3,900 against
    // 2,075.
    {"leader vorn sword beside the holder", "rescuegeneral", "", "8/8/1n6/a7/1W6/2i5/8/7K w 0 1 b4", {-100, -100},
     1825},
    // An archer holder fears the sword in any case (archer 650).
    {"archer holder", "rescuegeneral", "", "k7/8/1n6/a7/1A6/2s5/8/6SK w 0 1 b4", {-150, -150}, -600},
    // Siege mode 2: White's captive on b4, held by the warrior.
    {"own captive held", "rescuevorn", "", "k7/8/1n6/a7/1W6/2s5/8/6SK w 0 1 b4 1 - 1", {-100, -100}, 350},
    // Black's captive held by a white piece: nobody's safety.
    {"the other side's captive", "rescuevorn", "", "k7/8/1n6/a7/1W6/2s5/8/6SK w 0 1 - 1 b4 1", {0, 0}, 350},
};
// clang-format on

TEST_F(Evaluation, SiegeCaptiveSafetyAndRescaling) {
  for (const SiegeCase& c : kSiegeCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.game + " [" + c.rules + "] " + c.fen);
    Position pos;
    ASSERT_TRUE(set_up(pos, c.game, c.rules, c.fen));
    const Table table = exact_table(pos);
    const Row& captive = table.at("Captive safety");
    EXPECT_EQ(c.captive[0], captive.w[0]);
    EXPECT_EQ(c.captive[1], captive.w[1]);
    EXPECT_EQ(0, captive.b[0]);
    EXPECT_EQ(0, captive.b[1]);

    // The total is 40 % of the rows' sum without the material, truncated,
    // then the siege score and the material.
    for (int h = 0; h < 2; ++h) {
      int sum = 0;
      for (const auto& [name, row] : table)
        if (enters_score(name))
          sum += row.total[h];
      const int siege = h == 0 ? mg_value(pos.psq_siege_score()) : eg_value(pos.psq_siege_score());
      EXPECT_EQ(int(0.4 * (sum - c.material)) + siege + c.material, table.at("Total").total[h]) << "half " << h;
    }
  }
}

TEST_F(Evaluation, TradeBonusSurvivesTheSiegeRescaling) {
  // Siege mode 1: the trade bonus is divided by 0.4 before the positional
  // part is scaled to 40 %, so that it keeps its size. Warrior a1 takes
  // archer b2 (r 650), White ahead 1,480 or more: 135, entered as 337.
  // Material 3,900 - 2,300, swords alike.
  Position pos;
  ASSERT_TRUE(set_up(pos, "rescuegeneral", "", "k7/8/8/8/8/7s/1a4S1/W6K w 0 1 -"));
  Search::set_root_globals(pos);
  pos.start_move_line();
  std::deque<StateInfo> states;
  ASSERT_TRUE(play(pos, "a1b2", states));
  Value margin;
  const int v = Eval::evaluate(pos, margin);

  Position root(pos);
  const Table table = exact_table(root);
  const int material = 1600;
  int half[2];
  for (int h = 0; h < 2; ++h) {
    int sum = 0;
    for (const auto& [name, row] : table)
      if (enters_score(name))
        sum += row.total[h];
    const int siege = h == 0 ? mg_value(pos.psq_siege_score()) : eg_value(pos.psq_siege_score());
    ASSERT_EQ(int(0.4 * (sum - material)) + siege + material, table.at("Total").total[h]) << "half " << h;
    half[h] = int(0.4 * (sum - material + 337)) + siege + material;
  }
  EXPECT_EQ(-blend(half[0], half[1], Material::game_phase(pos)), v);
}

// ---------------------------------------------------------------------------
// Colour symmetry, and the trace against the evaluation, over random games

struct RandomStart {
  const char* game;
  const char* rules;
};

const RandomStart kRandomStarts[] = {
    {"basic", ""},
    {"magician", ""},
    {"magician", "nobondsmenleaders"},
    {"magician", "swordscapturemounts capturepromotions"},
    {"powermagician", "nobasepromotions noexchanges nomagiciandemotesvorn"},
    {"powermagician", "magicianextendeddemotionsqs 2 powermagicianextendeddemotionsqs 1 swordscapturemounts"},
};

// Plays random legal games from the start board and calls visit on every
// position reached.
template <class Visit>
void for_random_positions(const RandomStart& start, int games, int plies, RKISS& rng, Visit visit) {
  for (int game = 0; game < games; ++game) {
    Position pos;
    ASSERT_TRUE(set_up(pos, start.game, start.rules, ""));
    std::vector<StateInfo> states(plies);
    for (int ply = 0; ply < plies; ++ply) {
      visit(pos);
      MoveList<LEGAL> moves(pos);
      if (moves.size() == 0)
        break;
      const Move m = moves.begin()[rng.rand<uint32_t>() % moves.size()].move;
      CheckInfo ci(pos);
      pos.do_move(m, states[ply], ci, pos.move_attacks_leader(m, ci));
    }
  }
}

// Pieces of one type support each other's outposts in the order of their
// piece list (only those scored before count), and a flipped position lists
// its pieces in another order: true when a magician1, assassin or archer
// stands where another of its kind and colour attacks it, in the files b-g
// of its ranks 3-5 (the outpost squares of those types).
bool same_type_support(const Position& pos) {
  for (Color c = WHITE; c <= BLACK; ++c)
    for (PieceType pt : {MAGICIAN1, ASSASSIN, ARCHER}) {
      const Square* list = pos.piece_list(c, pt);
      for (int i = 0; i < pos.piece_count(c, pt); ++i) {
        const Square s = list[i];
        const Rank r = rank_of(square_for_side(c, s));
        if (r < RANK_3 || r > RANK_5 || file_of(s) == FILE_A || file_of(s) == FILE_H)
          continue;
        for (int j = 0; j < pos.piece_count(c, pt); ++j)
          if (j != i && (pos._attacks_from(pos.piece_on(list[j]), list[j], pos.pieces(), false) & s))
            return true;
      }
    }
  return false;
}

TEST_F(Evaluation, ColourFlippedTwinsScoreAlike) {
  // Every term is the same for a position and its twin with the board
  // mirrored by rank and the colours swapped, except:
  // - outpost support among pieces of one type, which follows the order of
  //   the piece lists (positions where it can arise are left out);
  // - the bare-leader endgame while pieces promote on the enemy base: it
  //   drives them to the base corner, and the two corners lie on one
  //   diagonal, not opposite by rank (bare-leader positions are left out);
  // - the rounding of the blended value: halves round upwards, so a score
  //   halfway between two multiples of 8 rounds to the higher one for each
  //   side to move, 8 apart.
  // The trace rows of the twins mirror exactly.
  RKISS rng(7);
  int compared = 0;
  for (const RandomStart& start : kRandomStarts) {
    SCOPED_TRACE(std::string(start.game) + " [" + start.rules + "]");
    for_random_positions(start, 5, 150, rng, [&](const Position& pos) {
      if (same_type_support(pos))
        return;
      if (popcount(pos.pieces(WHITE)) == 1 || popcount(pos.pieces(BLACK)) == 1)
        return;
      Position a(pos), b(pos);
      b.flip();
      SCOPED_TRACE(pos.fen());
      const int va = evaluate_as_root(a), vb = evaluate_as_root(b);
      // The values with White and with Black to move.
      const int white = pos.side_to_move() == WHITE ? va : vb, black = pos.side_to_move() == WHITE ? vb : va;
      ++compared;
      if (pos.checkers() || b.checkers()) {
        EXPECT_TRUE(white == black || white == black + 8) << white << " " << black;
        return;
      }
      const Table ta = exact_table(a), tb = exact_table(b);
      ASSERT_EQ(ta.size(), tb.size());
      for (const auto& [name, row] : ta) {
        const Row& twin = tb.at(name);
        for (int h = 0; h < 2; ++h) {
          EXPECT_EQ(row.w[h], twin.b[h]) << name;
          EXPECT_EQ(row.b[h], twin.w[h]) << name;
          EXPECT_EQ(row.total[h], -twin.total[h]) << name;
        }
      }
      const Row& total = ta.at("Total");
      const int phase = Material::game_phase(pos);
      const int r = (total.total[0] * phase + total.total[1] * (128 - phase)) / 128;
      EXPECT_EQ((r & 7) == 4 ? black + 8 : black, white);
    });
  }
  EXPECT_GT(compared, 1000);
}

TEST_F(Evaluation, TraceAddsUpToTheEvaluation) {
  RKISS rng(23);
  int compared = 0;
  for (const RandomStart& start : kRandomStarts) {
    SCOPED_TRACE(std::string(start.game) + " [" + start.rules + "]");
    for_random_positions(start, 2, 100, rng, [&](const Position& pos) {
      if (pos.checkers())
        return;
      SCOPED_TRACE(pos.fen());
      Position copy(pos);
      const std::string text = Eval::trace(copy);
      const int v = evaluate_as_root(copy);
      // The value shown is White's, except for an endgame function's,
      // which is the side to move's.
      const bool endgame = text.find("Scaling:") == std::string::npos;
      EXPECT_EQ(endgame || pos.side_to_move() == WHITE ? v : -v, traced_value(text));

      const Table table = exact_table(copy);
      for (int h = 0; h < 2; ++h) {
        int sum = 0;
        for (const auto& [name, row] : table)
          if (enters_score(name)) {
            sum += row.total[h];
            if (name != "Material, PST, Tempo" && name != "Material imbalance") {
              EXPECT_EQ(row.w[h] - row.b[h], row.total[h]) << name;
            }
          }
        EXPECT_EQ(sum, table.at("Total").total[h]) << "half " << h;
      }
      ++compared;
    });
  }
  EXPECT_GT(compared, 500);
}

TEST_F(Evaluation, TraceDoesNotCarryOverFromTheLastTrace) {
  // The bare-leader endgame leaves the stream's sign setting on; the next
  // trace sets its own.
  Position a, b;
  ASSERT_TRUE(set_up(b, "magician", "", "k7/8/8/8/8/8/8/K6W w 0 1"));
  ASSERT_TRUE(set_up(a, "magician", "", ""));
  const std::string first = Eval::trace(a);
  const std::string other = Eval::trace(b);
  EXPECT_NE(first, other);
  EXPECT_EQ(first, Eval::trace(a));
  EXPECT_EQ(other, Eval::trace(b));
}

// ---------------------------------------------------------------------------
// Bounds, search-root values, rule and value changes, options

TEST_F(Evaluation, ValuesStayOutOfTheMateRange) {
  // Eleven warriors and a vorn against a bare vorn: the bare-leader score
  // passes 30,000 and is held at the highest static value, for either side
  // to move.
  for (const char* fen : {"k7/8/8/8/8/3WWW2/WWWWWWWW/7K w 0 1", "k7/8/8/8/8/3WWW2/WWWWWWWW/7K b 0 1"}) {
    SCOPED_TRACE(fen);
    Position pos;
    ASSERT_TRUE(set_up(pos, "magician", "", fen));
    const int v = evaluate_as_root(pos);
    EXPECT_EQ(pos.side_to_move() == WHITE ? VALUE_EVAL_MAX : -VALUE_EVAL_MAX, v);
    EXPECT_EQ(v, traced_value(Eval::trace(pos)));
  }
}

TEST_F(Evaluation, SideWithoutALeaderHasLost) {
  // A set-up may leave the side not to move in check: White takes Black's
  // vorn.
  Position pos;
  ASSERT_TRUE(set_up(pos, "magician", "", "k7/1A6/8/8/8/8/8/K7 w 0 1"));
  Search::set_root_globals(pos);
  pos.start_move_line();
  std::deque<StateInfo> states;
  Move capture = MOVE_NONE;
  for (const MoveStack& ms : MoveList<LEGAL>(pos))
    if (to_square(ms.move) == SQ_A8)
      capture = ms.move;
  ASSERT_NE(MOVE_NONE, capture);
  states.emplace_back();
  CheckInfo ci(pos);
  pos.do_move(capture, states.back(), ci, pos.move_attacks_leader(capture, ci));
  ASSERT_EQ(NO_SQUARE, pos.vorn_square(BLACK));

  Value margin = Value(1);
  EXPECT_EQ(-VALUE_EVAL_MAX, Eval::evaluate(pos, margin));
  EXPECT_EQ(VALUE_ZERO, margin);
  EXPECT_EQ("no trace evaluate without a leader on each side...", Eval::trace(pos));
}

TEST_F(Evaluation, TraceInCheck) {
  Position pos;
  ASSERT_TRUE(set_up(pos, "magician", "", "k7/8/8/8/8/8/1a6/K6S w 0 1"));
  ASSERT_TRUE(pos.checkers());
  EXPECT_EQ("no trace evaluate on check...", Eval::trace(pos));
}

TEST_F(Evaluation, TraceEvaluatesItsPositionAsARoot) {
  // Whatever the last search left (another side to move, other root
  // material, a line that began with a capture), the trace shows the
  // position as a root: no trade bonus, the same text as a fresh set-up.
  Position played;
  ASSERT_TRUE(set_up(played, "magician", "", "k7/8/8/8/8/7s/1a6/W6K w 0 1"));
  Search::set_root_globals(played);
  played.start_move_line();
  std::deque<StateInfo> states;
  ASSERT_TRUE(play(played, "a1b2", states));
  Search::RootColor = BLACK;
  Search::NPM[WHITE] = Value(9000);
  Search::NPM[BLACK] = Value(9000);
  Search::PMDiff = Value(-1000);

  Position fresh;
  ASSERT_TRUE(set_up(fresh, "magician", "", played.fen()));
  const std::string text = Eval::trace(played);
  EXPECT_EQ(Eval::trace(fresh), text);
  const Row trade = parse_table(text).at("Trade bonus");
  EXPECT_EQ(0, trade.w[0]);
  EXPECT_EQ(0, trade.b[0]);
  EXPECT_EQ(played.side_to_move(), Search::RootColor);
}

TEST_F(Evaluation, VornSwordThreatsFollowTheSwordRuleAtInit) {
  // Vorn sword d4 against the undefended warrior e5 (Black to move): its
  // threat row is copied from the sword rule when the evaluation is set up.
  Position pos;
  ASSERT_TRUE(set_up(pos, "magician", "", "k7/8/8/4w3/3I4/8/8/7S b 0 1"));
  EXPECT_EQ(0, exact_table(pos).at("Threats").w[1]);
  ASSERT_TRUE(set_up(pos, "magician", "swordscapturemounts", "k7/8/8/4w3/3I4/8/8/7S b 0 1"));
  EXPECT_EQ(90, exact_table(pos).at("Threats").w[1]);
  // Without a new Eval::init the row stays as the last one made.
  sword_can_capture_sliders = 0;
  Eval::init();
  sword_can_capture_sliders = 1;
  EXPECT_EQ(0, exact_table(pos).at("Threats").w[1]);
  Eval::init();
  EXPECT_EQ(90, exact_table(pos).at("Threats").w[1]);
}

TEST_F(Evaluation, ScoresFollowChangedPieceValues) {
  // Swords are worth 200/205 while they do not take mounts and 275/275
  // when they do. A position set up after the change sums the new values;
  // one set up before gets them from recompute_scores.
  const char* fen = "k7/ss6/8/8/8/8/SSS5/7K w 0 1";
  apply_game_rules("magician", "");
  updateVariablePieceValues(false);
  Position before;
  ASSERT_TRUE(before.set(fen, nullptr));
  const ScoreSum old = before.psq_score();

  sword_can_capture_sliders = 1;
  apply_rules();
  Position after;
  ASSERT_TRUE(after.set(fen, nullptr));
  EXPECT_EQ(after.compute_psq_score(), after.psq_score());
  EXPECT_EQ(old.mg + 75, after.psq_score().mg);
  EXPECT_EQ(old.eg + 70, after.psq_score().eg);

  before.recompute_scores();
  EXPECT_EQ(after.psq_score(), before.psq_score());
  EXPECT_EQ(evaluate_as_root(after), evaluate_as_root(before));
}

// Sets an option for one test and puts its old value back.
class OptionGuard {
 public:
  OptionGuard(const char* name, const char* value) : name_(name), old_(std::to_string(int(Options[name]))) {
    Options[name] = std::string(value);
  }
  ~OptionGuard() { Options[name_] = old_; }
  OptionGuard(const OptionGuard&) = delete;
  OptionGuard& operator=(const OptionGuard&) = delete;

 private:
  const char* name_;
  std::string old_;
};

TEST_F(Evaluation, OptionsWeighMobilityAndSpace) {
  {
    // "Space" 0 removes the space term (34/0 on each side at 100).
    OptionGuard space("Space", "0");
    const TermCase cases[] = {
        {"no space", "", "kf6/ww6/aa6/nn6/7N/6AA/6WW/6FK w 0 1", "Space", {0, 0}, {0, 0}},
    };
    expect_terms(cases);
  }
  {
    // At 200 the middle-game weight is 504: sword d4's 32 becomes 63, sword
    // h7's 18 becomes 35; the end-game halves stay 32 and 16.
    OptionGuard mobility("Mobility (Middle Game)", "200");
    const TermCase cases[] = {
        {"mobility doubled", "", "7k/7s/8/8/3S4/8/8/K7 w 0 1", "Mobility", {63, 32}, {35, 16}},
    };
    expect_terms(cases);
  }
  // Both options back at 100.
  const TermCase cases[] = {
      {"space", "", "kf6/ww6/aa6/nn6/7N/6AA/6WW/6FK w 0 1", "Space", {34, 0}, {34, 0}},
      {"mobility", "", "7k/7s/8/8/3S4/8/8/K7 w 0 1", "Mobility", {31, 32}, {17, 16}},
  };
  expect_terms(cases);
}

}  // namespace
