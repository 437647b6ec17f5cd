// vorn-book: makes opening books for the engine from saved games, and
// shows what a book holds for a position.
//
//   vorn-book make [--max-ply N] [--min-count N] OUT.bin FILE...
//   vorn-book show [--game NAME] BOOK.bin FEN|startpos [moves ...]
#include <algorithm>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "book.h"
#include "book_maker.h"
#include "gamefile.h"
#include "misc.h"
#include "numbers.h"
#include "position.h"
#include "thread.h"
#include "uci.h"

namespace {

constexpr const char* Usage =
    "usage: vorn-book make [--max-ply N] [--min-count N] OUT.bin FILE...\n"
    "       vorn-book show [--game NAME] BOOK.bin FEN|startpos [moves ...]\n"
    "       vorn-book --help | --version\n"
    "More in the manual page vorn-book(6).\n";

int usage() {
  std::cerr << Usage;
  return 1;
}

// A whole argument as a number of at least 1.
bool read_count(const std::string& text, int& out) {
  const IntReading reading = read_int(text);
  out = reading.value;
  return reading.whole && reading.inRange && out >= 1;
}

// The words of a text, one blank between them: messages meant for the
// console, reported on one line.
std::string one_line(const std::string& text) {
  std::istringstream is(text);
  std::string line, word;
  while (is >> word)
    line += (line.empty() ? "" : " ") + word;
  return line;
}

const char* status_text(BookStatus status) {
  switch (status) {
    case BookStatus::USABLE:
      return "usable";
    case BookStatus::UNREADABLE:
      return "cannot be read";
    case BookStatus::EMPTY:
      return "is empty";
    case BookStatus::TRUNCATED:
      return "is cut short (its length is not a whole number of 16-byte entries)";
    case BookStatus::UNSORTED:
      return "is not sorted by key";
  }
  return "";
}

// "make": every game file is read with its own game type and rules; a file
// that cannot be read or whose game does not replay is reported and left
// out, and the book holds the others.
int make_book(const std::vector<std::string>& args) {
  int maxPly = 20, minCount = 1;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--max-ply" || args[i] == "--min-count") {
      if (i + 1 == args.size() || !read_count(args[i + 1], args[i] == "--max-ply" ? maxPly : minCount)) {
        std::cerr << "vorn-book: " << args[i] << " needs a number of at least 1\n";
        return 1;
      }
      ++i;
    } else
      files.push_back(args[i]);
  }
  if (files.size() < 2)
    return usage();

  const std::string out = files.front();
  BookMaker::BookBuilder builder(maxPly);
  int skipped = 0;
  for (size_t i = 1; i < files.size(); ++i) {
    GameFile game;
    std::ostringstream readerMessages;
    if (!readGameFile(files[i], game, readerMessages)) {
      std::cerr << files[i] << ": cannot be read, skipped\n";
      ++skipped;
      continue;
    }
    std::string notes, error;
    BookMaker::apply_game_settings(game, notes);
    const std::string reported = one_line(readerMessages.str() + " " + notes);
    if (!reported.empty())
      std::cerr << files[i] << ": " << reported << "\n";
    if (!builder.add_game(game.gameText, error)) {
      std::cerr << files[i] << ": " << error << ", skipped\n";
      ++skipped;
    }
  }

  const std::vector<BookEntry> entries = builder.entries(minCount);
  std::string error;
  if (!BookMaker::write_book_file(out, entries, error)) {
    std::cerr << "vorn-book: " << error << "; no book written\n";
    return 1;
  }
  std::cout << "vorn-book: " << entries.size() << " entries from " << builder.games() << " games written to "
            << out;
  if (skipped)
    std::cout << " (" << skipped << (skipped == 1 ? " file" : " files") << " skipped)";
  std::cout << std::endl;
  return 0;
}

// "show": the entries of one position (a FEN or "startpos", and the moves
// played from it), set up under the default rules of the game type named,
// the magician game by default.
int show_book(const std::vector<std::string>& args) {
  std::string gameName = "magician", position;
  size_t i = 0;
  if (i < args.size() && args[i] == "--game") {
    if (i + 1 == args.size())
      return usage();
    gameName = args[i + 1];
    i += 2;
  }
  if (i + 1 >= args.size())
    return usage();
  const std::string book = args[i++];
  for (; i < args.size(); ++i)
    position += args[i] + " ";

  if (std::none_of(std::begin(startBoards), std::end(startBoards),
                   [&](const StartBoard& b) { return gameName == b.name; })) {
    std::cerr << "vorn-book: unknown game type '" << gameName << "'\n";
    return 1;
  }
  std::string notes, error;
  BookMaker::apply_game_settings(GameFile{}, notes);
  setGameSettings("board " + gameName, true, std::cout);
  const std::string text = position.rfind("startpos", 0) == 0 ? position : "fen " + position;
  BookMaker::Replay replay;
  if (!BookMaker::replay_game(text, nullptr, replay, error)) {
    std::cerr << "vorn-book: " << error << "\n";
    return 1;
  }
  PolyglotBook reader;
  const std::vector<BookEntry> entries = reader.entries(replay.pos, book);
  if (reader.status() != BookStatus::USABLE) {
    std::cerr << "vorn-book: " << book << " " << status_text(reader.status()) << "\n";
    return 1;
  }
  if (entries.empty())
    std::cout << "no book entries for this position" << std::endl;
  else
    std::cout << BookMaker::describe_entries(replay.pos, entries) << std::flush;
  return 0;
}

int run(const std::string& command, const std::vector<std::string>& args) {
  if (command == "make")
    return make_book(args);
  if (command == "show")
    return show_book(args);
  return usage();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2)
    return usage();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" && args.empty()) {
    std::cout << Usage << std::flush;
    return 0;
  }
  if (command == "--version" && args.empty()) {
    std::cout << "vorn-book " << Version << std::endl;
    return 0;
  }
  // The games are replayed as a session of the engine plays them.
  UCI::start_engine();
  UCI::new_session();
  const int status = run(command, args);
  Threads.exit();
  return status;
}
