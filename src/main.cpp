#include <iostream>
#include <string>

#include "misc.h"
#include "thread.h"
#include "uci.h"

int main(int argc, char* argv[]) {
  std::cout << engine_info(false) << std::endl;

  UCI::start_engine();

  // The arguments, each followed by one blank, form the one command line
  // of a run that ends after it.
  std::string args;
  for (int i = 1; i < argc; ++i)
    args += std::string(argv[i]) + " ";

  UCI::loop(args);
  Threads.exit();
  return 0;
}
