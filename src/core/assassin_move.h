// The assassin's move table. An assassin moves one orthogonal step, or two
// orthogonal steps in one direction when the square it passes over is empty.
// What it reaches depends only on which of its four orthogonal neighbours are
// occupied, and the table holds one answer for each of those at most 16
// neighbourhoods.
//
// The entry is found by hashing the key square_bb(s) | (occupied orthogonal
// neighbours) modulo SLOTS; no two keys of one square share a slot. The
// lookup itself, _attacks_bb_assassin, sits in bitboard.h next to the other
// piece reaches.
#ifndef VORN_ASSASSIN_MOVE_H
#define VORN_ASSASSIN_MOVE_H

#include "types.h"

namespace AssassinMove {

// One slot of the table: the squares the assassin reaches (together with
// its own square and its occupied neighbours), or 0 for an unused slot.
struct Entry {
  Bitboard bb;
};

constexpr int SLOTS = 29;

// Fills amt; needs the step rows, so Bitboards::init calls it.
void init();

}  // namespace AssassinMove

extern AssassinMove::Entry amt[SQUARE_NB][AssassinMove::SLOTS];

// The assassin's two-step targets from s: for each orthogonal direction, the
// square two steps away when it is on the board and the square passed over
// is empty in occ. Builds the table; the position's form calls it too.
Bitboard assassinExtraRange(Square s, Bitboard occ);

#endif  // VORN_ASSASSIN_MOVE_H
