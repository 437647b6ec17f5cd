#include "fuzz_engine.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <unistd.h>

#include "bitboard.h"
#include "endgame.h"
#include "evaluate.h"
#include "misc.h"
#include "piecevalues.h"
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
struct RuleSnapshot {
  int bondsmen, basePromotions, promotions, exchanges, swordsCaptureMounts, demoteVorn, reach1, reach2,
      siegeExchanges, lowestVorn;

  static RuleSnapshot take() {
    return {bondsmen_leaders, do_base_promotions, do_promotions, do_exchanges,
            sword_can_capture_sliders, magician_can_demote_vorn, magician_extended_demotion_sqs,
            magician2_extended_demotion_sqs, do_siege1_exchanges, lowest_vorn_piece_value};
  }

  void restore() const {
    bondsmen_leaders = bondsmen;
    do_base_promotions = basePromotions;
    do_promotions = promotions;
    do_exchanges = exchanges;
    sword_can_capture_sliders = swordsCaptureMounts;
    magician_can_demote_vorn = demoteVorn;
    magician_extended_demotion_sqs = reach1;
    magician2_extended_demotion_sqs = reach2;
    do_siege1_exchanges = siegeExchanges;
    lowest_vorn_piece_value = lowestVorn;
  }
};

RuleSnapshot startRules;

// The rule-dependent tables follow the switches.
void apply_rules() {
  Eval::init();
  // The piece values follow the rules, as after the engine's own "rules".
  updateVariablePieceValues(false);
  setupMagicianExtendedDemotionBB();
  updateBasePromotablePieces();
  lowest_vorn_piece_value = magician_can_demote_vorn ? VORN_SWORD : VORN;
}

}  // namespace

void start() {
  if (!std::getenv("VORN_FUZZ_VERBOSE")) {
    std::cout.rdbuf(&nullBuffer);
    std::cerr.rdbuf(&nullBuffer);
  }
  UCI::start_engine();
  startRules = RuleSnapshot::take();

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
  setComputerOnComputer("off", false);

  select_game_type(startBoards[1]);
  startRules.restore();
  msgLevel = 0;
  debugSiegeChecks = debug_PL_Legal = debug_demotion = false;
  debugVornCount = debugVornCapture = false;

  // The options go back to their defaults, then to one thread and the
  // smallest table, which keep the searches short and repeatable.
  UCI::init_options(Options);
  Options["Threads"] = "1";
  Options["Hash"] = "4";
  TT->clear();
  apply_rules();
  std::srand(1);

  // A new game of the default type, as the engine starts with: the game
  // file target opens its files into it without the command loop.
  initializeFEN(searchFen, StartFEN);
  setupBoardPosition(loop_position(), searchFen, false);
  rix = 0;
  MVHint = MOVE_NONE;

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
  bondsmen_leaders = switchByte & 1;
  do_base_promotions = (switchByte >> 1) & 1;
  do_promotions = (switchByte >> 2) & 1;
  do_exchanges = (switchByte >> 3) & 1;
  sword_can_capture_sliders = (switchByte >> 4) & 1;
  magician_can_demote_vorn = (switchByte >> 5) & 1;
  do_siege1_exchanges = (switchByte >> 6) & 1;
  magician_extended_demotion_sqs = (reachByte & 3) % 3;
  magician2_extended_demotion_sqs = ((reachByte >> 2) & 3) % 3;
  apply_rules();
}

}  // namespace FuzzEngine

// The fuzzer's start-up hook, the same for every target.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEngine::start();
  return 0;
}
