#include "fuzz_engine.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <unistd.h>

#include "message_level.h"
#include "misc.h"
#include "position.h"
#include "search.h"
#include "thread.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

namespace FuzzEngine {

namespace {

// Swallows everything written to it: the engine's answers are not what a
// run looks at, and writing them would cost most of its time.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

NullBuffer nullBuffer;
std::filesystem::path scratch;

// The rules as the engine starts with them.
RuleSet startRules;

}  // namespace

void start() {
  if (!std::getenv("VORN_FUZZ_VERBOSE")) {
    std::cout.rdbuf(&nullBuffer);
    std::cerr.rdbuf(&nullBuffer);
  }
  UCI::start_engine();
  startRules = RuleSet::current();

  std::string folder = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
  if (!::mkdtemp(folder.data()) || ::chdir(folder.c_str()) != 0) {
    std::perror("vorn fuzz: no scratch folder");
    std::abort();
  }
  scratch = folder;
  reset();
}

void reset() {
  Threads.wait_for_think_finished();
  start_logger(false);
  // White's own table goes before the options size the table in use.
  setComputerOnComputer("off", false);

  msgLevel = 0;
  debugSiegeChecks = debug_PL_Legal = debug_demotion = false;
  debugVornCount = debugVornCapture = false;

  // The options go back to their defaults, then to one thread and the
  // smallest table, which keep the searches short and repeatable.
  UCI::init_options(Options);
  Options["Threads"] = "1";
  Options["Hash"] = "4";
  TT->clear();
  std::srand(1);

  // A new game of the default type under the rules the engine starts
  // with, as a session of the command loop begins: the game file target
  // opens its files into it without the loop.
  startRules.restore();
  UCI::new_session();

  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

std::string text(const uint8_t* data, size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  return s.substr(0, s.find('\0'));
}

void choose_rules(uint8_t gameByte, uint8_t switchByte, uint8_t reachByte) {
  select_game_type(startBoards[gameByte % GAME_TYPE_NB]);
  // The switches take one bit each and the reaches two, in the order of
  // their table.
  for (const RuleSwitch& s : RuleSwitches) {
    if (!s.onWord)
      continue;
    if (s.largestValue == 1) {
      set_rule_switch(s, switchByte & 1);
      switchByte >>= 1;
    } else {
      set_rule_switch(s, (reachByte & 3) % (s.largestValue + 1));
      reachByte >>= 2;
    }
  }
  apply_rules();
}

}  // namespace FuzzEngine

// The fuzzer's start-up hook, the same for every target.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEngine::start();
  return 0;
}
