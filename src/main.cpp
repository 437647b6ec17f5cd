#include <iostream>
#include <string>

#include "bitboard.h"
#include "misc.h"
#include "position.h"
#include "uci.h"

int main(int argc, char* argv[]) {
  std::cout << engine_info(false) << std::endl;

  Bitboards::init();
  Zobrist::init();

  // The arguments, each followed by one blank, form the one command line
  // of a run that ends after it.
  std::string args;
  for (int i = 1; i < argc; ++i)
    args += std::string(argv[i]) + " ";

  UCI::loop(args);
  return 0;
}
