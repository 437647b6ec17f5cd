// Game files as "open" reads them: the input is the file. It is read with
// readGameFile, its settings applied with applyGameFileSettings and its
// game set up as the console's "open" does; the game is then saved and
// opened again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_engine.h"
#include "uci.h"

namespace {

void open_file(const std::string& name) {
  const std::string line = "open " + name;
  std::istringstream is(name);
  CommandContext ctx{line, is};
  Console::open(ctx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEngine::reset();
  {
    std::ofstream file("game.txt", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  std::ostringstream messages;
  GameFile game;
  if (!readGameFile("game.txt", game, messages))
    __builtin_trap();
  applyGameFileSettings(game);

  open_file("game.txt");
  const std::string opened = searchFen;
  if (!saveGame("again.txt", opened, false))
    __builtin_trap();
  open_file("again.txt");
  return 0;
}
