#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>

#include "misc.h"
#include "thread.h"
#include "uci.h"

namespace {

// The answer to "vorn --help": what the arguments do, the commands most
// used, and where the rest is written down.
constexpr const char* Usage =
    "usage: vorn [--help | --version | COMMAND...]\n"
    "\n"
    "Without arguments vorn reads commands from standard input, one a line:\n"
    "a graphical client's protocol or a person's console commands.\n"
    "With arguments, they are joined with blanks into one command line,\n"
    "which is run before vorn ends (vorn bench, vorn perft 5).\n"
    "\n"
    "  --help       print this text and end\n"
    "  --version    print the name and version and end\n"
    "\n"
    "Console commands:\n"
    "  m a2c3       play the move from a2 to c3\n"
    "  g            the computer moves\n"
    "  undo, redo   take a move back, play it again\n"
    "  d            show the board\n"
    "  new TYPE     new game: basic, magician, powermagician, rescuegeneral, rescuevorn\n"
    "  save FILE    save the game; open FILE loads one\n"
    "  perft N      count the legal-move tree to depth N (on standard error)\n"
    "  divide N     the same count for each legal move, and the total\n"
    "  bench        the search benchmark (on standard error)\n"
    "  ?            every console command\n"
    "  quit         end vorn\n"
    "Protocol commands: uci, isready, setoption, ucinewgame, position, go, stop.\n"
    "\n"
    "More in the manual page vorn(6) and in the README.\n";

}  // namespace

int main(int argc, char* argv[]) {
  // The two options of every program are answered alone, before start-up;
  // any other words are a command line, as for the engine they always were.
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::cout << "vorn " << Version << std::endl;
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::cout << Usage << std::flush;
    return 0;
  }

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
