#include "endgame.h"

#include "bitboard.h"
#include "movegen.h"
#include "piecevalues.h"
#include "position.h"
#include "search_root.h"

Endgame<KXK> EvaluateKXK[2] = {Endgame<KXK>(WHITE), Endgame<KXK>(BLACK)};

namespace EndGames {

// clang-format off
const int MateTable[SQUARE_NB] = {
  100,  90,  80,  70,  70,  80,  90, 100,
   90,  70,  60,  50,  50,  60,  70,  90,
   80,  60,  40,  30,  30,  40,  60,  80,
   70,  50,  30,  20,  20,  30,  50,  70,
   70,  50,  30,  20,  20,  30,  50,  70,
   80,  60,  40,  30,  30,  40,  60,  80,
   90,  70,  60,  50,  50,  60,  70,  90,
  100,  90,  80,  70,  70,  80,  90, 100};
// clang-format on

const int DistanceBonus[8] = {0, 0, 100, 80, 60, 40, 20, 10};

const PieceType KxK_MatePieceTypes[6] = {ARCHER, SWORD, ASSASSIN, MAGICIAN, MAGICIAN1, NO_TYPE};

int baseMatePriority[PIECE_TYPE_NB];

void init() {
  for (int& p : baseMatePriority)
    p = 0;
  baseMatePriority[SWORD] = 1;
  baseMatePriority[ARCHER] = 2;
  baseMatePriority[MAGICIAN] = 3;
}

}  // namespace EndGames

namespace {

inline Square first(const Position& pos, Color c, PieceType pt) { return pos.piece_list(c, pt)[0]; }

}  // namespace

// A bare leader against mating material: the material difference, plus, as
// long as pieces can promote on the enemy base and the strong side lacks two
// heavy pieces, a drive of its promotable pieces towards that base; else a
// drive of the lone leader to the edge, with the strong leader and pieces
// close to it and the attacking pieces kept together. The score is summed
// in full; the evaluation keeps what it returns out of the mate range.
template <>
Value Endgame<KXK>::operator()(const Position& pos) const {
  using namespace EndGames;
  VORN_ASSERT(pos.non_pawn_material(weakerSide) - pos.getVornValue(weakerSide) == VALUE_ZERO);
  VORN_ASSERT(do_base_promotions || pos.piece_count(weakerSide, SWORD) == VALUE_ZERO);
  VORN_ASSERT(do_base_promotions || pos.piece_count(weakerSide, MAGICIAN1) == VALUE_ZERO);

  // Stalemate: the lone leader to move, not in check, with no move.
  if (pos.side_to_move() == weakerSide && !pos.checkers() && MoveList<LEGAL>(pos).size() == 0)
    return VALUE_ZERO;

  const Square strongSq = pos.vorn_square(winningSide);
  const Square weakSq = pos.vorn_square(weakerSide);
  const Color strong = winningSide;

  int w = SwordValueMg / 2 + pos.non_pawn_material(strong) + SwordValueEg * pos.piece_count(strong, SWORD) +
          240 * pos.piece_count(strong, MAGICIAN1) - pos.non_pawn_material(weakerSide);

  const bool heavy =
      pos.piece_count(strong, VORN) + pos.piece_count(strong, WARRIOR) + pos.piece_count(strong, BONDSMAN) >= 2;
  if (heavy)
    w += 15000;

  if (do_base_promotions) {
    if (!heavy)
      for (int i = 0; basePromotablePieces[i] != NO_TYPE; ++i) {
        const PieceType t = basePromotablePieces[i];
        const Square* const list = pos.piece_list(strong, t);
        for (int j = 0; j < pos.piece_count(strong, t); ++j) {
          const int d = square_distance(list[j], enemy_base_sq[strong]);
          if (d >= 2)
            w -= 3 * d + baseMatePriority[t];
        }
      }
    const Move first = pos.line_move(0);
    if (strong == Search::RootColor &&
        (type_of(first) == PROMOTION || type_of(first) == DEMOTION || pos.line_move_captured(0)))
      w += 40;
    if (!heavy && basePromotablePieces[0] != NO_TYPE)
      return strong == pos.side_to_move() ? Value(w) : -Value(w);
  }

  w += MateTable[weakSq] + DistanceBonus[square_distance(strongSq, weakSq)];

  const bool hasArcher = pos.piece_count(strong, ARCHER) > 0;
  const bool hasSword = pos.piece_count(strong, SWORD) > 0;
  // A sword that cannot take the lone leader (a mount, while swords do not
  // capture mounts) has no business next to it.
  const bool swordCannotTake = isMountPieceType(type_of(pos.piece_on(weakSq))) && !sword_can_capture_sliders;
  for (int i = 0; KxK_MatePieceTypes[i] != NO_TYPE; ++i) {
    const PieceType t = KxK_MatePieceTypes[i];
    const Square* const list = pos.piece_list(strong, t);
    for (int j = 0; j < pos.piece_count(strong, t); ++j) {
      const int d = square_distance(list[j], weakSq);
      switch (t) {
        case ARCHER:
          w -= 2 * d;
          break;
        case MAGICIAN:
          w -= hasArcher ? d : hasSword ? 4 * d : 2 * d;
          break;
        case SWORD:
          w += !hasArcher && swordCannotTake ? d : -d;
          break;
        default:
          w -= d;
          break;
      }
    }
  }

  // The attacking pieces work together.
  Square a = NO_SQUARE, b = NO_SQUARE;
  if (pos.piece_count(strong, ARCHER) >= 2) {
    a = first(pos, strong, ARCHER);
    b = pos.piece_list(strong, ARCHER)[1];
  } else if (hasArcher) {
    a = first(pos, strong, ARCHER);
    if (pos.piece_count(strong, ASSASSIN))
      b = first(pos, strong, ASSASSIN);
    else if (pos.piece_count(strong, MAGICIAN))
      b = first(pos, strong, MAGICIAN);
    else if (hasSword && !swordCannotTake)
      b = first(pos, strong, SWORD);
  } else if (pos.piece_count(strong, ASSASSIN) && pos.piece_count(strong, MAGICIAN)) {
    a = first(pos, strong, ASSASSIN);
    b = first(pos, strong, MAGICIAN);
  }
  if (b != NO_SQUARE && square_distance(a, b) >= 3)
    w -= square_distance(a, b);

  return strong == pos.side_to_move() ? Value(w) : -Value(w);
}
