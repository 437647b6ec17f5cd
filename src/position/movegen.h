// Move generation: the moves of the side to move by category, written into a
// caller-supplied array, and the list of all legal moves.
#ifndef VORN_MOVEGEN_H
#define VORN_MOVEGEN_H

#include <string>

#include "position.h"
#include "types.h"

enum GenType { CAPTURES, QUIETS, QUIET_CHECKS, EVASIONS, NON_EVASIONS, LEGAL };

// The longest move list any position can have. A side has at most 63
// pieces; each reaches at most 32 squares that do not hold a friendly piece
// (fewer when the board is crowded: a side with n pieces has 64 - n such
// squares), adds at most 4 declined base promotions and at most 8 moves onto
// friendly neighbours (exchanges, hand-overs). The product n * (min(32,
// 64 - n) + 12) peaks below 1450.
constexpr int MAX_MOVES = 1536;

// Writes the moves of category T and returns the end of the written moves.
// The scores are 0.
template <GenType T>
MoveStack* generate(const Position& pos, MoveStack* list);

// The quiet-checks generator of siege mode 2.
template <GenType T>
MoveStack* generate2(const Position& pos, MoveStack* list);

// The moves of category T as one line of text, without its line end: a
// newline, the title, " moves: ", ".." for Black, then each move and its
// siege kind. A category that does not fit the check state of the position
// lists nothing.
template <GenType T>
std::string generated_moves_text(const char* title, const Position& pos);

// A list of the moves of category T (in practice LEGAL) of a position.
template <GenType T>
struct MoveList {
  explicit MoveList(const Position& pos) : last(generate<T>(pos, mlist)) {}
  const MoveStack* begin() const { return mlist; }
  const MoveStack* end() const { return last; }
  size_t size() const { return size_t(last - mlist); }
  bool contains(Move m) const {
    for (const MoveStack* it = mlist; it != last; ++it)
      if (it->move == m)
        return true;
    return false;
  }

 private:
  MoveStack mlist[MAX_MOVES];
  MoveStack* last;
};

#endif  // VORN_MOVEGEN_H
