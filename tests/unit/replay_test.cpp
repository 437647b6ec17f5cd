// Random games of every game type, under several sets of rules and from
// positions with several leaders, pinned-looking pieces and custom siege
// squares, replayed move by move through the "position" parser as a client
// sends them. In a debug build every make, unmake and legality test on the
// way checks its invariants, and so does the evaluation of every position
// and its trace. Along the siege games the FEN text of each position is read
// back and must count the same perft tree, with the same siege settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark.h"
#include "evaluate.h"
#include "game_setup.h"
#include "movegen.h"
#include "notation.h"
#include "rkiss.h"
#include "uci.h"

namespace {

struct ReplayStart {
  const char* game;
  const char* rules;
  const char* fen;  // empty: the start board of the game type
};

const ReplayStart kStarts[] = {
    {"basic", "", ""},
    {"magician", "", ""},
    {"magician", "nobondsmenleaders", ""},
    {"magician", "capturepromotions swordscapturemounts nomagiciandemotesvorn", ""},
    {"powermagician",
     "noexchanges nobasepromotions magicianextendeddemotionsqs 2 powermagicianextendeddemotionsqs 1", ""},
    {"rescuegeneral", "", ""},
    {"rescuegeneral", "nosiegeexchanges capturepromotions", ""},
    {"rescuevorn", "", ""},
    {"rescuevorn", "capturepromotions noexchanges", ""},
    // Several leaders (vorn and bondsman) behind a warrior's route, and
    // the same pieces with a single leader.
    {"magician", "", "8/1k6/8/8/6w1/4H1W1/6K1/6F1 w 0 1"},
    {"magician", "nobondsmenleaders", "8/1k6/8/8/6w1/4H1W1/6K1/6F1 w 0 1"},
    {"magician", "", "k7/3f4/8/3W4/3K4/2AAA3/3w4/8 w 0 1"},
    {"magician", "", "8/8/8/3sk3/2WS4/8/8/F4f1K w 0 1"},
    // Siege set-ups with their own towers, win and drop-off squares.
    {"rescuegeneral", "", "k7/8/8/8/1W6/8/8/7K w 0 1 b4 WinSquaresWhite { h1 } WinSquaresBlack { h8 }"},
    {"rescuegeneral", "", "7k/8/8/8/f7/8/8/K7 w 0 1 - Tower { c4 } WinSquaresWhite { h1 } WinSquaresBlack { h2 }"},
    {"rescuegeneral", "",
     "wfwha3/wkswa3/wn6/aa6/6AA/6NW/3AWSKW/3AHWFW w 0 1 - Tower { d4 e4 d5 e5 c6 } Breached { c6 } "
     "WinSquaresWhite { a4 b5 } WinSquaresBlack { h5 }"},
    {"rescuevorn", "", "4f3/8/8/8/8/8/7a/W5F1 b 3 9 - 0 a3 1 BreachedBlack { a3 } DropoffSquaresWhite { b1 }"},
    {"rescuevorn", "",
     "wfwwa3/w1sah3/wn6/aa6/6AA/6NW/3HAS1W/3AWWFW w 0 1 - 1 - 1 TowerWhite { h5 h6 } BreachedWhite { } "
     "TowerBlack { a3 a4 } BreachedBlack { } DropoffSquaresWhite { a1 c1 } DropoffSquaresBlack { h8 f8 }"},
};

constexpr int GAMES_PER_START = 10;
constexpr int MAX_PLIES = 150;

// A legal move of pos whose move text reads back as that move (a declined
// base promotion shares its text with the promotion), chosen at random;
// MOVE_NONE when there is none.
Move random_move(const Position& pos, RKISS& rng, std::string& text) {
  std::vector<Move> readable;
  for (const MoveStack& ms : MoveList<LEGAL>(pos)) {
    std::string t = move_to_uci(ms.move, false);
    if (quick_move_from_uci(pos, t) == ms.move)
      readable.push_back(ms.move);
  }
  if (readable.empty())
    return MOVE_NONE;
  const Move m = readable[rng.rand<uint32_t>() % readable.size()];
  text = move_to_uci(m, false);
  return m;
}

// The text of pos read back counts the same tree and sets up the same siege
// settings.
void expect_fen_reads_back(const Position& pos) {
  const std::string fen = pos.fen();
  Position again;
  ASSERT_TRUE(again.set(fen, nullptr)) << fen;
  EXPECT_TRUE(again.siege_settings() == pos.siege_settings()) << fen;
  EXPECT_EQ(again.fen(), fen);
  Position copy(pos);
  EXPECT_EQ(Search::verify_move_generation(again, Depth(2 * ONE_PLY)),
            Search::verify_move_generation(copy, Depth(2 * ONE_PLY)))
      << fen;
}

TEST(Replay, RandomGamesReplayThroughThePositionParser) {
  RKISS rng(11);
  for (const ReplayStart& start : kStarts) {
    RuleGuard guard;
    for (int game = 0; game < GAMES_PER_START; ++game) {
      Position pos;
      ASSERT_TRUE(setup_game(pos, start.game, start.rules, start.fen)) << start.game << " " << start.fen;
      const std::string startFen = pos.fen();
      const bool siege = do_siege1 || do_siege2;
      std::vector<StateInfo> states(MAX_PLIES);
      std::string line = "fen " + startFen + " moves";
      int plies = 0;
      for (std::string text; plies < MAX_PLIES; ++plies) {
        SCOPED_TRACE(std::string(start.game) + " [" + start.rules + "] " + line);
        CheckInfo ci(pos);
        EXPECT_EQ(ci.pinned, pos.pinned_pieces());
        if (siege && plies % 8 == 0)
          expect_fen_reads_back(pos);
        Value margin;
        const Value v = Eval::evaluate(pos, margin);
        EXPECT_LE(std::abs(int(v)), int(VALUE_EVAL_MAX));
        if (plies % 8 == 3) {
          EXPECT_FALSE(Eval::trace(pos).empty());
        }
        const Move m = random_move(pos, rng, text);
        if (m == MOVE_NONE)
          break;
        pos.do_move(m, states[plies], ci, pos.move_attacks_leader(m, ci));
        line += " " + text;
      }

      Position replayed;
      std::istringstream is(line);
      CoutCapture quiet;
      ASSERT_TRUE(set_position(replayed, is)) << line << "\n" << quiet.str();
      EXPECT_EQ(NTempMoves, plies);
      EXPECT_EQ(replayed.key(), pos.key()) << line;
      EXPECT_EQ(replayed.fen(), pos.fen()) << line;
    }
  }
}

}  // namespace
