// Game end and draw rules: whether a position is drawn, and why.
#include <algorithm>
#include <iostream>
#include <string>

#include "movegen.h"
#include "piecevalues.h"
#include "position.h"

namespace {

// Non-leader material of both sides at or below this, without swords or
// first-rank magicians to promote, cannot force a win: a lone archer is not
// enough, an archer and an assassin are.
constexpr int InsufficientMaterial = 650;

bool set_reason(std::string* reason, const char* text) {
  if (reason)
    *reason = text;
  return true;
}

// The current key occurs again 4, 6, 8, ... plies back, no further than e
// plies (the last irreversible or null move); with ThreeFold it must occur
// twice. Only positions with the same side to move can be equal, hence the
// steps of two plies.
template <bool ThreeFold>
bool is_repetition(const StateInfo* st) {
  const int e = std::min(st->halfmoveClock, st->pliesSinceNull);
  if (e < 4)
    return false;

  const StateInfo* stp = st->previous->previous;
  int found = 0;
  for (int i = 4; i <= e; i += 2) {
    stp = stp->previous->previous;
    if (stp->key == st->key && (!ThreeFold || ++found == 2))
      return true;
  }
  return false;
}

}  // namespace

bool Position::noVorns() const { return vorn_square(WHITE) == NO_SQUARE || vorn_square(BLACK) == NO_SQUARE; }

Value Position::getVornValue(Color c) const {
  const PieceType pt = getVornType(c);
  if (pt != VORN && pt != VORN_ARCHER && pt != VORN_SWORD && pt != BONDSMAN) {
    std::cout << "?getVornValue,pt=" << int(pt) << std::endl;
    VORN_ASSERT(isVornPieceType(pt));
    return VALUE_ZERO;
  }
  return pieceValues[pt][0];
}

// With base promotions any piece that reaches the enemy corner grows, so
// only a lone VORN or a lone BONDSMAN on each side is a dead draw.
bool Position::isDrawWithBasePromotionRule() const {
  for (Color c = WHITE; c <= BLACK; ++c) {
    int others;
    if (colorHasBasePromotablePieces(c) != NO_TYPE || getLeaderPieceCount(c, others) > 1 || others > 0)
      return false;
  }
  return true;
}

template <bool CheckRepetition, bool ThreeFold>
bool Position::is_draw(std::string* reason) const {
  // Step 1. Material, or a siege that no side can open
  if (!do_siege1 && !do_siege2) {
    if (!do_base_promotions) {
      // npMaterial counts the leader but neither swords nor first-rank magicians
      const int w_npm = st->npMaterial[WHITE] - getVornValue(WHITE);
      const int b_npm = st->npMaterial[BLACK] - getVornValue(BLACK);
      if (w_npm < 0 || b_npm < 0) {
        std::cout << "draw? npm < 0 (" << w_npm << "," << b_npm << ")" << std::endl;
        traceMoveStack();
        VORN_ASSERT(w_npm >= 0 && b_npm >= 0);
      }
      if (w_npm + b_npm <= InsufficientMaterial && (!pieces(SWORD, MAGICIAN1) || w_npm + b_npm <= 0))
        return set_reason(reason, "not enough material for anyone to win");
    } else if (isDrawWithBasePromotionRule())
      return set_reason(reason, "not enough material for anyone to win");
  } else {
    // Only magicians breach towers: without them a shut tower stays shut
    const bool noMagicians = !(pieces(MAGICIAN, MAGICIAN2) | pieces(MAGICIAN1));
    if (noMagicians && (do_siege1 ? siege1CaptiveSquare == NO_SQUARE
                                  : siege2TowerUntouched(WHITE) && siege2TowerUntouched(BLACK)))
      return set_reason(reason, "no magicians left to breach the tower");
  }

  // Step 2. Fifty-move rule, unless the hundredth ply mated
  if (st->halfmoveClock >= 100 && !(checkers() && MoveList<LEGAL>(*this).size() == 0))
    return set_reason(reason, "100 moves and no captures");

  // Step 3. Repetition
  if (CheckRepetition && is_repetition<ThreeFold>(st))
    return set_reason(reason, "three move repetition");

  return false;
}

template <bool CheckRepetition, bool ThreeFold>
bool Position::is_draw_gui(std::string* reason) const {
  return !noVorns() && is_draw<CheckRepetition, ThreeFold>(reason);
}

template bool Position::is_draw<true, true>(std::string*) const;
template bool Position::is_draw<true, false>(std::string*) const;
template bool Position::is_draw<false, false>(std::string*) const;
template bool Position::is_draw_gui<true, true>(std::string*) const;
template bool Position::is_draw_gui<true, false>(std::string*) const;
template bool Position::is_draw_gui<false, false>(std::string*) const;
