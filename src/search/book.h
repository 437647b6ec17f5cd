// The opening book: a file of 16-byte entries sorted by position key, each
// naming a move and its weight. The engine opens the file on demand, finds
// the entries of a position by binary search and plays one of them, picked
// at random in proportion to the weights or the heaviest one. The book key
// of a position, the entry layout and the translation of a book move into
// a legal move are shared with the book-making tool.
#ifndef VORN_BOOK_H
#define VORN_BOOK_H

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "rkiss.h"
#include "types.h"

class Position;

// One entry of a book file. On disk every field is big-endian: key (8
// bytes), move (2: destination in bits 0-5, origin in bits 6-11, the
// engine's siege kind and move type in bits 12-15), count (2: the weight)
// and learn (4, unused).
struct BookEntry {
  uint64_t key;
  uint16_t move;
  uint16_t count;
  uint32_t learn;
};

constexpr size_t BOOK_ENTRY_SIZE = 16;

// The book key of a position: the board and the side to move, nothing
// else. Two positions on the same board with different sides to move
// differ by the turn value alone.
Key book_key(const Position& pos);

// The legal move of pos that a book move names: the one with its origin and
// destination; among several, the one whose further bits equal the book
// move's, else the one the move reader makes of the two squares (the move
// whose text the book move reads as). MOVE_NONE when no legal move has those
// squares.
Move book_move_to_move(const Position& pos, uint16_t bookMove);

// Writes an entry in the file layout.
void write_book_entry(std::ostream& os, const BookEntry& e);

// Why a book file can or cannot be used.
enum class BookStatus {
  USABLE,
  UNREADABLE,  // missing, not a regular file, or not readable
  EMPTY,       // holds no entry
  TRUNCATED,   // its length is not a whole number of entries
  UNSORTED     // its keys are not in ascending order
};

class PolyglotBook : private std::ifstream {
 public:
  // The generator of the weighted choice is seeded from the time of day,
  // so that a game does not repeat the last one's book moves.
  PolyglotBook();
  explicit PolyglotBook(int seed);
  ~PolyglotBook();
  PolyglotBook(const PolyglotBook&) = delete;
  PolyglotBook& operator=(const PolyglotBook&) = delete;

  // Closes the open file and opens name; true when it is a usable book.
  // A file that is not usable leaves no file open and the name empty, so
  // the next probe tries again.
  bool open(const char* name);
  BookStatus status() const { return bookStatus; }

  // A book move for pos from the book named name, opened when it is not the
  // open one: among the entries of pos, each replaces the choice so far
  // with the probability of its weight over the weights seen so far; with
  // pickBest the last entry of the largest weight is played.
  // MOVE_NONE when the book is not usable, has no entry for pos or names no
  // legal move.
  Move probe(const Position& pos, const std::string& name, bool pickBest);

  // Every entry of pos in the book named name, in file order.
  std::vector<BookEntry> entries(const Position& pos, const std::string& name);

  // The index of the first entry whose key is not below key.
  size_t find_first(uint64_t key);
  PolyglotBook& operator>>(BookEntry& e);

 private:
  bool ensure_open(const std::string& name);
  void seek_entry(size_t index);
  BookStatus check_layout();

  RKISS rkiss;
  std::string fileName;
  size_t entryCount = 0;
  BookStatus bookStatus = BookStatus::UNREADABLE;
};

#endif  // VORN_BOOK_H
