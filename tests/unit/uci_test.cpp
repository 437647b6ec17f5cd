// The game-text helpers and the bookkeeping the position parser leaves for
// the console's move list; the reading of "setoption" and "go"; the settings
// texts of clients and game files and the console settings they reach.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "message_level.h"
#include "movegen.h"
#include "notation.h"
#include "position.h"
#include "queries.h"
#include "search.h"
#include "test_setup.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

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

// Counting the moves of a game text, as a finishing console search does,
// and a client's queries set up positions of their own, with tower and win
// squares of their own: the game's position keeps its squares.
TEST(SetPosition, CountingMovesAndQueriesLeaveTheGamesSiegeSquares) {
  init_engine_tables();
  RuleGuard rules;
  const struct {
    int siegeMode;
    const char* game;
    const char* other;
    const char* move;  // a legal move of other
  } cases[] = {
      {1, "k7/8/8/8/1W6/8/8/7K w 0 1 b4 WinSquaresWhite { h1 } WinSquaresBlack { h8 }",
       "k7/8/8/8/8/8/8/6K1 w 0 1 - Tower { c3 } WinSquaresWhite { b1 } WinSquaresBlack { b8 }", "g1g2"},
      {2, "4f3/8/8/8/8/8/7a/W5F1 b 3 9 - 0 a3 1 BreachedBlack { a3 } DropoffSquaresWhite { b1 }",
       "k7/8/8/8/8/8/8/K7 w 0 1 - 1 - 1 TowerWhite { c3 } TowerBlack { f6 } DropoffSquaresWhite { b2 } "
       "DropoffSquaresBlack { g7 }",
       "a1a2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game);
    do_siege1 = c.siegeMode == 1;
    do_siege2 = c.siegeMode == 2;
    CoutCapture quiet;
    Position& game = loop_position();
    ASSERT_TRUE(setupBoardPosition(game, std::string("fen ") + c.game + " startpos moves ", false));
    const SiegeSettings settings = game.siege_settings();
    const std::string fen = game.fen();
    const size_t moves = MoveList<LEGAL>(game).size();

    const std::string other = std::string(c.other) + " startpos moves ";
    count_game_moves("fen " + other);
    int mate = 0, phase = 0;
    std::string drawReason, threatsBefore, threatsAfter, legalBefore, legalAfter, legalOther, san;
    EXPECT_TRUE(isLegalMoveMateDraw_gui(c.move, other, mate, drawReason, threatsBefore, threatsAfter, legalBefore,
                                        legalAfter, legalOther, phase, san));
    std::string text = std::string("fen ") + c.other + " moves " + c.move, out;
    Position query;
    EXPECT_TRUE(convertMovesToSan(query, text, out));
    EXPECT_FALSE(query.siege_settings() == settings);

    EXPECT_TRUE(game.siege_settings() == settings);
    EXPECT_EQ(game.fen(), fen);
    EXPECT_EQ(MoveList<LEGAL>(game).size(), moves);
  }
}

// The engine's own option table, fresh for each test.
class SetOption : public ::testing::Test {
 protected:
  void SetUp() override {
    Options.clear();
    UCI::init_options(Options);
  }
  void TearDown() override { Options.clear(); }

  // Runs "setoption" with the rest of a line and returns what it printed.
  static std::string run(const std::string& rest) {
    std::istringstream is(rest);
    CoutCapture out;
    set_option(is);
    return out.str();
  }
};

TEST_F(SetOption, NamesAndValuesOfSeveralWords) {
  EXPECT_EQ("", run("name   skill   LEVEL  value 7"));
  EXPECT_EQ(7, int(Options["Skill Level"]));
  EXPECT_EQ("", run("name Book File value my    opening  book.bin"));
  EXPECT_EQ("my opening book.bin", std::string(Options["Book File"]));
  // Unpublished options are set the same way.
  EXPECT_EQ("", run("name search log filename value a.txt"));
  EXPECT_EQ("a.txt", std::string(Options["Search Log Filename"]));
}

TEST_F(SetOption, UnknownOrMissingNamesChangeNothing) {
  const size_t count = Options.size();
  EXPECT_EQ("No such option: Skill\n", run("name Skill value 3"));
  EXPECT_EQ("No such option: Level Skill\n", run("name Level  Skill value 3"));
  // The word after the command is skipped whatever it is, so a line
  // without "name" names nothing.
  EXPECT_EQ("No such option: \n", run("Ponder value false"));
  EXPECT_EQ("No such option: \n", run(""));
  EXPECT_EQ(count, Options.size());  // no button was added for the names
  EXPECT_EQ(1, int(Options["Ponder"]));
  EXPECT_EQ(20, int(Options["Skill Level"]));

  // A value the option does not accept, or none, is ignored silently.
  EXPECT_EQ("", run("name Ponder"));
  EXPECT_EQ("", run("name Ponder value yes"));
  EXPECT_EQ(1, int(Options["Ponder"]));
  EXPECT_EQ("", run("name Ponder value false"));
  EXPECT_EQ(0, int(Options["Ponder"]));
}

// The text of every legal move of pos, and the move it names.
Move legal_move(const Position& pos, const std::string& text) {
  for (const auto& m : MoveList<LEGAL>(pos))
    if (move_to_uci(m.move, false) == text)
      return m.move;
  return MOVE_NONE;
}

TEST(ReadGo, LimitsAndSearchMoves) {
  init_engine_tables();
  Position pos;
  ASSERT_TRUE(pos.set(startBoards[1].openings[0].fen, nullptr));
  const Move first = legal_move(pos, "g4f5"), second = legal_move(pos, "g2d5");
  ASSERT_NE(MOVE_NONE, first);
  ASSERT_NE(MOVE_NONE, second);

  // The console sets its depth before the limits of the line are read: it
  // stays. After "searchmoves" every word is a move word; those that name
  // no legal move (g4f6) or no move at all are dropped.
  Search::LimitsType limits;
  limits.depth = 60;
  std::vector<Move> moves;
  std::istringstream is("movetime 500 searchmoves g4f5 g2d5 g4f6 depth 5");
  read_go(pos, is, limits, moves);
  EXPECT_EQ(500, limits.movetime);
  EXPECT_EQ(60, limits.depth);
  EXPECT_EQ((std::vector<Move>{first, second}), moves);
}

TEST(ReadGo, WithoutSearchmovesNoMoveIsChosen) {
  init_engine_tables();
  Position pos;
  ASSERT_TRUE(pos.set(startBoards[1].openings[0].fen, nullptr));
  Search::LimitsType limits;
  std::vector<Move> moves;
  std::istringstream is("wtime 1000 btime 99999999999999999999 garbage ponder");
  read_go(pos, is, limits, moves);
  EXPECT_EQ(1000, limits.time[WHITE]);
  EXPECT_EQ(INT_MAX, limits.time[BLACK]);
  EXPECT_EQ(1, limits.ponder);
  EXPECT_TRUE(moves.empty());
}

TEST(GameSettings, GetGameSetting) {
  const struct {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"board rescuevorn exchanges 0 ", "board", "rescuevorn"},
      {"board rescuevorn exchanges 0 ", "exchanges", "0"},
      {"\n  exchanges\t 1\n", "exchanges", "1"},
      {"board rescuevorn exchanges 0 ", "bondsmenLeaders", ""},
      {"board rescuevorn exchanges ", "exchanges", ""},                            // nothing follows
      {"siegeExchanges 0 exchanges 1", "exchanges", "1"},                          // case-sensitive
      {"exchanges 1 exchanges 0", "exchanges", "1"},                               // the first one counts
      {"powerMagicianExtendedDemotionSqs 2", "MagicianExtendedDemotionSqs", "2"},  // a plain substring
      {"", "board", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value, getGameSetting(c.text, c.key)) << c.text << " / " << c.key;
}

// Saves the game type and the console settings a test changes, with the
// rule switches (RuleGuard), and puts them back afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_engine_tables();
    Options.clear();
    UCI::init_options(Options);
  }
  void TearDown() override {
    {
      CoutCapture quiet;
      setComputerOnComputer("off", false);
    }
    gameType = saved.gameType;
    defaultMoveTime = saved.defaultMoveTime;
    blackMoveTime = saved.blackMoveTime;
    skillLevel = saved.skillLevel;
    skillLevelBlack = saved.skillLevelBlack;
    msgLevel = saved.msgLevel;
    MessageLevel = saved.MessageLevel;
    // The defaults, which the rules guard's evaluation weights read.
    UCI::init(Options);
  }

  struct {
    GameType gameType = ::gameType;
    double defaultMoveTime = ::defaultMoveTime, blackMoveTime = ::blackMoveTime;
    int skillLevel = ::skillLevel, skillLevelBlack = ::skillLevelBlack;
    int msgLevel = ::msgLevel, MessageLevel = ::MessageLevel;
  } saved;
  RuleGuard ruleGuard;

  static std::string apply(const std::string& text, bool fromClient) {
    std::ostringstream out;
    setGameSettings(text, fromClient, out);
    return out.str();
  }
};

TEST_F(SettingsTest, ClientTextChangesOnlyWhatItNames) {
  gameType = MAGICIAN_GAME;
  defaultMoveTime = 5;
  EXPECT_EQ("", apply("board rescuevorn exchanges 0 bondsmenLeaders 7 ", true));
  EXPECT_EQ(4, gameType);
  EXPECT_EQ(0, do_siege1);
  EXPECT_EQ(1, do_siege2);
  EXPECT_EQ(0, do_exchanges);
  EXPECT_EQ(1, bondsmen_leaders);  // any number but 0 switches a rule on
  EXPECT_EQ(1, do_base_promotions);
  EXPECT_EQ(5, defaultMoveTime);  // console settings come from files only

  EXPECT_EQ("", apply("capturePromotions 1 ", true));
  EXPECT_EQ(4, gameType);
  EXPECT_EQ(1, do_siege2);
  EXPECT_EQ(1, do_promotions);

  EXPECT_EQ("", apply("board rescuegeneral ", true));
  EXPECT_EQ(3, gameType);
  EXPECT_EQ(1, do_siege1);
  EXPECT_EQ(0, do_siege2);

  EXPECT_EQ("? unknown gameType chess, using default 1\n", apply("board chess ", true));
  EXPECT_EQ(1, gameType);
  EXPECT_EQ(0, do_siege1);
  EXPECT_EQ(0, do_siege2);

  // Numbers far outside an int neither crash nor wrap around to 0.
  EXPECT_EQ("", apply("exchanges 99999999999999999999 basePromotions -99999999999999999999 ", true));
  EXPECT_NE(0, do_exchanges);
  EXPECT_NE(0, do_base_promotions);
}

TEST_F(SettingsTest, FileTextSetsEverySetting) {
  const std::string block =
      "gameoptions [ board powermagician rules: bondsmenLeaders 0 basePromotions 0 "
      "capturePromotions 1 exchanges 0 swordsCaptureMounts 1 magicianDemotesVorn 0 "
      "magicianExtendedDemotionSqs 2 powerMagicianExtendedDemotionSqs 1 siegeExchanges 0 "
      "search: defaultMoveTime 2.5 blackMoveTime 7 defaultDepth 4 blackDepth 6 "
      "computerOnComputer 1 msgLevel 2 ]";
  EXPECT_EQ("", apply(block, false));
  EXPECT_EQ(2, gameType);
  EXPECT_EQ(0, do_siege1 + do_siege2);
  // Each switch is set against its default.
  const auto switches = [] {
    return std::vector<int>{bondsmen_leaders,
                            do_base_promotions,
                            do_promotions,
                            do_exchanges,
                            sword_can_capture_sliders,
                            magician_can_demote_vorn,
                            magician_extended_demotion_sqs,
                            magician2_extended_demotion_sqs,
                            do_siege1_exchanges};
  };
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0, 1, 0, 2, 1, 0}), switches());
  EXPECT_EQ(2.5, defaultMoveTime);
  EXPECT_EQ(7, blackMoveTime);
  EXPECT_EQ(4, skillLevel);
  EXPECT_EQ(6, skillLevelBlack);
  EXPECT_EQ(1, computerOnComputer);
  EXPECT_TRUE(hasSetWhiteTT);
  EXPECT_EQ(2, msgLevel);
  EXPECT_EQ(63, MessageLevel);

  // A file names every setting: a rule it leaves out becomes 0, a move time
  // the console would refuse keeps its value, and a missing board is an
  // unknown one.
  EXPECT_EQ("? unknown gameType , using default 1\n", apply("gameoptions [ ]", false));
  EXPECT_EQ(1, gameType);
  EXPECT_EQ(std::vector<int>(9, 0), switches());
  EXPECT_EQ(2.5, defaultMoveTime);
  EXPECT_EQ(0, skillLevel);
  EXPECT_EQ(0, computerOnComputer);
  EXPECT_FALSE(hasSetWhiteTT);
  EXPECT_EQ(0, msgLevel);
  EXPECT_EQ(5, MessageLevel);
}

TEST_F(SettingsTest, MessageLevel) {
  const struct {
    const char* arg;
    bool verbose;
    const char* printed;
    int level, flags;
  } cases[] = {
      {"1", true, "ok, Message level set to 1\n", 1, 13},
      {"3", true, "Message level must be between [0-2]\n", 1, 13},
      {"-1", false, "Message level must be between [0-2]\n", 1, 13},  // even without messages
      {"99999999999999999999", true, "Message level must be between [0-2]\n", 1, 13},
      {"2", false, "", 2, 63},
      {"x", true, "ok, Message level set to 0\n", 0, 5},  // atoi of a word that is no number
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    setMessageLevel(c.arg, c.verbose, out);
    EXPECT_EQ(c.printed, out.str()) << c.arg;
    EXPECT_EQ(c.level, msgLevel) << c.arg;
    EXPECT_EQ(c.flags, MessageLevel) << c.arg;
  }
}

TEST_F(SettingsTest, ComputerOnComputerGivesWhiteItsOwnTable) {
  {
    CoutCapture out;
    setComputerOnComputer("", true);
    EXPECT_EQ("ok, computer on computer mode turned on, mem size: 32MB\n", out.str());
  }
  EXPECT_EQ(1, computerOnComputer);
  EXPECT_EQ((32u << 20) / sizeof(TTCluster), TT_white.cluster_count());

  // Switching on again keeps the table; only "off" and "0" switch off.
  Options.find("Hash")->second = "4";
  setComputerOnComputer("yes", false);
  EXPECT_EQ((32u << 20) / sizeof(TTCluster), TT_white.cluster_count());

  TT = &TT_white;
  {
    CoutCapture out;
    setComputerOnComputer("0", true);
    EXPECT_EQ("ok, computer on computer mode turned off\n", out.str());
  }
  EXPECT_EQ(0, computerOnComputer);
  EXPECT_FALSE(hasSetWhiteTT);
  EXPECT_EQ(1u, TT_white.cluster_count());
  EXPECT_EQ(&TT_black, TT);

  setComputerOnComputer("on", false);
  EXPECT_EQ((4u << 20) / sizeof(TTCluster), TT_white.cluster_count());
}

// One command line run by the loop at a message level: what the higher
// levels add to "rules" (the board, once a directive word was read) and to
// "new" (the game text echoed before the board).
TEST_F(SettingsTest, LoopShowsMoreAtHigherMessageLevels) {
  ValueGuard<const char*> startFen(StartFEN, StartFEN);
  ValueGuard<std::string> gameText(searchFen, searchFen);
  const std::string basicEcho = std::string("fen ") + startBoards[0].openings[0].fen + " startpos moves \n";
  const struct {
    int level;
    const char* line;
    int boards;  // boards printed after the loop's first one
    bool echo;   // the game text of the basic game comes first
  } cases[] = {
      {0, "rules noexchanges ", 0, false}, {1, "rules noexchanges ", 1, false}, {1, "rules ", 0, false},
      {2, "rules nosuchword ", 1, false},  {0, "new basic ", 1, false},         {1, "new basic ", 1, false},
      {2, "new basic ", 1, true},
  };
  for (const auto& c : cases) {
    RuleGuard rules;
    gameType = MAGICIAN_GAME;
    StartFEN = startBoards[1].openings[0].fen;
    msgLevel = c.level;
    CoutCapture out;
    UCI::loop(c.line);
    const std::string text = out.str();
    const size_t start = text.find("Type ? for help\n");
    ASSERT_NE(std::string::npos, start) << c.line;
    const std::string after = text.substr(start + 16);
    int boards = 0;
    for (size_t at = after.find("---a---b"); at != std::string::npos; at = after.find("---a---b", at + 1))
      ++boards;
    EXPECT_EQ(c.boards, boards) << c.level << " " << c.line;
    EXPECT_EQ(c.echo ? 0 : std::string::npos, after.find(basicEcho)) << c.level << " " << c.line;
  }
}

// A siege mode already on when the loop starts chooses the game type and
// its start board.
TEST_F(SettingsTest, LoopStartFollowsASiegeModeThatIsOn) {
  ValueGuard<const char*> startFen(StartFEN, StartFEN);
  ValueGuard<std::string> gameText(searchFen, searchFen);
  const struct { int siege1, siege2, type; } cases[] = {{0, 0, 1}, {1, 0, 3}, {0, 1, 4}, {1, 1, 3}};
  for (const auto& c : cases) {
    RuleGuard rules;
    gameType = MAGICIAN_GAME;
    StartFEN = startBoards[1].openings[0].fen;
    do_siege1 = c.siege1;
    do_siege2 = c.siege2;
    CoutCapture out;
    UCI::loop("game ");
    EXPECT_EQ(c.type, gameType) << c.siege1 << c.siege2;
    EXPECT_EQ(std::string("fen ") + startBoards[c.type].openings[0].fen + " startpos moves ", searchFen);
    EXPECT_NE(std::string::npos,
              out.str().find(std::string("Game is currently set to '") + startBoards[c.type].name + "'"));
  }
}

}  // namespace
