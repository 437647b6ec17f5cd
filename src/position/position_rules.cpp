// The moves that change piece types: promotion (by capture or on the enemy
// base corner), demotion by magicians, and exchanges between friendly
// pieces. The switches that turn these rules on and off, and the types
// that promote, live with the rules (rules.cpp).
#include <iostream>

#include "piecevalues.h"
#include "position.h"

// ---------------------------------------------------------------------------
// Promotion

namespace {

// The target types an exchange of the given mover type can be carried out
// with.
constexpr bool exchanges_with(PieceType p, PieceType t) {
  return p == VORN_SWORD ? t == ARCHER || isMountPieceType(t) : isExchangePieceType(p) && isMountPieceType(t);
}

}  // namespace

// A move promotes when it ends on the enemy base corner with a type that
// promotes there, or (capture promotions on) when it takes the kind of piece
// its type rises by capturing.
bool Position::is_promotion_move(Square from, Square to) const {
  const Piece mover = board[from];
  if (mover == NO_PIECE)
    return false;
  const PieceType p = type_of(mover);
  const Piece target = board[to];
  const PieceType t = type_of(target);
  if (target != NO_PIECE && color_of(target) == color_of(mover))
    return false;

  // A magician promotes on the base only by stepping onto an empty square
  if (do_base_promotions && isBasePromotionPieceType(p) && (enemy_base[color_of(mover)] & to) &&
      (p != MAGICIAN || target == NO_PIECE))
    return true;

  return do_promotions && promotes_by_capture(p, t);
}

// The type a promoting piece takes; the enemy base decides before the
// captured piece does.
PieceType Position::promotionType(Piece piece, Square to, Piece capturedPiece) const {
  const PieceType p = type_of(piece);
  if (do_base_promotions && (enemy_base[color_of(piece)] & to))
    return basePromotionType(p);

  VORN_ASSERT(isCapturePromotionPieceType(p));
  VORN_ASSERT(capturedPiece != NO_PIECE);
  const PieceType t = type_of(capturedPiece);
  switch (p) {
    case SWORD:
      if (t == ARCHER)
        return ARCHER;
      if (sword_can_capture_sliders && isMountPieceType(t))
        return WARRIOR;
      std::cout << "bad ? promotype for Sword=" << int(t) << std::endl;
      break;
    case VORN_SWORD:
      if (t == ARCHER)
        return VORN_ARCHER;
      if (sword_can_capture_sliders && isMountPieceType(t))
        return VORN;
      std::cout << "bad ? promotype for Vorn Sword=" << int(t) << std::endl;
      break;
    case ASSASSIN:
      if (isMountPieceType(t))
        return WARRIOR;
      std::cout << "bad ? promotype for Assassin=" << int(t) << std::endl;
      break;
    case ARCHER:
      if (isMountPieceType(t))
        return WARRIOR;
      break;
    case VORN_ARCHER:
      if (isMountPieceType(t))
        return VORN;
      break;
    default:
      break;
  }
  VORN_ASSERT(promotes_by_capture(p, t));
  return p;
}

// ---------------------------------------------------------------------------
// Demotion

// A magician demotes, without moving, an enemy piece of a demotable type; in
// a siege mode it breaches an intact tower square instead (a magician2 only
// within its own demotion pattern).
bool Position::is_demotion_move(Square from, Square to) const {
  if (!do_demotions)
    return false;
  const Piece mover = board[from];
  const PieceType p = type_of(mover);
  if (p != MAGICIAN1 && p != MAGICIAN && p != MAGICIAN2)
    return false;

  if (towers() & to)
    return p != MAGICIAN2 || (StepAttacksBB[mover][from] & to);

  const Piece target = board[to];
  if (target == NO_PIECE || color_of(target) == color_of(mover))
    return false;
  const PieceType t = type_of(target);
  if (magician_can_demote_vorn)
    return isDemotionPieceType(t);
  return t == ASSASSIN || t == ARCHER || t == MAGICIAN || t == WARRIOR || t == MAGICIAN2 || t == BONDSMAN;
}

// The type a demoted piece falls to. A side's only bondsman, when it has no
// vorn-type piece, leads that side, so it falls to the lowest leader rank
// that still leads instead of to a plain archer.
PieceType Position::demotionType(Piece piece) const {
  if (piece == NO_PIECE)
    return NO_TYPE;
  const PieceType pt = type_of(piece);
  VORN_ASSERT(isDemotionPieceType(pt));
  switch (pt) {
    case ASSASSIN:
    case ARCHER:
      return SWORD;
    case MAGICIAN:
      return MAGICIAN1;
    case MAGICIAN2:
      return MAGICIAN;
    case WARRIOR:
      return ARCHER;
    case BONDSMAN: {
      const Color c = color_of(piece);
      return !hasVornTypePiece(c) && pieceCount[c][BONDSMAN] == 1 ? VORN_ARCHER : ARCHER;
    }
    case VORN:
      return VORN_ARCHER;
    case VORN_ARCHER:
      return VORN_SWORD;
    default:
      return pt;
  }
}

// ---------------------------------------------------------------------------
// Exchange

// An exchange trades roles with a friendly piece, both staying put. A
// magician may not take over the role of a bondsman that is its side's only
// leader; it may take a vorn's only while bondsmen can lead in its place.
bool Position::is_exchange_move(Square from, Square to) const {
  if (!do_exchanges)
    return false;
  const Piece mover = board[from];
  const Piece target = board[to];
  if (mover == NO_PIECE || target == NO_PIECE || color_of(target) != color_of(mover))
    return false;
  const PieceType t = type_of(target);

  switch (type_of(mover)) {
    case MAGICIAN: {
      const Color us = sideToMove;
      const int bondsmen = pieceCount[us][BONDSMAN];
      const bool onlyBondsmanLeads = bondsmen_leaders && !hasVornTypePiece(us) && bondsmen == 1;
      if (onlyBondsmanLeads)
        return t == WARRIOR;
      if (bondsmen && bondsmen_leaders)
        return isMountPieceType(t);
      return t == WARRIOR || t == BONDSMAN;
    }
    case VORN_ARCHER:
      return t == WARRIOR || t == BONDSMAN;
    case VORN_SWORD:
      return t == ARCHER || t == WARRIOR || t == BONDSMAN;
    default:
      return false;
  }
}

// The new type of the exchange's target; the mover's new type is returned
// through newMoverType.
PieceType Position::exchangeType(Piece piece, Piece targetPiece, PieceType& newMoverType) const {
  const PieceType p = type_of(piece);
  VORN_ASSERT(isExchangePieceType(p));
  VORN_ASSERT(targetPiece != NO_PIECE);
  const PieceType t = type_of(targetPiece);

  switch (p) {
    case MAGICIAN:
      if (isMountPieceType(t)) {
        newMoverType = MAGICIAN2;
        return ARCHER;
      }
      std::cout << "bad ? exchangeType for Magician=" << int(t) << std::endl;
      newMoverType = NO_TYPE;
      return NO_TYPE;
    case VORN_ARCHER:
      if (isMountPieceType(t)) {
        newMoverType = VORN;
        return ARCHER;
      }
      std::cout << "bad ? exchangeType for VORN_ARCHER=" << int(t) << std::endl;
      break;
    case VORN_SWORD:
      if (t == ARCHER) {
        newMoverType = VORN_ARCHER;
        return SWORD;
      }
      if (isMountPieceType(t)) {
        newMoverType = VORN;
        return SWORD;
      }
      std::cout << "bad ? exchangeType for VORN_Sword=" << int(t) << std::endl;
      break;
    default:
      break;
  }
  VORN_ASSERT(exchanges_with(p, t));
  newMoverType = NO_TYPE;
  return NO_TYPE;
}

// ---------------------------------------------------------------------------
// Base promotions, demotion reach, piece values and move classification

// The first base-promotable type the colour still has, or NO_TYPE.
PieceType Position::colorHasBasePromotablePieces(Color c) const {
  for (int i = 0; basePromotablePieces[i] != NO_TYPE; ++i)
    if (pieceCount[c][basePromotablePieces[i]])
      return basePromotablePieces[i];
  return NO_TYPE;
}

// The magicians are worth more while the siege-1 tower is whole.
void Position::updateVariablePieceValues() const {
  ::updateVariablePieceValues(do_siege1 && siege1TowerBB == siegeSettings.siege1TowerStartBB);
}

// The move type comes first (promotion, then demotion, then exchange, else a
// plain move); the siege kind follows from it.
Move Position::classify_move(Square from, Square to) const {
  MoveType mt = NORMAL;
  if ((do_promotions || do_base_promotions) && is_promotion_move(from, to))
    mt = PROMOTION;
  else if (do_demotions && is_demotion_move(from, to))
    mt = DEMOTION;
  else if (do_exchanges && is_exchange_move(from, to))
    mt = EXCHANGE;
  const Move m = make_move(from, to, mt, siegeTypeOf(from, to, mt));

  // In check a move into the enemy base by a piece other than the leader
  // is no promotion but a plain move, which the squares alone do not tell.
  if (mt == PROMOTION && checkers() && !is_tt_move_legal(m)) {
    const Move plain = make_move(from, to, NORMAL, siegeTypeOf(from, to, NORMAL));
    if (is_tt_move_legal(plain))
      return plain;
  }
  return m;
}
