// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "line_check.h"

namespace {

using Serve::EngineLimits;
using Serve::refusal;

constexpr EngineLimits Limits{256, 4};

struct Case {
  std::string line;
  std::optional<std::string> refused;  // nothing: the line passes
};

void expect_cases(const std::initializer_list<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.line, Limits), c.refused) << "line: " << c.line;
}

// The board's commands pass with whatever follows them; every other first
// word is refused by name, the engine's own file and console commands
// above all, and so is a known word that is not the first.
TEST(LineCheck, OnlyTheBoardsCommandsPass) {
  expect_cases({
      {"uci", {}},
      {"isready", {}},
      {"ucinewgame board rescuevorn", {}},
      {"position startpos moves b2b3", {}},
      {"go wtime 1000 btime 1000", {}},
      {"stop", {}},
      {"ponderhit", {}},
      {"checklegalitymatedraw b2b3 startpos moves", {}},
      {"convertmovestosan startpos moves b2b3", {}},
      {"boardtypes", {}},
      {"gamestate startpos moves b2b3", {}},
      {"  \tisready  ", {}},
      {"save game.txt", "save"},
      {"open /etc/passwd", "open"},
      {"quit", "quit"},
      {"bench 16 1 12 /etc/passwd", "bench"},
      {"perft 5", "perft"},
      {"d", "d"},
      {"UCI", "UCI"},
      {"isready2", "isready2"},
      {"xisready", "xisready"},
      {"", "empty line"},
      {" \t ", "empty line"},
  });
}

// A line end would carry a second command past the check; every control
// character but tab is refused.
TEST(LineCheck, ControlCharactersAreRefused) {
  expect_cases({
      {"isready\nsave x", "control character"},
      {"isready\rsave x", "control character"},
      {std::string("isready\0save", 12), "control character"},
      {"isready\x7f", "control character"},
      {"isready\x1b[2J", "control character"},
      {"position\tstartpos", {}},
      {"position startpos moves \xc3\xa9", {}},
  });
}

// Hash and Threads are bounded by the server's limits, their names read as
// the engine reads them: the word after "setoption" is skipped whatever it
// is, blanks do not count and neither does case. Only digits are a value
// the bound can be checked on, as the engine would take the number at the
// front of "300x" or "+300".
TEST(LineCheck, HashAndThreadsAreBounded) {
  expect_cases({
      {"setoption name Hash value 256", {}},
      {"setoption name Hash value 4", {}},
      {"setoption name Hash value 257", "setoption Hash above 256"},
      {"setoption name hash value 257", "setoption Hash above 256"},
      {"setoption name HASH \t value  257", "setoption Hash above 256"},
      {"setoption anything Hash value 257", "setoption Hash above 256"},
      {"setoption name Hash value 0000257", "setoption Hash above 256"},
      {"setoption name Hash value 99999999999999999999999", "setoption Hash above 256"},
      {"setoption name Hash value 300x", "setoption Hash not a number"},
      {"setoption name Hash value +300", "setoption Hash not a number"},
      {"setoption name Hash value -1", "setoption Hash not a number"},
      {"setoption name Hash value 4 value 300", "setoption Hash not a number"},
      {"setoption name Hash value", "setoption Hash not a number"},
      {"setoption name Hash", "setoption Hash not a number"},
      {"setoption name Threads value 4", {}},
      {"setoption name Threads value 5", "setoption Threads above 4"},
      {"setoption name tHrEaDs value 64", "setoption Threads above 4"},
      // Other options are the engine's to check; these names are not
      // "Hash" as the engine matches names.
      {"setoption name Hash Value 300", {}},
      {"setoption name Clear Hash", {}},
      {"setoption name MultiPV value 500", {}},
      {"setoption name Max Threads per Split Point value 8", {}},
      {"setoption", {}},
  });
}

// The options that name or write a file of the machine are refused under
// any spelling the engine would take.
TEST(LineCheck, OptionsNamingFilesAreRefused) {
  expect_cases({
      {"setoption name Book File value /etc/passwd", "setoption Book File"},
      {"setoption name book  file value x", "setoption Book File"},
      {"setoption name Search Log Filename value /tmp/x", "setoption Search Log Filename"},
      {"setoption name Use Search Log value true", "setoption Use Search Log"},
      {"setoption name USE DEBUG LOG value true", "setoption Use Debug Log"},
      {"setoption x Use\tDebug Log value true", "setoption Use Debug Log"},
      {"setoption name Best Book Move value true", {}},
  });
}

TEST(LineCheck, ServerFrames) {
  EXPECT_EQ(Serve::limits_frame(Limits), "vorn-serve: limits hash 256 threads 4");
  EXPECT_EQ(Serve::server_frame("engine ended"), "vorn-serve: engine ended");
}

// A text frame must be valid UTF-8: valid sequences pass untouched, each
// byte that starts no valid sequence becomes U+FFFD.
TEST(LineCheck, EngineLinesBecomeValidText) {
  const std::string Replacement = "\xef\xbf\xbd";
  const struct {
    std::string line, frame;
  } cases[] = {
      {"bestmove b2b3 ponder b7b6", "bestmove b2b3 ponder b7b6"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a\xffz", "a" + Replacement + "z"},
      {"\xc3", Replacement},                                                        // cut short
      {"\xc3(", Replacement + "("},                                                 // no continuation byte
      {"\xc0\xaf", Replacement + Replacement},                                      // overlong
      {"\xed\xa0\x80", Replacement + Replacement + Replacement},                    // surrogate half
      {"\xf4\x90\x80\x80", Replacement + Replacement + Replacement + Replacement},  // past U+10FFFF
      {"\x80x", Replacement + "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Serve::text_frame(c.line), c.frame) << c.line;
}

}  // namespace
