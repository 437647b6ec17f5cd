// Game files as "open" reads them, and the names "open" and "save" are
// given. The first byte of the input chooses what the name opened is (its
// low three bits) and what the name saved to is (the next three); the rest
// is the text of the file. A game file, directly or through a link, is
// read with readGameFile, its settings applied with applyGameFileSettings
// and its game set up as the console's "open" does; the game is then
// saved and opened again. A name that is no game file (a FIFO, an endless
// device, a device, a folder, a link to no file, a file past the size
// bound) is refused at once and the game stays as it was. A save replaces
// a regular file, or the file a link points to, keeping the link; it
// refuses anything else and leaves it as it was; no scratch file stays.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console.h"
#include "fuzz_engine.h"
#include "misc.h"
#include "uci.h"

namespace {

namespace fs = std::filesystem;

// What the name opened is: a game file, directly or through a link, or
// what is no game file.
enum OpenedKind {
  OPEN_REGULAR,
  OPEN_LINK,
  OPEN_FIFO,
  OPEN_ENDLESS,
  OPEN_DEVICE,
  OPEN_FOLDER,
  OPEN_DANGLING,
  OPEN_OVERSIZED
};
// What the name saved to is before the save: missing, a file, directly
// or through a link, or what a save refuses.
enum SavedKind {
  SAVE_ABSENT,
  SAVE_REGULAR,
  SAVE_LINK,
  SAVE_FIFO,
  SAVE_DEVICE,
  SAVE_FOLDER,
  SAVE_DANGLING,
  SAVE_LINK_TO_FIFO
};

constexpr const char* OPENED = "game.txt";
constexpr const char* SAVED = "again.txt";

void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
}

std::string read_file(const std::string& name) {
  std::ostringstream text;
  text << std::ifstream(name, std::ios::binary).rdbuf();
  return text.str();
}

void make_opened(int kind, const std::string& text) {
  switch (kind) {
    case OPEN_REGULAR:
      write_file(OPENED, text);
      break;
    case OPEN_LINK:
      fs::create_directory("games");
      write_file("games/game.txt", text);
      fs::create_symlink("games/game.txt", OPENED);
      break;
    case OPEN_FIFO:
      ::mkfifo(OPENED, 0600);
      break;
    case OPEN_ENDLESS:
      fs::create_symlink("/dev/zero", OPENED);
      break;
    case OPEN_DEVICE:
      fs::create_symlink("/dev/null", OPENED);
      break;
    case OPEN_FOLDER:
      fs::create_directory(OPENED);
      break;
    case OPEN_DANGLING:
      fs::create_symlink("nowhere.txt", OPENED);
      break;
    case OPEN_OVERSIZED:  // the text, then a sparse tail past the bound
      write_file(OPENED, text);
      fs::resize_file(OPENED, MAX_GAME_FILE_SIZE + 1);
      break;
  }
}

// A device of the folder's own where one may be made (as root); for any
// other user a link to /dev/null, which only root could replace; root
// without the right to make one gets a FIFO instead, as it could.
void make_device(const char* name) {
  if (::mknod(name, S_IFCHR | 0600, makedev(1, 3)) == 0)
    return;
  if (::geteuid() != 0)
    fs::create_symlink("/dev/null", name);
  else
    ::mkfifo(name, 0600);
}

void make_saved(int kind) {
  switch (kind) {
    case SAVE_ABSENT:
      break;
    case SAVE_REGULAR:
      write_file(SAVED, "old\n");
      break;
    case SAVE_LINK:
      fs::create_directory("saves");
      write_file("saves/again.txt", "old\n");
      fs::create_symlink("saves/again.txt", SAVED);
      break;
    case SAVE_FIFO:
      ::mkfifo(SAVED, 0600);
      break;
    case SAVE_DEVICE:
      make_device(SAVED);
      break;
    case SAVE_FOLDER:
      fs::create_directory(SAVED);
      break;
    case SAVE_DANGLING:
      fs::create_symlink("nowhere.txt", SAVED);
      break;
    case SAVE_LINK_TO_FIFO:
      ::mkfifo("fifo", 0600);
      fs::create_symlink("fifo", SAVED);
      break;
  }
}

// Whether the name saved to is what it should be after the save: the file
// holding text where the save was to succeed, else what it was before.
bool saved_as_expected(int kind, const std::string& text) {
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(SAVED, ec), file = fs::status(SAVED, ec);
  const bool isLink = fs::is_symlink(link);
  switch (kind) {
    case SAVE_ABSENT:
    case SAVE_REGULAR:
      return fs::is_regular_file(link) && read_file(SAVED) == text;
    case SAVE_LINK:
      return isLink && read_file("saves/again.txt") == text;
    case SAVE_FIFO:
      return fs::is_fifo(link);
    case SAVE_DEVICE:
      return fs::exists(file) && !fs::is_regular_file(file);
    case SAVE_FOLDER:
      return fs::is_directory(link) && fs::is_empty(SAVED, ec);
    case SAVE_DANGLING:
      return isLink && !fs::exists(file) && !fs::exists("nowhere.txt");
    case SAVE_LINK_TO_FIFO:
      return isLink && fs::is_fifo(file);
  }
  return false;
}

bool scratch_left() {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(".", ec))
    if (entry.path().filename().string().find(".scratch-") != std::string::npos)
      return true;
  return false;
}

void open_file(const std::string& name) {
  const std::string line = "open " + name;
  std::istringstream is(name);
  CommandContext ctx{line, is};
  Console::open(ctx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEngine::reset();
  const int openedKind = size ? data[0] & 7 : OPEN_REGULAR;
  const int savedKind = size ? (data[0] >> 3) & 7 : SAVE_ABSENT;
  const std::string text = size ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
  make_opened(openedKind, text);
  make_saved(savedKind);

  const bool gameFile = openedKind == OPEN_REGULAR || openedKind == OPEN_LINK;
  std::ostringstream messages;
  GameFile game;
  if (readGameFile(OPENED, game, messages) != gameFile)
    __builtin_trap();
  if (gameFile)
    applyGameFileSettings(game, std::cout);

  const std::string before = searchFen;
  open_file(OPENED);
  if (!gameFile && searchFen != before)
    __builtin_trap();

  const std::string opened = searchFen;
  const bool replaceable = savedKind == SAVE_ABSENT || savedKind == SAVE_REGULAR || savedKind == SAVE_LINK;
  if (saveGame(SAVED, opened, false) != replaceable ||
      !saved_as_expected(savedKind, gameFileText(opened) + "\n") || scratch_left())
    __builtin_trap();
  if (replaceable)
    open_file(SAVED);
  return 0;
}
