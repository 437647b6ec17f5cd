/*
 * Checks the text, number, clock, line-reading, output and logging helpers of misc.h and the
 * generator of rkiss.h through their public functions. Most tests work on strings and objects of
 * their own. Those that read commands or print swap what the whole process shares, the buffers of
 * std::cin and std::cout, the output descriptor and the working folder, and must put it back
 * before the next test. Lines printed under StandardOutputCapture pass through the descriptor into
 * a file, which is read back by name and compared as whole lines.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "misc.h"
#include "rkiss.h"
#include "uci.h"

namespace {

// The exact state words are pinned, so a change to the seeding fails here even if the numbers
// still look random. Default construction is not the same as seed 0.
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

// Seed n gives the state that seed 0 reaches after n draws: 73 numbers are thrown away here, and
// the next 100 must agree with those of seed 73.
TEST(Rkiss, SeedIsNumberOfSteps) {
  RKISS stepped(0);
  for (int i = 0; i < 73; ++i)
    stepped.next64();
  RKISS seeded(73);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(stepped.next64(), seeded.next64());
  // Two generators are needed because each draw advances its own state; the narrow draw must be
  // the low 32 bits of the wide one.
  RKISS narrow(5), wide(5);
  EXPECT_EQ(uint32_t(wide.next64()), narrow.rand<uint32_t>());
}

TEST(Misc, EngineInfo) {
  const std::string console = engine_info(false);
  const std::string uci = engine_info(true);
  // rfind with position 0 can match only at the start, so it tests the prefix. The assertions stop
  // the test before the substr calls below rely on that prefix.
  ASSERT_EQ(0u, console.rfind("Vorn 0.25 by ", 0));
  ASSERT_EQ(0u, uci.rfind("Vorn 0.25\nid author ", 0));
  EXPECT_EQ(console.substr(std::string("Vorn 0.25 by ").size()),
            uci.substr(std::string("Vorn 0.25\nid author ").size()));
  // Two empty tails would also compare equal, so the author part must hold something.
  EXPECT_GT(console.size(), std::string("Vorn 0.25 by ").size());
}

// Lines of a file: without their line ends, empty ones included, the last
// one also without a line end; a line beyond the bound is not read, and
// nothing after it either.
TEST(MiscFileLine, ReadsLinesUpToTheBound) {
  std::istringstream in("first\n\nlast");
  // The old text shows that a read replaces the line and does not append to it.
  std::string line = "stale";
  EXPECT_EQ(read_file_line(in, line), FileLine::READ);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(read_file_line(in, line), FileLine::READ);
  EXPECT_EQ(line, "");
  EXPECT_EQ(read_file_line(in, line), FileLine::READ);
  EXPECT_EQ(line, "last");
  // Asked twice, because the end must stay the end on further calls.
  EXPECT_EQ(read_file_line(in, line), FileLine::END);
  EXPECT_EQ(read_file_line(in, line), FileLine::END);

  // The bound counts characters without the line end: "12345" fits into 5, while "123456" is
  // refused with an empty line, and "next" is then never delivered.
  std::istringstream bounded("12345\n123456\nnext\n");
  EXPECT_EQ(read_file_line(bounded, line, 5), FileLine::READ);
  EXPECT_EQ(line, "12345");
  EXPECT_EQ(read_file_line(bounded, line, 5), FileLine::TOO_LONG);
  EXPECT_EQ(line, "");
  EXPECT_EQ(read_file_line(bounded, line, 5), FileLine::END);

  std::istringstream empty("");
  EXPECT_EQ(read_file_line(empty, line), FileLine::END);
}

// Nobody notifies the condition variable, so the wait ends by its timeout. Asking for 20 and
// accepting 15 leaves slack for a coarse clock, and the caller must hold the lock again
// afterwards.
TEST(Misc, TimedWaitReturnsAfterTimeout) {
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  const int64_t start = Time::now();
  timed_wait(cv, lock, 20);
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
  // The upper bound lies far above the 20 asked for, so a busy machine still passes.
  EXPECT_LT(afterWait - start, 60000);
  // Each reading is compared with the one taken after the wait; ASSERT stops at the first bad one
  // instead of reporting up to 1000.
  for (int i = 0; i < 1000; ++i)
    ASSERT_GE(Time::monotonic_now(), afterWait);
}

TEST(MiscText, WhitespaceHelpers) {
  EXPECT_TRUE(is_whitespace(""));
  EXPECT_TRUE(is_whitespace(" \t\r\n"));
  EXPECT_FALSE(is_whitespace(" x "));

  // A run of one blank character shrinks to a single one, also at the front, but blanks at the end
  // go completely: "  a" keeps one space, "a   " keeps none.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a  b\t\tc", "a b\tc"}, {"a ", "a"}, {"a   ", "a"}, {"  a", " a"}, {"", ""}, {"   ", ""}, {"ab", "ab"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.out, stripExtraWhiteSpace(c.in)) << '"' << c.in << '"';

  std::string s = "ReScueVorn E4";
  to_lowercase(s);
  EXPECT_EQ("rescuevorn e4", s);
}

// The stream default drops a useless fraction, so 3.0 prints as "3", and it rounds to six digits,
// which hides that 0.1 is not exact in binary.
TEST(MiscText, NumbersInDefaultStreamFormat) {
  EXPECT_EQ("3", _ftoa(3.0));
  EXPECT_EQ("2.5", _ftoa(2.5));
  EXPECT_EQ("0.1", _ftoa(0.1));
  EXPECT_EQ("-17", _itoa(-17));
  EXPECT_EQ("0", _itoa(0));
}

TEST(Misc, SyncCoutPrintsWholeLine) {
  // std::cout must get its own buffer back before captured is destroyed, or later output would go
  // to a dead object.
  std::streambuf* saved = std::cout.rdbuf();
  std::ostringstream captured;
  std::cout.rdbuf(captured.rdbuf());
  sync_cout << "readyok" << sync_endl;
  sync_cout << "second" << sync_endl;  // the lock was released by the first
  std::cout.rdbuf(saved);
  EXPECT_EQ("readyok\nsecond\n", captured.str());
}

// Standard output (the descriptor itself, where the engine's lines go)
// into a file of a scratch folder for the life of the fixture, which is
// also the working folder, where the log is written.
class StandardOutputCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this has to be a writable array.
    char dirTemplate[] = "/tmp/vorn_output_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dirTemplate));
    dir = dirTemplate;
    oldDir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Text still buffered from earlier output would otherwise land in the capture file.
    std::fflush(stdout);
    savedStdout = ::dup(STDOUT_FILENO);
    // The relative name lands in the scratch folder because the working folder has already
    // changed. Once dup2 has copied the descriptor, the first one can be closed.
    const int file = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
  }

  // The order matters: the log is switched off before its folder goes, buffered text is flushed
  // while the descriptor still points to the capture file, and the folder is left before it is
  // removed.
  void TearDown() override {
    start_logger(false);
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(dir);
  }

  // Opens the file afresh, so it sees only what the writers have flushed; std::endl does that for
  // each line.
  std::string file_text(const std::string& name) const {
    std::ifstream in(dir + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  std::string dir, oldDir;
  int savedStdout = -1;
};

// Two threads print lines piece by piece, as the search prints its move
// while the console complains about a move: each line arrives whole.
TEST_F(StandardOutputCapture, LinesOfTwoThreadsLeaveWhole) {
  constexpr int Lines = 20000;
  std::atomic<bool> started{false};
  std::thread search([&started] {
    started = true;
    for (int i = 0; i < Lines; ++i)
      std::cout << "bestmove "
                << "a2a3"
                << " ponder "
                << "h7h6" << std::endl;
  });
  // Without this wait the loop below could finish before the thread prints anything, and the lines
  // would never compete.
  while (!started)
    std::this_thread::yield();
  for (int i = 0; i < Lines; ++i)
    std::cout << "You cannot move the enemy [" << 'f' << "]" << std::endl;
  search.join();

  // A torn or merged line equals neither text, so it shows up as a count below 20000.
  int bestmoves = 0, complaints = 0;
  for (const std::string& line : lines_of(file_text("stdout"))) {
    bestmoves += line == "bestmove a2a3 ponder h7h6";
    complaints += line == "You cannot move the enemy [f]";
  }
  EXPECT_EQ(Lines, bestmoves);
  EXPECT_EQ(Lines, complaints);
}

// The log holds each line read with ">> " and each line written with
// "<< ", whole and in the order they happened, while it is on; a search
// printing meanwhile never merges its lines with those read.
TEST_F(StandardOutputCapture, LogCopiesWholeLinesInOrder) {
  std::istringstream input("isready\nmore\n");
  std::streambuf* savedIn = std::cin.rdbuf(input.rdbuf());
  start_logger(true);
  std::string line;
  EXPECT_EQ(InputLine::READ, read_input_line(line));
  EXPECT_EQ("isready", line);
  std::cout << "ready"
            << "ok" << std::endl;
  EXPECT_EQ(InputLine::READ, read_input_line(line));
  // Switched off between two outputs, so the second must reach standard output and not the log.
  start_logger(false);
  std::cout << "not logged" << std::endl;
  EXPECT_EQ(">> isready\n<< readyok\n>> more\n", file_text("io_log.txt"));
  EXPECT_EQ("readyok\nnot logged\n", file_text("stdout"));

  constexpr int Lines = 2000;
  std::string many;
  for (int i = 0; i < Lines; ++i)
    many += "isready\n";
  std::istringstream busyInput(many);
  std::cin.rdbuf(busyInput.rdbuf());
  start_logger(true);
  std::thread search([] {
    for (int i = 0; i < Lines; ++i)
      std::cout << "info depth " << i << " score cs 12" << std::endl;
  });
  for (int i = 0; i < Lines; ++i)
    read_input_line(line);
  search.join();
  start_logger(false);
  std::cin.rdbuf(savedIn);

  int info = 0, read = 0, previousDepth = -1;
  const std::vector<std::string> logged = lines_of(file_text("io_log.txt"));
  // Starting the log again appends, so the three lines checked above come first and are skipped.
  for (size_t i = 3; i < logged.size(); ++i) {
    // sscanf returns 1 as soon as the number is read, whatever follows it, so the line is also
    // rebuilt and compared in full. Depths must rise by one, which shows that none is lost or out
    // of order.
    if (logged[i] == ">> isready")
      ++read;
    else if (int depth; std::sscanf(logged[i].c_str(), "<< info depth %d score cs 12", &depth) == 1 &&
                        logged[i] == "<< info depth " + std::to_string(depth) + " score cs 12") {
      EXPECT_EQ(previousDepth + 1, depth);
      previousDepth = depth;
      ++info;
    } else
      ADD_FAILURE() << "a logged line that is not whole: " << logged[i];
  }
  EXPECT_EQ(Lines, read);
  EXPECT_EQ(Lines, info);
}

// A line past the bound is read to its end and dropped; the next one is
// read as usual.
TEST(MiscInputLine, TooLongLineIsDropped) {
  // One character past the bound, then a normal line, then one of exactly the bound without a line
  // end, which must still be read.
  std::string text(MAX_COMMAND_LINE_LENGTH + 1, 'x');
  text.append("\nisready\n").append(MAX_COMMAND_LINE_LENGTH, 'y');
  std::istringstream input(text);
  std::streambuf* savedIn = std::cin.rdbuf(input.rdbuf());
  std::string line;
  EXPECT_EQ(InputLine::TOO_LONG, read_input_line(line));
  EXPECT_EQ(InputLine::READ, read_input_line(line));
  EXPECT_EQ("isready", line);
  EXPECT_EQ(InputLine::READ, read_input_line(line));
  EXPECT_EQ(MAX_COMMAND_LINE_LENGTH, line.size());
  EXPECT_EQ(InputLine::END, read_input_line(line));
  std::cin.rdbuf(savedIn);
  std::cin.clear();
}

}  // namespace
