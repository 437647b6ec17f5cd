/*
 * Snapshots one position into globals that don't follow later moves, so a new root needs another
 * call.
 */
#include "search_root.h"

#include "piecevalues.h"
#include "position.h"

namespace Search {

Color RootColor = WHITE;
Value NPM[2] = {VALUE_ZERO, VALUE_ZERO};
Value PMDiff = VALUE_ZERO;

void set_root_globals(const Position& root) {
  RootColor = root.side_to_move();
  for (Color c = WHITE; c <= BLACK; ++c)
    NPM[c] = root.non_pawn_material(c);
  // Five white swords against three black give 2 * SwordValueMg, whichever side moves.
  PMDiff = Value(SwordValueMg * (root.piece_count(WHITE, SWORD) - root.piece_count(BLACK, SWORD)));
}

}  // namespace Search
