/*
 * Checks small helpers and the random number generator against fixed results: literal text,
 * in-memory streams and real short waits. std::cin, std::cout and the working directory belong to
 * the whole process, so a test that redirects them saves the old value and puts it back. The order
 * matters there: the stream buffers are swapped before the logger starts, and restored before the
 * string streams they point to are destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "misc.h"
#include "rkiss.h"
#include "uci.h"

namespace {

// Pins both start states, since a change in either would change every sequence drawn from it. A
// default generator does not start where seed 0 does.
TEST(Rkiss, StartStates) {
  const RKISS byDefault;
  EXPECT_EQ(0x46DD577FF603B540ULL, byDefault.state(0));
  EXPECT_EQ(0xC4077BDDFACF987BULL, byDefault.state(1));
  EXPECT_EQ(0xBBF4D93B7200E858ULL, byDefault.state(2));
  EXPECT_EQ(0xD3E075CFD449BB1EULL, byDefault.state(3));

  const RKISS unseeded(0);
  EXPECT_EQ(0xF1EA5EEDULL, unseeded.state(0));
  for (int w = 1; w < 4; ++w)
    EXPECT_EQ(0xD4E12C77ULL, unseeded.state(w));
}

// A seed of n gives the state that seed 0 reaches after n calls of next64(), so seed 73 continues
// exactly where 73 steps from seed 0 left off.
TEST(Rkiss, SeedIsNumberOfSteps) {
  RKISS stepped(0);
  for (int i = 0; i < 73; ++i)
    stepped.next64();
  RKISS seeded(73);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(stepped.next64(), seeded.next64());
  RKISS narrow(5), wide(5);
  // A 32-bit draw is the low half of the next 64-bit word.
  EXPECT_EQ(uint32_t(wide.next64()), narrow.rand<uint32_t>());
}

TEST(Misc, EngineInfo) {
  const std::string console = engine_info(false);
  const std::string uci = engine_info(true);
  // rfind with position 0 matches only at the very start, so this is a prefix test. It is an
  // ASSERT because the substr calls below rely on the prefix being there.
  ASSERT_EQ(0u, console.rfind("Vorn 0.25 by ", 0));
  ASSERT_EQ(0u, uci.rfind("Vorn 0.25\nid author ", 0));
  EXPECT_EQ(console.substr(std::string("Vorn 0.25 by ").size()), uci.substr(std::string("Vorn 0.25\nid author ").size()));
  EXPECT_GT(console.size(), std::string("Vorn 0.25 by ").size());
}

// Lines of a file: without their line ends, empty ones included, the last
// one also without a line end; a line beyond the bound is not read, and
// nothing after it either.
TEST(MiscFileLine, ReadsLinesUpToTheBound) {
  std::istringstream in("first\n\nlast");
  std::string line = "stale";
  EXPECT_EQ(read_file_line(in, line), FileLine::READ);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(read_file_line(in, line), FileLine::READ);
  EXPECT_EQ(line, "");
  EXPECT_EQ(read_file_line(in, line), FileLine::READ);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(read_file_line(in, line), FileLine::END);
  EXPECT_EQ(read_file_line(in, line), FileLine::END);

  std::istringstream bounded("12345\n123456\nnext\n");
  // With a bound of 5, the five characters of "12345" still fit and the six of "123456" do not.
  // The refused line also clears the string, so no older text is left in it.
  EXPECT_EQ(read_file_line(bounded, line, 5), FileLine::READ);
  EXPECT_EQ(line, "12345");
  EXPECT_EQ(read_file_line(bounded, line, 5), FileLine::TOO_LONG);
  EXPECT_EQ(line, "");
  EXPECT_EQ(read_file_line(bounded, line, 5), FileLine::END);

  std::istringstream empty("");
  EXPECT_EQ(read_file_line(empty, line), FileLine::END);
}

TEST(Misc, TimedWaitReturnsAfterTimeout) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  const int64_t start = Time::now();
  timed_wait(cv, lock, 20);
  // Nobody notifies cv, so the wait should run its 20 ms; the limit of 15 leaves room for coarse
  // clocks.
  EXPECT_GE(Time::now() - start, 15);
  EXPECT_TRUE(lock.owns_lock());
}

// The search's clock measures the same wait and never goes back.
TEST(Misc, MonotonicClockMeasuresIntervals) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  const int64_t start = Time::monotonic_now();
  timed_wait(cv, lock, 20);
  const int64_t afterWait = Time::monotonic_now();
  EXPECT_GE(afterWait - start, 15);
  // The wide upper limit tolerates a busy machine yet catches a wrong unit: in nanoseconds the
  // wait would read about 20000000.
  EXPECT_LT(afterWait - start, 60000);
  for (int i = 0; i < 1000; ++i)
    ASSERT_GE(Time::monotonic_now(), afterWait);
}

TEST(MiscText, WhitespaceHelpers) {
  EXPECT_TRUE(is_whitespace(""));
  EXPECT_TRUE(is_whitespace(" \t\r\n"));
  EXPECT_FALSE(is_whitespace(" x "));

  // A run of one repeated blank shrinks to a single one of the same kind, so two tabs become one
  // tab. A leading run keeps one blank, a trailing run disappears.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a  b\t\tc", "a b\tc"}, {"a ", "a"}, {"a   ", "a"}, {"  a", " a"}, {"", ""}, {"   ", ""}, {"ab", "ab"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.out, stripExtraWhiteSpace(c.in)) << '"' << c.in << '"';

  std::string s = "ReScueVorn E4";
  to_lowercase(s);
  EXPECT_EQ("rescuevorn e4", s);
}

TEST(MiscText, NumbersInDefaultStreamFormat) {
  EXPECT_EQ("3", _ftoa(3.0));
  EXPECT_EQ("2.5", _ftoa(2.5));
  EXPECT_EQ("0.1", _ftoa(0.1));
  EXPECT_EQ("-17", _itoa(-17));
  EXPECT_EQ("0", _itoa(0));
}

TEST(Misc, SyncCoutPrintsWholeLine) {
  std::streambuf* saved = std::cout.rdbuf();
  std::ostringstream captured;
  std::cout.rdbuf(captured.rdbuf());
  sync_cout << "readyok" << sync_endl;
  sync_cout << "second" << sync_endl;  // the lock was released by the first
  // Must happen before captured is destroyed, or std::cout would keep a dangling buffer.
  std::cout.rdbuf(saved);
  EXPECT_EQ("readyok\nsecond\n", captured.str());
}

}  // namespace

namespace {

TEST(MiscLogger, CopiesInputAndOutputWithPrefixes) {
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char dirTemplate[] = "/tmp/vorn_log_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dirTemplate));
  const std::string dir = dirTemplate;
  const std::string oldDir = std::filesystem::current_path();
  // The log is created under the current directory, so the test moves into a fresh one.
  std::filesystem::current_path(dir);

  std::istringstream input("isready\nmore\n");
  std::ostringstream output;
  std::streambuf* savedIn = std::cin.rdbuf(input.rdbuf());
  std::streambuf* savedOut = std::cout.rdbuf(output.rdbuf());

  start_logger(true);
  std::string line;
  std::getline(std::cin, line);
  std::cout << "readyok" << std::endl;
  start_logger(false);
  std::cout << "not logged" << std::endl;

  std::cin.rdbuf(savedIn);
  std::cout.rdbuf(savedOut);
  std::filesystem::current_path(oldDir);

  EXPECT_EQ("isready", line);
  EXPECT_EQ("readyok\nnot logged\n", output.str());
  std::ifstream log(dir + "/io_log.txt");
  std::stringstream logged;
  logged << log.rdbuf();
  // Only input that was really consumed is logged: "more" was never read from std::cin and so does
  // not appear.
  EXPECT_EQ(">> isready\n<< readyok\n", logged.str());

  // A second switch-on wraps the buffers in place at that time, and
  // switching off gives exactly those back.
  std::filesystem::current_path(dir);
  std::ostringstream second;
  savedOut = std::cout.rdbuf(second.rdbuf());
  start_logger(true);
  std::cout << "again" << std::endl;
  start_logger(false);
  EXPECT_EQ(second.rdbuf(), std::cout.rdbuf());
  std::cout.rdbuf(savedOut);
  std::filesystem::current_path(oldDir);
  EXPECT_EQ("again\n", second.str());
  std::filesystem::remove_all(dir);
}

}  // namespace
