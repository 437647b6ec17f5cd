// The warrior's move table. A warrior (and the warrior part of the bondsman
// and of the vorn) moves one king step, or two king steps of which the first
// lands on an empty square. What it reaches from a square therefore depends
// only on which of the eight neighbours are occupied, and the table holds one
// answer for each of those at most 256 neighbourhoods.
//
// The entry is found by hashing the key SquareBB[s] | (occupied neighbours)
// modulo SLOTS; no two keys of one square share a slot. The lookup itself,
// attacks_bb_warrior, sits in bitboard.h next to the other piece reaches.
#ifndef VORN_WARRIOR_MOVE_H
#define VORN_WARRIOR_MOVE_H

#include "types.h"

namespace WarriorMove {

// One slot of the table: the squares the warrior reaches (together with its
// own square and its neighbours), or 0 for an unused slot.
struct Entry {
  Bitboard bb;
};

constexpr int SLOTS = 3079;

// Fills wmt; needs SquareBB and the step rows, so Bitboards::init calls it.
void init();

}  // namespace WarriorMove

extern WarriorMove::Entry wmt[SQUARE_NB][WarriorMove::SLOTS];

#endif  // VORN_WARRIOR_MOVE_H
