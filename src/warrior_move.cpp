#include "warrior_move.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "bitboard.h"
#include "bitcount.h"

WarriorMove::Entry wmt[SQUARE_NB][WarriorMove::SLOTS];

// For every square and every way of occupying its neighbours, the warrior's
// reach: its own square and neighbours, plus the neighbours of each empty
// neighbour (the first step must land on an empty square, the second may
// land anywhere). The lookup removes the warrior's own square again.
void WarriorMove::init() {
  for (auto& bucket : wmt)
    std::fill(std::begin(bucket), std::end(bucket), Entry{0});

  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Bitboard king = StepAttacksBB[ARCHER][s];
    Bitboard blocked = 0;  // every subset of the neighbours, by the carry-rippler
    do {
      const Bitboard key = SquareBB[s] | blocked;
      Bitboard value = SquareBB[s] | king;
      for (Bitboard open = king & ~blocked; open;)
        value |= StepAttacksBB[ARCHER][pop_lsb(&open)];

      const int slot = int(key % SLOTS);
      if (wmt[s][slot].bb)
        std::cout << "(1) warrior entry already exists,occ=" << key << "\nvalue = " << wmt[s][slot].bb
                  << ", bucket" << slot << std::endl;
      else
        wmt[s][slot].bb = value;
      blocked = (blocked - king) & king;
    } while (blocked);

    // Self-check: one filled slot per neighbourhood, so none was lost to a
    // shared slot.
    const int filled = int(std::count_if(std::begin(wmt[s]), std::end(wmt[s]), [](Entry e) { return e.bb != 0; }));
    if (filled != 1 << popcount_max15(king)) {
      std::cerr << "WarriorMove::init: table slots collide on " << _SQ(s) << std::endl;
      std::exit(1);
    }
  }
}
