#include <cstddef>
#include <iostream>
#include <string>

#include "bitboard.h"
#include "endgame.h"
#include "evaluate.h"
#include "misc.h"
#include "position.h"
#include "search.h"
#include "thread.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

// Start-up builds the options first, so that every later step can read
// them, and sizes the transposition table last, from the option "Hash".
int main(int argc, char* argv[]) {
  std::cout << engine_info(false) << std::endl;

  UCI::init(Options);
  Bitboards::init();
  Zobrist::init();
  Search::init();
  Eval::init();
  EndGames::init();
  Threads.init();
  TT->set_size(size_t(int(Options["Hash"])));

  // The arguments, each followed by one blank, form the one command line
  // of a run that ends after it.
  std::string args;
  for (int i = 1; i < argc; ++i)
    args += std::string(argv[i]) + " ";

  UCI::loop(args);
  Threads.exit();
  return 0;
}
