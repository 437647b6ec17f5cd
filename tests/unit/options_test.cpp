// The engine options: case-insensitive names, the validation of assigned
// values, the handlers, the listing of the "uci" answer, and the reading of
// the limits of "go".
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "search.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace {

// Running total shared by count_call and the fixture. SetUp sets it back to zero, so the counts a
// test expects start from 0 whichever tests ran before.
int handlerCalls;
void count_call(const UCI::Option&) { ++handlerCalls; }

// The engine's own option table, fresh for each test.
class OptionsTest : public ::testing::Test {
 protected:
  // Options is one global table, so it is emptied before init_options fills it. Values set by an
  // earlier test and options it added are gone, and each test starts from the defaults.
  void SetUp() override {
    Options.clear();
    UCI::init_options(Options);
    handlerCalls = 0;
  }
  void TearDown() override { Options.clear(); }

  // A reference, not a copy: what a test assigns here lands in the global table itself.
  UCI::OptionsMap& options = Options;
};

TEST(OptionsNames, CompareWithoutRegardToCase) {
  const UCI::CaseInsensitiveLess less;
  // False in both directions means the two spellings are equivalent, which is what makes a map
  // ordered by this functor treat them as one key.
  EXPECT_FALSE(less("Hash", "hASH"));
  EXPECT_FALSE(less("hASH", "Hash"));
  EXPECT_TRUE(less("Hash", "hashes"));  // a prefix sorts first
  EXPECT_FALSE(less("hashes", "Hash"));
  // In ASCII 'B' (66) comes before 'a' (97), so a plain comparison would give the opposite answer
  // here and in the two character checks below.
  EXPECT_TRUE(less("apple", "Banana"));
  EXPECT_TRUE(UCI::ci_less('a', 'B'));
  EXPECT_FALSE(UCI::ci_less('b', 'A'));
}

TEST_F(OptionsTest, ListingIsTheUciAnswer) {
  std::ostringstream os;
  os << options;
  // The whole text is compared, so order and layout count too: each entry starts with a newline,
  // none follows the last one, and the order is not alphabetical (Book File precedes Best Book
  // Move).
  EXPECT_EQ(os.str(),
            "\noption name Book File type string default book.bin"
            "\noption name Best Book Move type check default false"
            "\noption name Contempt Factor type spin default 0 min -50 max 50"
            "\noption name Hash type spin default 32 min 4 max 8192"
            "\noption name Clear Hash type button"
            "\noption name Ponder type check default true"
            "\noption name OwnBook type check default true"
            "\noption name MultiPV type spin default 1 min 1 max 500"
            "\noption name Skill Level type spin default 20 min 0 max 20");
}

// Every option the other modules read exists under its exact name with its
// default; a misspelt name would silently become a button.
TEST_F(OptionsTest, DefaultValues) {
  const struct {
    const char* name;
    int value;
  } spins[] = {{"Contempt Factor", 0},
               {"Mobility (Middle Game)", 100},
               {"Mobility (Endgame)", 100},
               {"Space", 100},
               {"Min Split Depth", 4},  // one processor
               {"Max Threads per Split Point", 5},
               {"Threads", 1},
               {"Hash", 32},
               {"MultiPV", 1},
               {"Skill Level", 20},
               {"Emergency Move Horizon", 40},
               {"Emergency Base Time", 200},
               {"Emergency Move Time", 70},
               {"Minimum Thinking Time", 20},
               {"Slow Mover", 100},
               // checks read as 1 or 0
               {"Use Debug Log", 0},
               {"Use Search Log", 0},
               {"Best Book Move", 0},
               {"Use Sleeping Threads", 1},
               {"Ponder", 1},
               {"OwnBook", 1},
               {"UCI_AnalyseMode", 0}};
  for (const auto& s : spins) {
    // The name is counted before it is looked up, because in a debug build looking up an unknown
    // name stops the program. ASSERT leaves the test with a readable message instead.
    ASSERT_EQ(options.count(s.name), 1u) << s.name;
    EXPECT_EQ(int(options[s.name]), s.value) << s.name;
  }
  EXPECT_EQ(std::string(options["Search Log Filename"]), "SearchLog.txt");
  EXPECT_EQ(std::string(options["Book File"]), "book.bin");
  EXPECT_EQ(options.count("Clear Hash"), 1u);
  // The 22 rows above plus two strings and one button make 25. An option added to the engine fails
  // here until this total is raised.
  EXPECT_EQ(options.size(), 25u);
}

TEST_F(OptionsTest, NamesAreCaseInsensitive) {
  options["mULTIpv"] = "3";
  EXPECT_EQ(int(options["MultiPV"]), 3);
  EXPECT_EQ(options.count("skill level"), 1u);
  // The assignment under another spelling reached the existing entry; a second entry would make
  // this 26.
  EXPECT_EQ(options.size(), 25u);
}

TEST_F(OptionsTest, SpinValuesOutOfBoundsOrMalformedAreIgnored) {
  // MultiPV accepts 1 to 500, so "0" and "501" are the nearest refused values. The 20-digit
  // numbers do not fit an int and must be refused, not wrapped into some value in range. Nothing
  // valid is assigned in this loop, so the default 1 has to survive.
  const char* ignored[] = {"", "0", "-1", "501", "abc", "99999999999999999999", "-99999999999999999999", "+-5"};
  for (const char* v : ignored) {
    options["MultiPV"] = v;
    EXPECT_EQ(int(options["MultiPV"]), 1) << '"' << v << '"';
  }
  // Read as atoi reads: leading blanks and a sign, digits up to the first other character
  const struct {
    const char* text;
    int value;
  } accepted[] = {{"1", 1}, {"500", 500}, {" 42", 42}, {"+7", 7}, {"12abc", 12}};
  // Both bounds are accepted. From "500" on, each value differs from the one before it, so an
  // assignment wrongly ignored would show up as the previous number.
  for (const auto& a : accepted) {
    options["MultiPV"] = a.text;
    EXPECT_EQ(int(options["MultiPV"]), a.value) << '"' << a.text << '"';
  }
  options["Contempt Factor"] = "-50";
  EXPECT_EQ(int(options["Contempt Factor"]), -50);
  // One below the minimum: the option keeps the last accepted value, -50, and does not fall back
  // to its default 0.
  options["Contempt Factor"] = "-51";
  EXPECT_EQ(int(options["Contempt Factor"]), -50);
}

TEST_F(OptionsTest, CheckValuesOtherThanTrueOrFalseAreIgnored) {
  for (const char* v : {"yes", "TRUE", "1", "", "true "}) {
    // Ponder defaults to true, so it is switched off before each try. A wrongly accepted "yes",
    // "TRUE" or "1" would then read as 1.
    options["Ponder"] = "false";
    options["Ponder"] = v;
    EXPECT_EQ(int(options["Ponder"]), 0) << '"' << v << '"';
  }
  options["Ponder"] = "true";
  EXPECT_EQ(int(options["Ponder"]), 1);
}

TEST_F(OptionsTest, StringOptionKeepsSeveralWordsAndIgnoresEmpty) {
  options["Book File"] = "my openings.bin";
  EXPECT_EQ(std::string(options["Book File"]), "my openings.bin");
  options["Book File"] = "";
  EXPECT_EQ(std::string(options["Book File"]), "my openings.bin");
  // The listing keeps showing the default
  std::ostringstream os;
  os << options;
  EXPECT_NE(os.str().find("Book File type string default book.bin"), std::string::npos);
}

TEST_F(OptionsTest, HandlerRunsAfterEveryAcceptedValueOnly) {
  options.add("Counted Spin", UCI::Option(true, 5, 0, 10, count_call));
  options.add("Counted Check", UCI::Option(false, true, count_call));
  options.add("Counted String", UCI::Option(false, "x", count_call));
  options.add("Counted Button", UCI::Option(true, count_call));

  // The calls column is a running total, so the order of the rows matters. "11" exceeds the
  // maximum 10 and leaves 0; "10" given twice counts 1 and then 2, since an unchanged value still
  // runs the handler. A button runs it for whatever text it is given, even an empty one.
  const struct {
    const char* name;
    const char* value;
    int calls;
  } steps[] = {{"Counted Spin", "11", 0},        {"Counted Spin", "", 0},      {"Counted Spin", "10", 1},
               {"Counted Spin", "10", 2},        {"Counted Check", "on", 2},   {"Counted Check", "false", 3},
               {"Counted String", "", 3},        {"Counted String", "a b", 4}, {"Counted Button", "", 5},
               {"counted button", "anything", 6}};
  for (const auto& s : steps) {
    options[s.name] = s.value;
    EXPECT_EQ(handlerCalls, s.calls) << s.name << " = \"" << s.value << '"';
  }
}

#ifndef NDEBUG
// The engine names only options it offers: a look-up of any other name is
// a fault, never a new option.
TEST_F(OptionsTest, LookingUpAnUnknownNameStops) {
  // EXPECT_DEATH runs the statement in a child process and looks for the pattern in its error
  // output, so this process and its table carry on. The check is an assertion, absent under
  // NDEBUG, hence the surrounding condition.
  EXPECT_DEATH((void)int(options["Nothing"]), "offered");
  EXPECT_DEATH(options["Multi PV"] = "3", "offered");
}
#endif

TEST_F(OptionsTest, UnpublishedOptionsCanBeSetButAreNotListed) {
  options["Threads"] = "4";
  EXPECT_EQ(int(options["Threads"]), 4);
  options["Use Search Log"] = "true";
  EXPECT_EQ(int(options["Use Search Log"]), 1);
  std::ostringstream os;
  os << options;
  // The search also covers "Max Threads per Split Point" and "Use Sleeping Threads", which contain
  // the same word.
  EXPECT_EQ(os.str().find("Threads"), std::string::npos);
}

TEST_F(OptionsTest, HashResizesAndClearHashClearsTheActiveTable) {
  // Gives the table a known size first, so that the refused "3" can be seen to change nothing.
  // Going from 4 to 64 then multiplies the clusters by 16, from 2^16 to 2^20.
  TT->set_size(4);
  options["hash"] = "3";  // below the minimum
  EXPECT_EQ(TT->cluster_count(), 1u << 16);
  options["hash"] = "64";
  EXPECT_EQ(TT->cluster_count(), 1u << 20);

  const Key key = 0x123456789ABCDEF0ULL;
  TT->store(key, Value(10), BOUND_EXACT, Depth(8), make_move(SQ_A2, SQ_A3), VALUE_NONE, VALUE_ZERO);
  // The entry must be found before the clearing, otherwise the null result afterwards would prove
  // nothing.
  ASSERT_NE(TT->probe(key), nullptr);
  options["Clear Hash"] = "";
  EXPECT_EQ(TT->probe(key), nullptr);
  // The table is global and outlives the fixture, so it is made small again for the tests that
  // follow.
  TT->set_size(4);
}

#ifndef NDEBUG
TEST_F(OptionsTest, ReadingWithTheWrongConversionStops) {
  // The pattern is the text of the assertion itself, so rewording that condition breaks this test.
  // The bars are escaped because a bare | means alternation in a regular expression.
  EXPECT_DEATH((void)int(options["Book File"]), "type == \"check\" \\|\\| type == \"spin\"");
  EXPECT_DEATH((void)int(options["Clear Hash"]), "type == \"check\" \\|\\| type == \"spin\"");
  EXPECT_DEATH((void)std::string(options["Hash"]), "type == \"string\"");
}
#endif

// ---------------------------------------------------------------------------
// The limits of "go"

struct GoWords {
  Search::LimitsType limits;
  std::vector<std::string> moves;

  // Takes the words that follow "go", without "go" itself. Each object parses into its own new
  // limits and moves, so no case sees the values of another.
  explicit GoWords(const std::string& line) {
    std::istringstream is(line);
    UCI::read_go_limits(is, limits, moves);
  }
};

TEST(OptionsGoLimits, EveryLimitWord) {
  // The numbers are all different, so two fields filled the wrong way round would show. The words
  // infinite and ponder take no number and are read back as 1.
  const GoWords go(
      "wtime 1000 btime 2000 winc 10 binc 20 movestogo 30 depth 5 nodes 12345 movetime 700 mate 3 infinite "
      "ponder");
  const Search::LimitsType& l = go.limits;
  EXPECT_EQ(l.time[WHITE], 1000);
  EXPECT_EQ(l.time[BLACK], 2000);
  EXPECT_EQ(l.inc[WHITE], 10);
  EXPECT_EQ(l.inc[BLACK], 20);
  EXPECT_EQ(l.movestogo, 30);
  EXPECT_EQ(l.depth, 5);
  EXPECT_EQ(l.nodes, 12345);
  EXPECT_EQ(l.movetime, 700);
  EXPECT_EQ(l.mate, 3);
  EXPECT_EQ(l.infinite, 1);
  EXPECT_EQ(l.ponder, 1);
  EXPECT_TRUE(go.moves.empty());
}

TEST(OptionsGoLimits, NothingGivenLeavesEveryFieldZero) {
  const GoWords go("");
  const Search::LimitsType& l = go.limits;
  // A braced list needs a single element type, hence the cast of ponder.
  for (int v : {l.time[0], l.time[1], l.inc[0], l.inc[1], l.movestogo, l.depth, l.nodes, l.movetime, l.mate,
                l.infinite, int(l.ponder)})
    EXPECT_EQ(v, 0);
}

TEST(OptionsGoLimits, SearchmovesTakesTheRestOfTheLine) {
  const GoWords go("movetime 50 searchmoves a2a3 b1c3 depth 5");
  EXPECT_EQ(go.limits.movetime, 50);
  EXPECT_EQ(go.limits.depth, 0);
  // After searchmoves even "depth" and "5" are kept as move texts, so the depth limit stays 0.
  // Words are collected here without being checked as moves.
  EXPECT_EQ(go.moves, (std::vector<std::string>{"a2a3", "b1c3", "depth", "5"}));
}

TEST(OptionsGoLimits, GarbageAndBadNumbers) {
  // Numbers are read by their leading part ("9x" gives 9) and held at the int limits when too
  // large. Negative values pass unchanged, and a repeated word overwrites the earlier one. The
  // columns are depth, nodes, wtime, whatever the order in the line.
  const struct {
    const char* line;
    int depth, nodes, wtime;
  } cases[] = {
      {"foo depth 7 bar", 7, 0, 0},
      {"depth x wtime 5", 0, 0, 5},  // the malformed number is consumed
      {"depth", 0, 0, 0},
      {"depth 9x nodes 2147483647", 9, 2147483647, 0},
      {"nodes 99999999999 depth -99999999999 wtime -20", INT_MIN, INT_MAX, -20},
      {"depth 3 depth 4", 4, 0, 0},
  };
  for (const auto& c : cases) {
    const GoWords go(c.line);
    EXPECT_EQ(go.limits.depth, c.depth) << c.line;
    EXPECT_EQ(go.limits.nodes, c.nodes) << c.line;
    EXPECT_EQ(go.limits.time[WHITE], c.wtime) << c.line;
  }
}

TEST(OptionsGoLimits, VeryLongLine) {
  std::string line;
  for (int i = 0; i < 20000; ++i)
    line += "depth 99999999999999999999999 ";
  // Has to come after the depth words, since it takes everything behind it as moves.
  line += "searchmoves ";
  for (int i = 0; i < 20000; ++i)
    line += "a2a3 ";
  const GoWords go(line);
  EXPECT_EQ(go.limits.depth, INT_MAX);
  // Exactly one entry per word: nothing is cut off, and the trailing blank adds no empty move.
  EXPECT_EQ(go.moves.size(), 20000u);
}

}  // namespace
