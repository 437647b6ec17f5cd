#include <cstddef>
#include <iostream>
#include <string>

#include "misc.h"
#include "thread.h"
#include "tt.h"
#include "uci.h"
#include "ucioption.h"

// Start-up sizes the transposition table last, from the option "Hash".
int main(int argc, char* argv[]) {
  std::cout << engine_info(false) << std::endl;

  UCI::start_engine();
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
