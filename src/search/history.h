// The history of quiet moves: how well each has done, by moving piece and
// destination square, which the move picker orders quiet moves by.
#ifndef VORN_HISTORY_H
#define VORN_HISTORY_H

#include <algorithm>
#include <atomic>

#include "types.h"

// How well quiet moves have done, by moving piece and destination square,
// and the largest positional gain seen lately for each such move. One
// instance, Search::H, is shared by every search thread without a lock: a
// lost or mixed update only changes the order of moves, never the value of a
// search. So each entry is an atomic read and written with relaxed order (a
// plain load or store on common processors), and an update is a load and a
// store rather than a locked read-modify-write. Every stored value was
// computed from a value that was read, so the bound of the history holds
// whatever the interleaving.
class History {
 public:
  // Entries stay strictly between -Limit and +Limit.
  static constexpr int Limit = 2000;

  // Both tables to 0; done at the start of every search, while no other
  // thread searches.
  void clear();

  int value(Piece pc, Square to) const { return history[index(pc)][index(to)].load(std::memory_order_relaxed); }
  Value gain(Piece pc, Square to) const {
    return Value(gainTable[index(pc)][index(to)].load(std::memory_order_relaxed));
  }

  // Adds delta unless the result would reach the bound; then the entry
  // stays as it is rather than being clipped, and only a smaller bonus or
  // a penalty moves it again.
  void update(Piece pc, Square to, int delta) {
    const int v = value(pc, to) + delta;
    if (v > -Limit && v < Limit)
      history[pc][to].store(v, std::memory_order_relaxed);
  }

  // After a cutoff: the quiet move that cut off gains, each quiet move
  // tried before it loses, the square of the depth (in half-plies), so a
  // deep result counts far more than a shallow one.
  void add_bonus(Piece pc, Square to, Depth d) { update(pc, to, int(d) * int(d)); }
  void add_penalty(Piece pc, Square to, Depth d) { update(pc, to, -int(d) * int(d)); }

  // Records the gain a quiet move brought: the entry follows a larger gain
  // at once and forgets a smaller one by 1 per update.
  void update_gain(Piece pc, Square to, Value g) {
    const int old = gainTable[index(pc)][index(to)].load(std::memory_order_relaxed);
    gainTable[index(pc)][index(to)].store(std::max(int(g), old - 1), std::memory_order_relaxed);
  }

 private:
  static int index(Piece pc) {
    VORN_ASSERT(pc >= 0 && pc < PIECE_NB);
    return pc;
  }
  static int index(Square sq) {
    VORN_ASSERT(sq >= 0 && sq < SQUARE_NB);
    return sq;
  }

  static_assert(std::atomic<int>::is_always_lock_free, "history entries are read and written without locks");

  std::atomic<int> history[PIECE_NB][SQUARE_NB] = {};
  std::atomic<int> gainTable[PIECE_NB][SQUARE_NB] = {};
};

#endif  // VORN_HISTORY_H
