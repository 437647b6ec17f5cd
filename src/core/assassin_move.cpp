#include "assassin_move.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "bitboard.h"
#include "bitcount.h"

AssassinMove::Entry amt[SQUARE_NB][AssassinMove::SLOTS];

Bitboard assassinExtraRange(Square s, Bitboard occ) {
  constexpr int Steps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  Bitboard range = 0;
  for (const auto& d : Steps) {
    const int f = file_of(s) + 2 * d[0], r = rank_of(s) + 2 * d[1];
    if (f < 0 || f > 7 || r < 0 || r > 7)
      continue;
    const Square passed = make_square(File(file_of(s) + d[0]), Rank(rank_of(s) + d[1]));
    if (!(occ & passed))
      range |= make_square(File(f), Rank(r));
  }
  return range;
}

// For every square and every way of occupying its orthogonal neighbours, the
// assassin's reach beyond them: each two-step target over an empty
// neighbour. The entry also holds the key itself, so that no entry is 0; the
// lookup adds the neighbours and removes the assassin's own square.
void AssassinMove::init() {
  for (auto& bucket : amt)
    std::fill(std::begin(bucket), std::end(bucket), Entry{0});

  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Bitboard cross = StepAttacksBB[ASSASSIN][s];
    Bitboard blocked = 0;  // every subset of the neighbours, by the carry-rippler
    do {
      const Bitboard key = square_bb(s) | blocked;
      const int slot = int(key % SLOTS);
      if (amt[s][slot].bb)
        std::cout << "(1) assassin entry already exists,occ=" << key << "\nvalue = " << amt[s][slot].bb
                  << ", bucket" << key % 769 << std::endl;
      else
        amt[s][slot].bb = key | assassinExtraRange(s, key) | square_bb(s);
      blocked = (blocked - cross) & cross;
    } while (blocked);

    // Self-check: one filled slot per neighbourhood, so none was lost to a
    // shared slot.
    const int filled = int(std::count_if(std::begin(amt[s]), std::end(amt[s]), [](Entry e) { return e.bb != 0; }));
    if (filled != 1 << popcount_max15(cross)) {
      std::cerr << "AssassinMove::init: table slots collide on " << _SQ(s) << std::endl;
      std::exit(1);
    }
  }
}
