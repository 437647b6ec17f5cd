// Making opening books from saved games: replaying a game text under the
// game type and rules of its game file, counting the moves played in each position,
// and writing the book file whole or not at all. Used by the book tool.
#ifndef VORN_BOOK_MAKER_H
#define VORN_BOOK_MAKER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "book.h"
#include "gamefile.h"
#include "position.h"
#include "types.h"

namespace BookMaker {

// Puts a game's type and rules into effect: first those of a new game
// (the magician game, every switch at its default), then the settings
// block of the game file, read as the console's "open" reads it (a file
// without one is a magician game with the default rules). What the
// settings reader reports (an unknown game type, which is then the
// magician game) goes to notes.
void apply_game_settings(const GameFile& game, std::string& notes);

// How a finished game ended; a game saved before its end is unfinished.
enum class GameResult { UNFINISHED, WHITE_WINS, BLACK_WINS };

// A replayed game: the position after its last move, with the states of
// the moves that led to it, and the result.
struct Replay {
  Position pos;
  std::deque<StateInfo> states;
  GameResult result = GameResult::UNFINISHED;
};

// Replays a game text ("fen FEN [startpos] moves ..." or "startpos moves
// ...") under the rules in effect: visit (when given) sees each position
// and the move played in it, before the move is made. False, with the
// reason in error, when the FEN is refused or a move is not legal.
bool replay_game(const std::string& text, const std::function<void(const Position&, Move)>& visit, Replay& replay,
                 std::string& error);

// Counts, for every position within the first maxPly plies of the games it
// is given and every move played there, how often the move was played and
// how it scored: 2 points for each game the mover won, 1 for a game drawn
// or unfinished, 0 for a game lost.
class BookBuilder {
 public:
  explicit BookBuilder(int plyLimit) : maxPly(plyLimit) {}

  // Adds the moves of one game under the rules in effect; a game that does
  // not replay adds nothing.
  bool add_game(const std::string& gameText, std::string& error);

  // The book's entries, sorted by key and, within a position, heaviest
  // first: one for each position and move played at least minCount times,
  // weighted by its points (scaled down, in a position whose points do not
  // fit the 16-bit weight, to fit).
  std::vector<BookEntry> entries(int minCount) const;

  int games() const { return gameCount; }

 private:
  struct Tally {
    uint64_t played = 0;
    uint64_t points = 0;
  };

  int maxPly;
  int gameCount = 0;
  std::map<std::pair<Key, uint16_t>, Tally> tallies;
};

// Writes a book as game files are written (replace_file_whole), so that
// path holds either the whole new book or what it held before, and a name
// that is no regular file is refused. False, with the reason in error, when
// that failed.
bool write_book_file(const std::string& path, const std::vector<BookEntry>& entries, std::string& error);

// One line per entry: the move text of the legal move the entry names (or
// its two squares and "not a legal move here") and its weight.
std::string describe_entries(const Position& pos, const std::vector<BookEntry>& entries);

}  // namespace BookMaker

#endif  // VORN_BOOK_MAKER_H
