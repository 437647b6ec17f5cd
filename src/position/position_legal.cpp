// Move legality: whether an arbitrary move could have been generated here
// (moves from the transposition table, the killer slots and the user),
// whether a generated move leaves the mover's leader safe, and the rule of
// which piece may capture which.
//
// A move is legal unless, once it is made, the mover's side has exactly one
// leader and a capable enemy piece attacks it. The fast test below decides
// the common cases from the position before the move; the rare moves that
// change more than one square's worth of the board (a breach opening a
// tower square, a drop-off freeing a vorn, an exchange or a tower walk that
// costs a side one of its leaders) are made on the board and taken back.
#include <iostream>

#include "misc.h"
#include "movegen.h"
#include "position.h"

bool debug_PL_Legal = false;
bool debug_demotion = false;
thread_local int pseudoLegalMoveCount = 0;
thread_local int failedPseudoLegalMoves = 0;
thread_local int failedPseudoLegalNormal = 0;
thread_local int failedPseudoLegalDemotions = 0;
thread_local int failedPseudoLegalPromotions = 0;
thread_local int failedPseudoLegalExchanges = 0;
thread_local int failedPseudoLegalSiege1 = 0;

namespace {

constexpr bool isSwordType(PieceType pt) { return pt == SWORD || pt == VORN_SWORD; }

// The capable enemy pieces that attack the mover's leader once m is made,
// found by making m on the board and taking it back (the position is
// restored exactly, node counter included).
Bitboard attackersAfterMove(const Position& cpos, Move m) {
  Position& pos = const_cast<Position&>(cpos);
  const int64_t nodes = pos.nodes_searched();
  const Color us = pos.side_to_move();
  StateInfo st;
  const CheckInfo ci(pos);
  pos.do_move(m, st, ci, true);
  Bitboard attackers = 0;
  const Square k = pos.vorn_square(us);
  if (k != NO_SQUARE && !pos.hasMultipleLeaders(us))
    attackers = pos.attackers_to(k, pos.pieces()) & pos.capable_attackers(~us, type_of(pos.piece_on(k)));
  pos.undo_move(m);
  pos.set_nodes_searched(nodes);
  return attackers;
}

}  // namespace

bool Position::is_valid_move(Move m) const {
  const Square from = from_square(m);
  return from != to_square(m) && board[from] != NO_PIECE && color_of(board[from]) == sideToMove;
}

bool Position::is_tt_move_legal(Move m) const {
  ++pseudoLegalMoveCount;
  const bool ok = _is_tt_move_legal(m);
  if (!ok)
    ++failedPseudoLegalMoves;
  return ok;
}

// Whether m is a move the generator could have produced in this position.
bool Position::_is_tt_move_legal(Move m) const {
  const Square from = from_square(m), to = to_square(m);
  if (!is_ok(m))
    return false;
  const Piece pc = board[from];
  const MoveType mt = type_of(m);
  const SiegeType sk = siege_type_of(m);
  const Color us = sideToMove;
  const bool siege = do_siege1 || do_siege2;
  const bool inCheck = st->checkersBB != 0;

  // 1. A piece of the side to move
  if (pc == NO_PIECE || color_of(pc) != us)
    return false;
  const PieceType pt = type_of(pc);
  const Piece target = board[to];

  // 2. The destination: empty or enemy; friendly only for an exchange or a
  // hand-over of the captive.
  const bool handOver = is_captive_handover(m);
  if (target != NO_PIECE && color_of(target) == us && mt != EXCHANGE && !handOver)
    return false;

  // The siege kind must be the one the square pair carries.
  if (siege ? siegeTypeOf(from, to, mt) != sk : sk != SIEGE_NORMAL) {
    ++failedPseudoLegalSiege1;
    return false;
  }

  const Square k = vorn_square(us);
  const bool evading = inCheck && from != k;  // a piece other than the leader, in check

  // 3. The move type
  switch (mt) {
    case PROMOTION:
      // In check only a capture promotion remains for the other pieces.
      if (!is_promotion_move(from, to) || (towers() & to) ||
          (evading && !(do_promotions && target != NO_PIECE && promotes_by_capture(pt, type_of(target))))) {
        ++failedPseudoLegalPromotions;
        return false;
      }
      break;
    case DEMOTION:
      if (!is_demotion_move(from, to) || !(StepAttacksBB[pc][from] & to) || (inCheck && target == NO_PIECE)) {
        ++failedPseudoLegalDemotions;
        return false;
      }
      break;
    case EXCHANGE:
      if (inCheck || !(StepAttacksBB[ARCHER][from] & to) || !formsExchange(from, to)) {
        ++failedPseudoLegalExchanges;
        return false;
      }
      break;
    default: {
      // A plain move whose squares form a demotion or an exchange is none.
      if (is_demotion_move(from, to) || (!handOver && is_exchange_move(from, to)) ||
          (handOver && formsExchange(from, to))) {
        ++failedPseudoLegalNormal;
        return false;
      }
      // A promotion is declined only on the base: onto an empty square (not
      // by the leader in check), or, in check, by a capture that is no
      // capture promotion.
      if (!handOver && is_promotion_move(from, to)) {
        const bool base = do_base_promotions && isBasePromotionPieceType(pt) && (enemy_base[us] & to) &&
                          !(pt == MAGICIAN && target != NO_PIECE);
        const bool declinable = target == NO_PIECE
                                    ? !(inCheck && from == k)
                                    : evading && !(do_promotions && promotes_by_capture(pt, type_of(target)));
        if (!base || !declinable) {
          ++failedPseudoLegalNormal;
          return false;
        }
      }
      break;
    }
  }

  // 5. Siege mode 2: no drop-off into a tower.
  if (do_siege2 && sk == CAPTIVE_DROPOFF && (towers() & to)) {
    ++failedPseudoLegalSiege1;
    return false;
  }

  // 6. Towers: a single leader never walks in, nor in siege mode 1 any
  // vorn-type piece; a magician1 or magician only breaches.
  if (siege && (towers() & to) && mt != DEMOTION) {
    if (isSingleLeaderWalksIntoTower(m) || (do_siege1 && isVornRankType(pt)) || pt == MAGICIAN1 ||
        pt == MAGICIAN || mt != NORMAL) {
      ++failedPseudoLegalSiege1;
      return false;
    }
  }

  // 7. Swords and mounts
  if (isSwordType(pt) && !handOver && mt != EXCHANGE && !sword_can_capture_sliders && target != NO_PIECE &&
      isMountPieceType(type_of(target)))
    return false;

  // 8. Reach (demotions and exchanges are tested above). A hand-over goes
  // to a neighbour and never ends a check.
  if (handOver) {
    if (inCheck || !(StepAttacksBB[ARCHER][from] & to))
      return false;
  } else if (mt == NORMAL || mt == PROMOTION) {
    Bitboard reach;
    switch (pt) {
      case MAGICIAN1:
      case MAGICIAN:
        reach = StepAttacksBB[ORTHOGONAL1_ROW][from] & ~pieces();
        break;
      case MAGICIAN2:
        reach = attacks_bb_warrior(from, pieces() | towers()) & ~pieces();
        break;
      default:
        reach = _attacks_from(pc, from, pieces(), false);
        break;
    }
    if (!(reach & to))
      return false;
  }

  // 9. In check, a piece other than the leader must answer every checker:
  // take it, block its way or lower it; only a drop-off, which may free a
  // second leader, is exempt.
  if (evading && sk != CAPTIVE_DROPOFF) {
    Bitboard checkersLeft = st->checkersBB;
    while (checkersLeft) {
      const Square c = pop_lsb(&checkersLeft);
      int n;
      if (to != c && !(between_bb3(*this, c, k, n) & to))
        return false;
    }
  }
  return true;
}

// Whether a piece of type pt on attackerSq could capture the piece on
// victimSq: it reaches the square, it captures at all, and it is not a
// sword facing a mount while swords do not take mounts.
bool Position::canCapture(PieceType pt, Square attackerSq, Square victimSq) const {
  if (isMagicianPieceType(pt) || !valid_piece_type(pt))
    return false;
  if (!(_attacks_from(piece_of(WHITE, pt), victimSq, pieces(), true) & attackerSq))
    return false;
  if (isSwordType(pt) && !sword_can_capture_sliders && board[victimSq] != NO_PIECE &&
      isMountPieceType(type_of(board[victimSq])))
    return false;
  return true;
}

// Whether the pseudo-legal move m leaves the mover's leader safe.
bool Position::pl_move_is_legal(Move m, Bitboard pinned) const {
  const Color us = sideToMove, them = ~us;
  const Square from = from_square(m), to = to_square(m);
  const Piece pc = board[from];
  const MoveType mt = type_of(m);

  VORN_ASSERT(color_of(pc) == us);
  VORN_ASSERT(pinned == pinned_pieces());

  // A drop-off frees a vorn on the square left (of either side) and a
  // breach opens a tower square: made on the board.
  if ((do_siege2 && siege_type_of(m) == CAPTIVE_DROPOFF) || (mt == DEMOTION && (towers() & to)))
    return !attackersAfterMove(*this, m);

  // 1. Several leaders: only a move that costs us one of them can leave a
  // single leader exposed: an exchange turning a bondsman or vorn into a
  // lower piece, or a leader walking into a tower.
  if (hasMultipleLeaders(us)) {
    const bool losesLeader = (mt == EXCHANGE && (type_of(board[to]) == BONDSMAN || type_of(board[to]) == VORN)) ||
                             ((towers() & to) && mt == NORMAL && isVornPieceType(type_of(pc)) && piece_moves(m));
    return !losesLeader || !attackersAfterMove(*this, m);
  }

  const Square k = vorn_square(us);
  if (k == NO_SQUARE)
    return true;  // no leader to lose (only a drop-off can bring one)

  // 5. The leader itself
  if (from == k) {
    if (mt == EXCHANGE) {
      // It stays on its square with its new type.
      PieceType newMover = NO_TYPE;
      exchangeType(pc, board[to], newMover);
      return !(attackers_to(k, pieces()) & capable_attackers(them, newMover));
    }
    if (!piece_moves(m))
      return false;  // the leader does not hand the captive over
    if ((do_siege1 || do_siege2) && (towers() & to))
      return false;
    const PieceType newType = mt == PROMOTION ? promotionType(pc, to, board[to]) : type_of(pc);
    const Bitboard occ = pieces() ^ from;
    return !(_attackers_to(to, occ, occ & pieces(them), them) & capable_attackers(them, newType) & ~square_bb(to));
  }

  // 4. Another piece. The leader keeps its square and its type.
  const Bitboard capable = capable_attackers(them, type_of(board[k]));
  bool legal;
  if (mt == DEMOTION) {
    // The lowered piece may capture where the old one could not.
    const PieceType lowered = demotionType(board[to]);
    if (lowered == NO_TYPE || lowered == type_of(board[to])) {
      if (debug_demotion) {
        std::cout << fen() << std::endl;
        traceMoveStack();
        sync_cout << _SQ(from) << _SQ(to) << " PL:legal, demotionType?" << sync_endl;
      }
      return false;
    }
    legal = !(attackers_to(k, pieces()) & capable & ~square_bb(to)) && !canCapture(lowered, to, k);
  } else if (!piece_moves(m))
    // An exchange of two other pieces or a hand-over of the captive: no
    // piece moves and the leader stays as attacked as it is.
    legal = st->checkersBB == 0;
  else if (!(pinned & from) && !st->checkersBB)
    legal = true;
  else {
    // Pinned, or in check: the board after the move, with the captured
    // piece gone (a piece walking into a tower leaves the tower square as
    // blocking as before).
    const Bitboard occ = (pieces() ^ from) | to;
    legal = !(_attackers_to(k, occ, occ & pieces(them), them) & capable & ~square_bb(to));
  }
  if (debug_PL_Legal)
    return PLLegalFullCheck(m, pinned);
  return legal;
}

// The slow answer: make the move and look at the mover's leader.
bool Position::PLLegalFullCheck(Move m, Bitboard pinned) const {
  ++pseudoLegalMoveCount;
  if (!_is_tt_move_legal(m)) {
    ++failedPseudoLegalMoves;
    std::cout << fen() << std::endl;
    traceMoveStack();
    sync_cout << "pseudo legal moves tested=" << pseudoLegalMoveCount << " failed=" << failedPseudoLegalMoves
              << "\nPLLegalFullCheck: move is not pseudo legal: " << _SQ(from_square(m)) << _SQ(to_square(m))
              << sync_endl;
  }
  const Bitboard attackers = attackersAfterMove(*this, m);
  if (!attackers)
    return true;
  sync_cout << "!! PL legal: Check malfunction\n\n" << fen() << sync_endl;
  traceMoveStack();
  sync_cout << _SQ(from_square(m)) << _SQ(to_square(m)) << sync_endl;
  const std::string title = " attackers to ksq [" + _SQ(vorn_square(sideToMove)) + "] are";
  displayBB(title.c_str(), attackers);
  displayBB("pinned=", pinned);
  return false;
}
